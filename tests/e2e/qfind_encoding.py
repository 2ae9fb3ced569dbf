#!/usr/bin/env python3
"""qfind in the user's encoding: on a pseudo-terminal with a clean
environment (the harness of qfind_terminal.py), and with both standard
streams redirected.

    python3 tests/e2e/qfind_encoding.py --program PATH [-k SUBSTRING]

At a UTF-8 terminal the program shows and reads UTF-8; files and pipes stay
Shift-JIS unless QFIND_ENCODING=utf-8; at a terminal the control bytes of
card data show in caret notation, converted or not.
"""

import argparse
import os
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from qfind_e2e import (ABC, BANNER, PAGER, PROMPT, RULE, Card, card_list, report, shown, sj,  # noqa: E402
                       visible)
from qfind_terminal import CTRL_D, Case, Keys, run_case  # noqa: E402

PATH = os.environ.get("PATH", "/usr/bin:/bin")
UTF8 = {"PATH": PATH, "LANG": "C.UTF-8"}
C = {"PATH": PATH, "LC_ALL": "C", "LANG": "C.UTF-8"}
CP932 = {"PATH": PATH, "LANG": "C.UTF-8", "QFIND_ENCODING": "cp932"}
NOT_INSTALLED = {"PATH": PATH, "LANG": "ja_JP.UTF-8"}  # judged by its name
FORCED = {"PATH": PATH, "LC_ALL": "C", "QFIND_ENCODING": "UTF-8"}
BAD = "\ufffd"

GATE = Card("ゲート", "アイス：バリア", ["最初の扉。"], "", "山田 架空", "C")
GATE_ZERO = Card("ゲート・ゼロ", "アイス", [], "", "あ" * 50, "U")  # cut after 79 bytes
EVIL = Card("Evil\x1b]0;pwned\x07\x1b[2J\r\rFAKE", "x")  # the list's CR CR leaves one CR
# 8-bit CSI, OSC and ST, beside ム and ン, whose trail bytes are 0x80 and 0x93.
C1_NAME = b"C1\x9b" b"2J\x9d" b"0;title\x9c-\x83\x80\x83\x93"
LISTS = {"corp.txt": card_list(GATE, GATE_ZERO, ABC, EVIL),
         "runner.txt": card_list(C1_NAME, "x", "", "", "", "", "--")}


def utf8(*groups):
    """Output lines in UTF-8, each with its line end."""
    flat = []
    for group in groups:
        flat += group if isinstance(group, list) else [group]
    return b"".join(line.encode() + b"\n" for line in flat)


def sjis(*groups):
    flat = []
    for group in groups:
        flat += group if isinstance(group, list) else [group]
    return b"".join(sj(line) + b"\n" for line in flat)


def typed(text, echo=None):
    """A line typed at a UTF-8 terminal and ended with Enter."""
    return Keys(text.encode() + b"\r", (text if echo is None else echo).encode() + b"\n")


ENTER = typed("")
PROMPT_U = PROMPT.encode()
GATE_CUT = shown(GATE_ZERO)
GATE_CUT[-2] = "イラストライター：" + "あ" * 39 + BAD


def evil_shown():
    card = shown(EVIL)
    card[1] = "カード名：Evil^[]0;pwned^G^[[2J^MFAKE"
    return card


CASES = []


def case(*args, **kwargs):
    CASES.append(Case(*args, lists=LISTS, **kwargs))


case("UTF-8 terminal: banner and card in UTF-8, typed Japanese finds the card", [
    utf8(BANNER), PROMPT_U, typed("c a ゲート"), utf8(shown(GATE), PAGER), ENTER,
    PROMPT_U, typed("quit")], env=UTF8, utf8_terminal=True)
# The terminal erases the whole last character, so what the screen shows is
# what is searched for.
case("UTF-8 terminal: Backspace erases a whole Japanese character", [
    utf8(BANNER), PROMPT_U, Keys("c a ゲートト\x7f\r".encode(), "c a ゲートト\b \b\n".encode()),
    utf8(shown(GATE), PAGER), ENTER, PROMPT_U, typed("quit")], env=UTF8, utf8_terminal=True)
case("UTF-8 terminal: a typed emoji finds nothing and the loop goes on", [
    utf8(BANNER), PROMPT_U, typed("c p 😀"), PROMPT_U, typed("c p ゲ"),
    utf8(shown(GATE), PAGER), ENTER, utf8(GATE_CUT, PAGER), typed("q"), PROMPT_U, CTRL_D, b"\n",
], env=UTF8, utf8_terminal=True)
case("UTF-8 terminal: pager q stops, and a field cut inside a character shows U+FFFD", [
    utf8(BANNER), PROMPT_U, typed("c f ゲート・"), utf8(GATE_CUT, PAGER), ENTER,
    PROMPT_U, typed("c p ゲート"), utf8(shown(GATE), PAGER), typed("q"), PROMPT_U, typed("quit"),
], env=UTF8, utf8_terminal=True)
case("UTF-8 terminal: output to a file is Shift-JIS",
     [typed("c a ゲート"), typed("quit")], env=UTF8, utf8_terminal=True,
     stdout_file=sjis(BANNER) + sj(PROMPT) + sjis(shown(GATE)) + sj(PROMPT))
case("UTF-8 terminal: a Japanese argument finds the card, output to a file in Shift-JIS",
     [], args=["C".encode(), "A".encode(), "ゲート".encode()], env=UTF8,
     stdout_file=sjis(BANNER, shown(GATE)))
for label, env in [("UTF-8", UTF8), ("cp932", CP932)]:
    screen = utf8 if env is UTF8 else sjis
    case(f"{label} terminal: control bytes of card data in caret notation", [
        screen(BANNER), screen(evil_shown(), PAGER), ENTER], args=["C", "F", "evil"], env=env)
for label, env in [("LC_ALL=C", C), ("cp932", CP932)]:
    case(f"{label} terminal: bytes 0x80-0x9F outside a character shown as cat -v shows them", [
        sjis(BANNER, [RULE, sj("カード名：") + b"C1M-^[2JM-^]0;titleM-^\\-\x83\x80\x83\x93", "タイプ：x", "テキスト：",
                      "", "イラストライター：", "入手頻度：", PAGER]), ENTER], args=["R", "F", "c1"], env=env)
case("file: bytes 0x80-0x9F as they are", [], args=["R", "F", "c1"], env=C,
     stdout_file=sjis(BANNER, [RULE, sj("カード名：") + C1_NAME, "タイプ：x", "テキスト：", "", "イラストライター：",
                               "入手頻度："]))
case("file: control bytes of card data as they are", [], args=["C", "F", "evil"], env=UTF8,
     stdout_file=sjis(BANNER, shown(EVIL)).replace(b"\r\r", b"\r"))
for label, env, screen in [("LC_ALL=C", C, sjis), ("QFIND_ENCODING=cp932", CP932, sjis),
                           ("ja_JP.UTF-8 not installed", NOT_INSTALLED, utf8)]:
    case(f"{label}: the rule's bytes at the terminal", [
        screen(BANNER, shown(GATE), PAGER), ENTER], args=["C", "A", "ゲート".encode()
                                                         if screen is utf8 else sj("ゲート")],
         env=env)


def redirected(program):
    """QFIND_ENCODING=utf-8 with both streams redirected: a UTF-8 command
    file in, UTF-8 out."""
    with tempfile.TemporaryDirectory(prefix="qfind-enc-") as scratch:
        for name, content in LISTS.items():
            Path(scratch, name).write_bytes(content)
        done = subprocess.run([program], cwd=scratch, env=FORCED, input="c a ゲート\r\nc p 〜\n".encode(),
                              stdout=subprocess.PIPE, timeout=20)
    want = utf8(BANNER, shown(GATE))
    if done.stdout != want or done.returncode != 0:
        return ["output differs:", *visible(want), "got:", *visible(done.stdout)]
    return []


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="the qfind binary")
    parser.add_argument("-k", dest="select", default="", help="run cases whose name holds this")
    options = parser.parse_args()
    program = os.path.abspath(options.program)
    runs = [(c.name, lambda c=c: run_case(program, c)) for c in CASES]
    runs.append(("QFIND_ENCODING=utf-8: UTF-8 command file in, UTF-8 out", lambda: redirected(program)))
    chosen = [(name, run) for name, run in runs if options.select in name]
    failed = 0
    for name, run in chosen:
        failed += report(name, run())
    print(f"{len(chosen) - failed} passed, {failed} failed, {len(chosen)} cases")
    return 1 if failed or not chosen else 0


if __name__ == "__main__":
    sys.exit(main())
