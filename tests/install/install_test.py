#!/usr/bin/env python3
"""Installs qfind into a scratch prefix as `make install` does, stripped, and
checks the installed tree and the installed program (see installed.py).

Usage: install_test.py CMAKE BUILD-DIRECTORY VERSION hardened|plain

"hardened": the build has the hardening flags (QFIND_HARDENING), and the
installed programs must show them.
"""

import os
import subprocess
import sys
import tempfile

from installed import check_tree, programs_in


def main():
    cmake, build, version, kind = sys.argv[1:5]
    with tempfile.TemporaryDirectory(prefix="qfind-install-") as scratch:
        prefix = os.path.join(scratch, "prefix")
        done = subprocess.run([cmake, "--install", build, "--prefix", prefix, "--strip"],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if done.returncode != 0:
            print(done.stdout.decode(errors="replace"))
            print("FAIL: cmake --install exited with", done.returncode)
            return 1
        failures = check_tree(prefix, version, programs_in(prefix), kind == "hardened")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
