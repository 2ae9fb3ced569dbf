#!/usr/bin/env python3
"""What start-up makes of the arguments and the environment, with both
standard streams redirected: which bytes an argument stands for, the usage
and version through a pipe, and the line on standard error when the
encoding asked for cannot be had.

    python3 tests/e2e/start_up_test.py --program PATH [--no-converter LIBRARY]

LIBRARY is a stand-in for the system's converter that cannot be opened,
put before the C library with LD_PRELOAD.
"""

import argparse
import os
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from qfind_e2e import BANNER, RULE, Card, card_list, out, report, shown, sj, visible  # noqa: E402
from information_test import HELP  # noqa: E402

PATH = os.environ.get("PATH", "/usr/bin:/bin")
UTF8 = {"PATH": PATH, "LANG": "C.UTF-8"}
C = {"PATH": PATH, "LC_ALL": "C"}
CP932 = {"PATH": PATH, "LANG": "C.UTF-8", "QFIND_ENCODING": "cp932"}

# Names whose Shift-JIS is also UTF-8: ﾃｽ is C3 BD ("ý", which Shift-JIS
# lacks), 凜カ is EA A3 83 4A (U+A8C3, lacking too, and "J"), ﾂｱ is C2 B1
# ("±", which Shift-JIS has as 81 7D). The emoji's UTF-8 bytes are two
# Shift-JIS pairs, F0 9F and 98 80, so a name can hold them.
TESU, RIN_KA, TSU_A, PLUS_MINUS = (Card(n, "x") for n in ("ﾃｽ", "凜カ", "ﾂｱ", "±"))
EMOJI_BYTES = "😀".encode()
LISTS = {"corp.txt": card_list(),
         "runner.txt": card_list(TESU, RIN_KA, TSU_A, PLUS_MINUS, EMOJI_BYTES, "x", "", "", "", "", "--")}
EMOJI_SHOWN = [RULE, sj("カード名：") + EMOJI_BYTES, "タイプ：x", "テキスト：", "", "イラストライター：",
               "入手頻度："]

UNKNOWN_LINE = (b"qfind: QFIND_ENCODING is none of utf-8, utf8, cp932, sjis, shift_jis, auto (or empty): "
                b"ignored, the locale decides\n")
NO_CONVERTER_LINE = (b"qfind: UTF-8 was asked for, but no code page 932 converter can be loaded: nothing is "
                     b"converted, input, output and arguments are Shift-JIS (QFIND_ENCODING=cp932 asks for that)\n")


def utf8_lines(lines):
    return b"".join(line.encode() + b"\n" for line in lines)


class Run:
    def __init__(self, name, args, env, stdout, stderr=b"", stdin=b"", status=0, preload=False):
        self.name, self.args, self.env, self.stdin = name, args, env, stdin
        self.stdout, self.stderr, self.status, self.preload = stdout, stderr, status, preload


RUNS = []
# In a UTF-8 locale an argument is UTF-8 when it is valid UTF-8 for
# characters that Shift-JIS has; otherwise its bytes are taken as they are.
for label, env, argument, card in [
    ("ﾃｽ in Shift-JIS, UTF-8 locale: its bytes", UTF8, sj("ﾃｽ"), TESU),
    ("凜カ in Shift-JIS, UTF-8 locale: its bytes", UTF8, sj("凜カ"), RIN_KA),
    ("ﾂｱ in Shift-JIS, UTF-8 locale: the UTF-8 of ±", UTF8, sj("ﾂｱ"), PLUS_MINUS),
    ("ﾃｽ in UTF-8, UTF-8 locale", UTF8, "ﾃｽ".encode(), TESU),
    ("凜カ in UTF-8, UTF-8 locale", UTF8, "凜カ".encode(), RIN_KA),
    ("ﾂｱ in UTF-8, UTF-8 locale", UTF8, "ﾂｱ".encode(), TSU_A),
    ("an emoji, UTF-8 locale: its bytes", UTF8, EMOJI_BYTES, None),
    ("ﾂｱ in Shift-JIS, QFIND_ENCODING=cp932: its bytes", CP932, sj("ﾂｱ"), TSU_A),
    ("ﾂｱ in Shift-JIS, LC_ALL=C: its bytes", C, sj("ﾂｱ"), TSU_A),
]:
    RUNS.append(Run("argument: " + label, [b"R", b"A", argument], env,
                    out(EMOJI_SHOWN if card is None else shown(card))))

# The usage and the version are for people: in the locale's encoding, also
# into a pipe; the search output keeps to Shift-JIS there.
RUNS += [
    Run("--help | cat, UTF-8 locale: UTF-8", [b"--help"], UTF8, utf8_lines(HELP)),
    Run("--help | cat, LC_ALL=C: Shift-JIS", [b"--help"], C, b"".join(sj(line) + b"\n" for line in HELP)),
    Run("--help | cat, UTF-8 locale, QFIND_ENCODING=cp932: Shift-JIS", [b"--help"], CP932,
        b"".join(sj(line) + b"\n" for line in HELP)),
    Run("a search | cat, UTF-8 locale: Shift-JIS", [b"R", b"A", "ﾂｱ".encode()], UTF8, out(shown(TSU_A))),
]

# An encoding asked for and not to be had: one line on standard error, and
# the run goes on as it would without it.
for value in ("euc-jp", "bogus"):
    RUNS.append(Run(f"QFIND_ENCODING={value}: told, the locale decides", [b"R", b"A", "ﾂｱ".encode()],
                    dict(UTF8, QFIND_ENCODING=value), out(shown(TSU_A)), UNKNOWN_LINE))
for value in ("", "auto", "AUTO", "Shift_JIS"):
    RUNS.append(Run(f"QFIND_ENCODING={value!r}: nothing to tell", [b"R", b"A", "ﾂｱ".encode()],
                    dict(UTF8, QFIND_ENCODING=value), out() if value == "Shift_JIS" else out(shown(TSU_A))))
RUNS += [
    Run("no converter, UTF-8 argument: told, searched as bytes", [b"R", b"A", "ﾂｱ".encode()], UTF8,
        out(), NO_CONVERTER_LINE, preload=True),
    Run("no converter, QFIND_ENCODING=utf-8: told, Shift-JIS in and out", [], dict(C, QFIND_ENCODING="utf-8"),
        out(shown(TSU_A)), NO_CONVERTER_LINE, stdin=sj("r a ﾂｱ\n"), preload=True),
    Run("no converter, --help in a UTF-8 locale: told, Shift-JIS", [b"--help"], UTF8,
        b"".join(sj(line) + b"\n" for line in HELP), NO_CONVERTER_LINE, preload=True),
    Run("no converter, nothing to convert: nothing to tell", [b"R", b"A", b"x"], UTF8, out(), preload=True),
    Run("a command refused, then no converter: the same status", [b"R", b"X", "ﾂｱ".encode()], UTF8,
        out(["使用できるのは", "A    完全一致検索", "F    前方一致検索", "P    部分一致検索", "のいずれかです"]),
        NO_CONVERTER_LINE, status=255, preload=True),
]


def check(program, run, no_converter):
    env = dict(run.env)
    if run.preload:
        env["LD_PRELOAD"] = no_converter
    with tempfile.TemporaryDirectory(prefix="qfind-start-") as scratch:
        for name, content in LISTS.items():
            Path(scratch, name).write_bytes(content)
        done = subprocess.run([program] + run.args, cwd=scratch, env=env, input=run.stdin,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=20)
    problems = []
    if done.returncode != run.status:
        problems.append(f"exit status {done.returncode}, expected {run.status}")
    if done.stdout != run.stdout:
        problems += ["standard output:", *visible(done.stdout), "expected:", *visible(run.stdout)]
    if done.stderr != run.stderr:
        problems += [f"standard error {done.stderr!r}, expected {run.stderr!r}"]
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--no-converter", help="the library that makes the converter fail")
    options = parser.parse_args()
    program = os.path.abspath(options.program)
    failed = 0
    for run in RUNS:
        if run.preload and not options.no_converter:
            print("skip " + run.name + " (no --no-converter)")
            continue
        failed += report(run.name, check(program, run, os.path.abspath(options.no_converter or "")))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
