#!/usr/bin/env python3
"""Builds the Windows zip with CPack and checks it: one folder with the
programs, the documents and the sample lists side by side, as the README
lists them, the documents with CR LF line ends, from which the program runs
on the samples as it is unpacked and shows the build's version.

Usage: zip_test.py CPACK BUILD-DIRECTORY VERSION README EMULATOR...
"""

import glob
import os
import re
import subprocess
import sys
import tempfile
import zipfile


def listed_in_readme(readme):
    """The file names of the list after the README's "<!-- zip contents -->"
    mark: every name in backquotes on its lines that begin with "- "."""
    lines = open(readme, encoding="utf-8").read().split("\n")
    start = lines.index("<!-- zip contents -->") + 1
    names = set()
    for line in lines[start:]:
        if not line.startswith("- "):
            break
        names.update(re.findall(r"`([^`]+)`", line.split(":")[0]))
    return names


def main():
    cpack, build, version, readme = sys.argv[1:5]
    emulator = sys.argv[5:]
    folder = "qfind-%s-win64" % version
    wanted = {folder + "/" + name for name in listed_in_readme(readme)}
    failures = []
    with tempfile.TemporaryDirectory(prefix="qfind-zip-") as scratch:
        made = subprocess.run([cpack, "-G", "ZIP", "--config", os.path.join(build, "CPackConfig.cmake"),
                               "-B", scratch], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        zips = glob.glob(os.path.join(scratch, "*.zip"))
        if made.returncode != 0 or [os.path.basename(z) for z in zips] != [folder + ".zip"]:
            print(made.stdout.decode(errors="replace"))
            print("FAIL: cpack exited with %d and made %s" % (made.returncode, zips))
            return 1
        with zipfile.ZipFile(zips[0]) as archive:
            names = {n for n in archive.namelist() if not n.endswith("/")}
            if names != wanted:
                failures.append("the zip holds %s, the README lists %s" % (sorted(names), sorted(wanted)))
            for name in sorted(names):
                if name.endswith((".md", ".txt")):
                    text = archive.read(name)
                    if text.count(b"\n") == 0 or text.count(b"\n") != text.count(b"\r\n"):
                        failures.append("%s has line ends other than CR LF" % name)
            archive.extractall(os.path.join(scratch, "unpacked"))
        here = os.path.join(scratch, "unpacked", folder)
        program = os.path.join(here, "qfind.exe")
        shown = subprocess.run(emulator + [program, "--version"], cwd=here, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120)
        if (shown.returncode, shown.stdout) != (0, b"qfind %s\r\n" % version.encode()):
            failures.append("qfind.exe --version gave %d, %r" % (shown.returncode, shown.stdout))
        found = subprocess.run(emulator + [program, "R", "A", "Neon Alley"], cwd=here,
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, timeout=120)
        if found.returncode != 0 or "カード名：Neon Alley\r\n".encode("cp932") not in found.stdout:
            failures.append("qfind.exe R A \"Neon Alley\" in the folder gave %d:\n%s" % (
                found.returncode, found.stdout.decode("cp932", errors="replace")))
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
