#!/usr/bin/env python3
"""Builds the Debian package with CPack and checks it: its control fields,
that it unpacks (dpkg -x) into a tree that holds and runs what it should
(see installed.py), that lintian -EvIL +pedantic has nothing to say of it,
and, when run as root, that it installs with dpkg -i, lists its files with
dpkg -L and is removed again.

Usage: package_test.py CPACK BUILD-DIRECTORY VERSION hardened|plain

"hardened": the build has the hardening flags (QFIND_HARDENING); a plain
build (a sanitized one) is let off lintian's hardening tags.

A qfind package that is installed already is left alone: the dpkg -i part
is then skipped, as it is when not run as root.
"""

import glob
import os
import re
import subprocess
import sys
import tempfile
import time

from installed import check_tree, programs_in


def output(command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return done.returncode, done.stdout.decode(errors="replace")


def dpkg(arguments):
    """dpkg, waited for while another dpkg or apt holds its lock."""
    for _ in range(60):
        status, text = output(["dpkg"] + arguments)
        if status == 0 or "lock" not in text:
            return status, text
        time.sleep(2)
    return status, text


def control_failures(deb, version):
    failures = []
    fields = {}
    for name in ("Package", "Version", "Architecture", "Section", "Depends", "Description"):
        status, text = output(["dpkg-deb", "-f", deb, name])
        fields[name] = text.strip()
    if (fields["Package"], fields["Version"], fields["Architecture"]) != ("qfind", version, "amd64"):
        failures.append("the package is %s %s %s" % (fields["Package"], fields["Version"],
                                                    fields["Architecture"]))
    if fields["Section"] in ("", "devel"):
        failures.append("the package has the section %r" % fields["Section"])
    if "libc6" not in fields["Depends"]:
        failures.append("the package depends on %r, not on the C library" % fields["Depends"])
    if len(fields["Description"].splitlines()) < 3:
        failures.append("the description is %r, no summary with a longer text" % fields["Description"])
    return failures


def unpacked_paths(deb):
    """The files (not directories) of the package, as absolute paths."""
    listing = subprocess.run(["dpkg-deb", "-c", deb], stdout=subprocess.PIPE, check=True)
    paths = set()
    for line in listing.stdout.decode().splitlines():
        path = line.split()[-1]
        if not line.startswith("d"):
            paths.add(path[1:])
    return paths


def lintian_failures(deb, hardened):
    """Every tag of lintian at its most particular (experimental, info and
    pedantic tags too) is a failure: what it says and is no fault is
    overridden in the package, with the reason. A build without the
    hardening flags is let off the hardening tags."""
    status, text = output(["lintian", "-EvIL", "+pedantic", "--no-tag-display-limit", deb])
    tags = [line for line in text.splitlines() if re.match(r"[EWIPX]: ", line)
            and (hardened or ": hardening-" not in line)]
    if status != 0 and not tags:
        tags = ["lintian exited with %d:\n%s" % (status, text)]
    return ["lintian: " + line for line in tags]


def installed_failures(deb, files, version, programs, hardened):
    """dpkg -i, dpkg -L, the installed program, dpkg -r."""
    status, text = dpkg(["-i", deb])
    if status != 0:
        return ["dpkg -i failed:\n" + text]
    try:
        failures = []
        status, text = output(["dpkg", "-L", "qfind"])
        listed = set(text.split())
        if status != 0 or not files <= listed:
            failures.append("dpkg -L qfind lacks %s" % ", ".join(sorted(files - listed)))
        failures += ["installed in /usr: " + f for f in check_tree("/usr", version, programs, hardened)]
        print("installed with dpkg -i, listed by dpkg -L and run from /usr")
        return failures
    finally:
        status, text = dpkg(["-r", "qfind"])
        if status != 0:
            print("FAIL: dpkg -r qfind:\n" + text)


def main():
    cpack, build, version, kind = sys.argv[1:5]
    hardened = kind == "hardened"
    failures = []
    with tempfile.TemporaryDirectory(prefix="qfind-package-") as scratch:
        made = subprocess.run([cpack, "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"),
                               "-B", scratch], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        debs = glob.glob(os.path.join(scratch, "*.deb"))
        if made.returncode != 0 or len(debs) != 1:
            print(made.stdout.decode(errors="replace"))
            print("FAIL: cpack exited with %d and made %s" % (made.returncode, debs))
            return 1
        deb = debs[0]
        if os.path.basename(deb) != "qfind_%s_amd64.deb" % version:
            failures.append("the package is called %s" % os.path.basename(deb))
        failures += control_failures(deb, version)

        root = os.path.join(scratch, "root")
        status, text = output(["dpkg", "-x", deb, root])
        programs = []
        if status != 0:
            failures.append("dpkg -x failed:\n" + text)
        else:
            programs = programs_in(os.path.join(root, "usr"))
            failures += check_tree(os.path.join(root, "usr"), version, programs, hardened)

        if subprocess.run(["sh", "-c", "command -v lintian"], stdout=subprocess.DEVNULL).returncode == 0:
            failures += lintian_failures(deb, hardened)
        else:
            print("lintian is not installed: not run")

        already = subprocess.run(["dpkg-query", "-W", "qfind"], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL).returncode == 0
        if os.geteuid() != 0:
            print("not root: dpkg -i not tried")
        elif already:
            print("a qfind package is installed already: dpkg -i not tried")
        else:
            failures += installed_failures(deb, unpacked_paths(deb), version, programs, hardened)
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
