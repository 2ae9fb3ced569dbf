#!/usr/bin/env python3
"""Formats the manual page and fails on any warning groff gives.

Usage: man_page_test.py PAGE

The page is plain ASCII roff; groff runs with every warning enabled (-ww),
and anything it writes to standard error counts as a failure.
"""

import subprocess
import sys


def main():
    page = sys.argv[1]
    failures = []
    source = open(page, "rb").read()
    for number, line in enumerate(source.split(b"\n"), 1):
        if any(b > 0x7E or (b < 0x20 and b != 0x09) for b in line):
            failures.append("line %d is not plain ASCII: %r" % (number, line))
    run = subprocess.run(["groff", "-ww", "-man", "-Tutf8", page],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    if run.returncode != 0:
        failures.append("groff exited with %d" % run.returncode)
    if run.stderr:
        failures.append("groff warned:\n" + run.stderr.decode(errors="replace"))
    if not run.stdout.strip():
        failures.append("groff produced no text")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
