#!/usr/bin/env python3
"""Installs qfind into a scratch prefix and runs the installed program.

Usage: install_test.py CMAKE BUILD-DIRECTORY

`cmake --install` must put the program in bin/, the manual page in
share/man/man1/ and the sample card lists in share/qfind/samples/; the
installed program, run on the installed samples copied in as corp.txt and
runner.txt, must find a card in each list.
"""

import os
import shutil
import subprocess
import sys
import tempfile

BANNER = [
    "手抜きQuelvarisカード検索システム",
    "Quelvaris FIND Version 0.1e-12",
    "QUITと入力するか入力を終えると終了します",
]

# qfind R P alley C A Sluicegate, with output not a terminal.
EXPECTED = BANNER + [
    "-" * 50,
    "カード名：Neon Alley",
    "タイプ：リソース：場所",
    "テキスト：",
    "あなたのターン開始時に、資金1を得る。",
    "",
    "イラストライター：",
    "入手頻度：C",
    "-" * 50,
    "カード名：Sluicegate",
    "タイプ：アイス：迷路",
    "テキスト：",
    "強度1。",
    "◆ランナーは次のアイスを飛ばせない。",
    "◆資金1を得る。",
    "「水門は一度開けば閉じない。」",
    "イラストライター：Nadia Fictive",
    "入手頻度：C",
]


def main():
    cmake, build = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory(prefix="qfind-install-") as scratch:
        prefix = os.path.join(scratch, "prefix")
        done = subprocess.run([cmake, "--install", build, "--prefix", prefix],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if done.returncode != 0:
            print(done.stdout.decode(errors="replace"))
            print("FAIL: cmake --install exited with", done.returncode)
            return 1

        program = os.path.join(prefix, "bin", "qfind")
        page = os.path.join(prefix, "share", "man", "man1", "qfind.1")
        samples = os.path.join(prefix, "share", "qfind", "samples")
        if not os.access(program, os.X_OK):
            failures.append("bin/qfind is missing or not executable")
        if not os.path.isfile(page) or not open(page, "rb").read().startswith(b".TH QFIND 1"):
            failures.append("share/man/man1/qfind.1 is missing or no manual page")
        for name in ("corp.txt", "runner.txt"):
            if not os.path.isfile(os.path.join(samples, name)):
                failures.append("share/qfind/samples/%s is missing" % name)
        if failures:
            for f in failures:
                print("FAIL:", f)
            return 1

        lists = os.path.join(scratch, "lists")
        os.mkdir(lists)
        for name in ("corp.txt", "runner.txt"):
            shutil.copy(os.path.join(samples, name), os.path.join(lists, name))
        run = subprocess.run([program, "R", "P", "alley", "C", "A", "Sluicegate"],
                             cwd=lists, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        want = "".join(line + "\n" for line in EXPECTED).encode("cp932")
        if run.returncode != 0:
            failures.append("installed qfind exited with %d" % run.returncode)
        if run.stderr:
            failures.append("installed qfind wrote to standard error: %r" % run.stderr)
        if run.stdout != want:
            failures.append("installed qfind printed:\n%s\nexpected:\n%s" % (
                run.stdout.decode("cp932", errors="replace"), want.decode("cp932")))
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
