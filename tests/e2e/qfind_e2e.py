#!/usr/bin/env python3
"""Whole-program tests of qfind with standard input and output redirected.

    python3 tests/e2e/qfind_e2e.py --program PATH [--emulator CMD]
                                   [--line-end lf|crlf] [-k SUBSTRING]

Each case runs the program once in a fresh scratch directory that holds the
case's card lists, with standard input read from a file (an empty one when
the case types nothing) and standard output captured, and compares the
output bytes and the exit status exactly.

--emulator CMD   a command line put before the program (for instance a
                 Windows build run under an emulator)
--line-end crlf  every LF of the expected output is taken as CR LF, the
                 line end of a Windows text-mode standard output
--system windows expect what Windows does where it differs from POSIX
--locale NAME    run with LANG=NAME and the encoding left to the program,
                 as a user's shell has it (C.UTF-8, say); otherwise every
                 run has the encoding pinned to the program's own bytes
-k SUBSTRING     run only the cases whose name holds SUBSTRING

Messages and card data are written here as readable Japanese and encoded as
Shift-JIS ('cp932'), which is exactly what the program prints. Card lists
whose exact bytes matter (CR LF, Ctrl-Z, bytes that are no text) are files
in fixtures/; the rest are built by card_list().
"""

import argparse
import difflib
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
FIXTURES = HERE / "fixtures"
TIMEOUT = 20  # seconds per run; a hang fails the case


def sj(text):
    """The Shift-JIS bytes of `text`; bytes pass unchanged."""
    return text if isinstance(text, bytes) else text.encode("cp932")


# ---- the program's fixed texts ------------------------------------------

BANNER = [
    "手抜きQuelvarisカード検索システム",
    "Quelvaris FIND Version 0.1e-12",
    "QUITと入力するか入力を終えると終了します",
]
PROMPT = "COMMAND>"
FORMAT = ["書式は", "＜カードタイプ＞ ＜検索方法＞ ＜検索文字列＞"]
SIDE = ["使用できるのは", "C   コーポレーションカード", "R   ランナーカード", "のどちらかです"]
METHOD = ["使用できるのは", "A    完全一致検索", "F    前方一致検索", "P    部分一致検索", "のいずれかです"]
OPEN_FAILED = ["カードリストファイルのオープンが出来ません"]
SEARCH_FAILED = ["検索中にエラーが発生"]
RULE = "-" * 50
PAGER = "-とりあえずEnterなら次、QとしてからEnterで中止だ--"


# ---- cards ----------------------------------------------------------------

class Card:
    def __init__(self, name, type="", text=(), after="", illustrator="", rarity=""):
        self.name, self.type, self.text = name, type, tuple(text)
        self.after, self.illustrator, self.rarity = after, illustrator, rarity

    def lines(self):
        """The card's lines in a card list, separator included."""
        block = list(self.text) + ([""] if len(self.text) < 5 else [])
        return [self.name, self.type, *block, self.after, self.illustrator, self.rarity, "--"]

    def shown(self):
        """The lines the program prints for this card, without the pager."""
        return [RULE, "カード名：" + self.name, "タイプ：" + self.type, "テキスト：",
                *self.text, self.after,
                "イラストライター：" + self.illustrator, "入手頻度：" + self.rarity]


def card_list(*items):
    """A card list in Shift-JIS with CR LF line ends: each item is a Card or
    a raw line (a comment, or a line that breaks a record on purpose)."""
    lines = []
    for item in items:
        lines += item.lines() if isinstance(item, Card) else [item]
    return b"".join(sj(line) + b"\r\n" for line in lines)


def shown(*cards):
    return [line for card in cards for line in card.shown()]


def out(*groups):
    """Expected output: each group is a line or a list of lines (str or
    bytes), each written with its line end; the banner comes first."""
    lines = list(BANNER)
    for group in groups:
        lines += group if isinstance(group, list) else [group]
    return b"".join(sj(line) + b"\n" for line in lines)


def fixture(name):
    return (FIXTURES / name).read_bytes()


DIRECTORY = object()  # a card list name that is a directory

BLUE_GATE = Card("Blue Gate", "ゲート", ["この門は説明用の架空のカードです。", "２行目のテキスト。"],
                 "「門はいつも青い。」", "Example Studio", "U")
ABC = Card("abc", "アジェンダ", [], "", "A. Painter", "C")
GATE_RUNNER = Card("Gate Runner", "プログラム：アイスブレイカー", ["侵入を始める。"], "", "B. Painter", "R")
RED_DOOR = Card("Red Door", "イベント", ["扉を開ける。"], "「赤い扉の向こうへ。」", "C. Painter", "U")

CORP = card_list("#コーポレーション側", BLUE_GATE, ABC)
RUNNER = card_list("#ランナー側", GATE_RUNNER, RED_DOOR)
LISTS = {"corp.txt": CORP, "runner.txt": RUNNER}


class Case:
    def __init__(self, name, args=(), stdin=b"", expect=b"", status=0, files=None,
                 native_only=None, windows_expect=None):
        """`stdin`: the bytes of the input file, or DIRECTORY for a directory
        in its place. `native_only`: why the case is skipped under an
        emulator, which may not hand such a thing on unchanged.
        `windows_expect`: the output on Windows where it differs."""
        self.name, self.args = name, list(args)
        self.stdin = stdin if stdin is DIRECTORY else sj(stdin)
        self.expect, self.status = expect, status
        self.windows_expect = expect if windows_expect is None else windows_expect
        self.files = LISTS if files is None else files
        self.native_only = native_only


CASES = []


def case(*args, **kwargs):
    CASES.append(Case(*args, **kwargs))


# ---- banner and command-line mode --------------------------------------------

case("banner: prompt loop on empty input", expect=out())
case("banner: command line, nothing found", args=["C", "A", "nothing"], expect=out())

# Groups of three arguments; a short last group is refused after the groups
# before it have been carried out.
for args, groups, status in [
    (["C"], [FORMAT], 255),
    (["C", "A"], [FORMAT], 255),
    (["C", "A", "Blue Gate"], [shown(BLUE_GATE)], 0),
    (["C", "A", "Blue Gate", "R"], [shown(BLUE_GATE), FORMAT], 255),
    (["C", "A", "Blue Gate", "R", "P"], [shown(BLUE_GATE), FORMAT], 255),
    (["C", "A", "Blue Gate", "R", "P", "gate"], [shown(BLUE_GATE), shown(GATE_RUNNER)], 0),
    (["C", "A", "Blue Gate", "R", "P", "gate", "C"],
     [shown(BLUE_GATE), shown(GATE_RUNNER), FORMAT], 255),
    # A refused or failed first group ends the run there.
    (["X", "A", "abc", "C"], [SIDE], 255),
    (["X", "A", "abc", "C", "A", "abc"], [SIDE], 255),
    (["C", "X", "abc", "C", "A", "abc"], [METHOD], 255),
    (["C", "", "abc", "C", "A", "abc"], [FORMAT], 255),
    # Commas and blanks inside an argument belong to its word.
    (["C,A,abc"], [FORMAT], 255),
    (["C", "A", "abc,def"], [], 0),
    (["Corp", "all", "ABC"], [shown(ABC)], 0),
]:
    case("command line: " + " | ".join(args), args=args, expect=out(*groups), status=status)

case("command line: standard input is not read", args=["C", "A", "abc"],
     stdin="C A \"Blue Gate\"\n", expect=out(shown(ABC)))


# ---- the prompt loop from a file --------------------------------------------------

for name, stdin, groups in [
    ("comment lines are skipped",
     "#C A abc\nC A abc\n#\n# QUIT\nC A \"Blue Gate\"\n", [shown(ABC), shown(BLUE_GATE)]),
    ("a refused command does not end the loop", "X A abc\nC A abc\n", [SIDE, shown(ABC)]),
    ("an empty line is a command", "\nC A abc\n", [FORMAT, shown(ABC)]),
    ("CR LF line ends", "\r\nC A abc\r\nquit\r\nC A abc\r\n", [FORMAT, shown(ABC)]),
    ("last line without a line end", "C A abc\nC A \"Blue Gate\"", [shown(ABC), shown(BLUE_GATE)]),
    ("Ctrl-Z at the start of a line ends the input", "C A abc\n\x1aC A \"Blue Gate\"\n",
     [shown(ABC)]),
    ("Ctrl-Z ends the line and the input", "C A abc\x1aC A \"Blue Gate\"\n", [shown(ABC)]),
    ("a search that finds nothing prints nothing", "C A nothing\nC A abc\n", [shown(ABC)]),
]:
    case("prompt loop: " + name, stdin=stdin, expect=out(*groups))

# A line of 255 bytes fills the command line buffer; its line end then comes
# as an empty line of its own.
LONG = Card("x" * 251)
case("prompt loop: a command line of 255 bytes", stdin="C A " + LONG.name + "\nC A abc\n",
     files={"corp.txt": card_list(LONG, ABC)}, expect=out(shown(LONG), FORMAT, shown(ABC)))

case("prompt loop: a read error on standard input ends the run with 255", stdin=DIRECTORY,
     expect=out(), status=255, native_only="a directory as standard input")

for quit_line in ["quit", "Quit", "QUIT", "qUiT"]:
    case(f"prompt loop: {quit_line!r} ends the run", stdin=f"C A abc\n{quit_line}\nC A \"Blue Gate\"\n",
         expect=out(shown(ABC)))

# Anything but the bare word is a command of its own.
for line in [" QUIT", "QUIT ", "\tQUIT", "QUIT x", "QUITS", '"QUIT"']:
    case(f"prompt loop: {line!r} is a command", stdin=f"C A abc\n{line}\nC A \"Blue Gate\"\n",
         expect=out(shown(ABC), FORMAT, shown(BLUE_GATE)))


# ---- refusals and their order ------------------------------------------------------

for line, groups in [
    ("X A abc", [SIDE]),
    ("1 A abc", [SIDE]),
    ("コ A abc", [SIDE]),       # a Shift-JIS lead byte
    ("C X abc", [METHOD]),
    ("C あ abc", [METHOD]),
    ("R 2 abc", [METHOD]),
    ("X X abc", [SIDE]),        # the side is tested first
    ("X X", [FORMAT]),          # a missing word comes before a wrong one
    ("C X", [FORMAT]),
    ("X", [FORMAT]),
    # Only the first byte of the side and method words counts.
    ("corp a abc", [shown(ABC)]),
    ("Corporation PARTIAL blue", [shown(BLUE_GATE)]),
    ("c f BLUE", [shown(BLUE_GATE)]),
    ("runner Prefix gate", [shown(GATE_RUNNER)]),
    ('Rx Axe "red door"', [shown(RED_DOOR)]),
    ("r p r", [shown(GATE_RUNNER), shown(RED_DOOR)]),
]:
    case(f"words: {line}", stdin=line + "\n", expect=out(*groups))


# ---- card lists that cannot be read -------------------------------------------

NO_RUNNER = {"corp.txt": CORP}
case("open: no runner.txt, prompt loop", stdin="R A \"Gate Runner\"\nC A abc\nr p x\n", files=NO_RUNNER,
     expect=out(OPEN_FAILED, shown(ABC), OPEN_FAILED))
case("open: no runner.txt, command line", args=["C", "A", "abc", "R", "A", "x", "C", "A", "abc"],
     files=NO_RUNNER, expect=out(shown(ABC), OPEN_FAILED), status=255)
case("open: no card lists, command line", args=["R", "A", "x"], files={},
     expect=out(OPEN_FAILED), status=255)

GATE_CRASHER = Card("Gate Crasher", "イベント", ["門を壊す。"], "", "D. Painter", "C")
GATE_WRECKER = Card("Gate Wrecker", "イベント")
LAST_GATE = Card("Last Gate", "イベント")
# The third record's separator is "---": the search stops there for good.
MALFORMED = card_list(GATE_RUNNER, GATE_CRASHER, *GATE_WRECKER.lines()[:-1], "---",
                      LAST_GATE)
BAD_RUNNER = {"corp.txt": CORP, "runner.txt": MALFORMED}
case("malformed: hits, then the error, command line", args=["R", "P", "gate", "C", "A", "abc"],
     files=BAD_RUNNER, expect=out(shown(GATE_RUNNER, GATE_CRASHER), SEARCH_FAILED), status=255)
case("malformed: the loop goes on after the error", stdin="R P gate\nC A abc\nR A \"Last Gate\"\n",
     files=BAD_RUNNER,
     expect=out(shown(GATE_RUNNER, GATE_CRASHER), SEARCH_FAILED, shown(ABC), SEARCH_FAILED))
# POSIX opens a directory and fails at the first read; Windows refuses to
# open it.
case("malformed: corp.txt is a directory, command line", args=["C", "A", "abc"],
     files={"corp.txt": DIRECTORY, "runner.txt": RUNNER}, expect=out(SEARCH_FAILED), status=255,
     windows_expect=out(OPEN_FAILED))
case("malformed: corp.txt is a directory, prompt loop", stdin="C A abc\nR A \"red door\"\n",
     files={"corp.txt": DIRECTORY, "runner.txt": RUNNER}, expect=out(SEARCH_FAILED, shown(RED_DOOR)),
     windows_expect=out(OPEN_FAILED, shown(RED_DOOR)))

# A record that the end of the file cuts short is not shown, and is no error.
case("cut short: the last record has no separator", args=["C", "P", "gate"],
     files={"corp.txt": card_list(BLUE_GATE, *Card("Gate Two").lines()[:-1])},
     expect=out(shown(BLUE_GATE)))
case("empty lists find nothing", stdin="C P a\nR P a\n",
     files={"corp.txt": b"", "runner.txt": card_list("#only a comment")}, expect=out())


# A list and an output far larger than any buffer of the program: every
# card and every line must come through, in order.
MANY = [Card(f"Card {n:04}", "アイス", [f"{n}番目のカードの本文。"] * (n % 6), f"「{n}」",
             "G. Painter", "C") for n in range(1500)]
case("many hits: long card list, long output", stdin="C F card\nC A \"card 1499\"\n",
     files={"corp.txt": card_list(*MANY)}, expect=out(shown(*MANY), shown(MANY[-1])))


# ---- the word splitter, seen through exact searches ----------------------------
# Each name below is one search string that the splitter may produce; an
# exact search shows which one it produced.

SPLIT = [Card(name) for name in ["abc", "abc def", "abc,def", "abc defxyz", "ab cd", "def"]]
SPLIT_LISTS = {"corp.txt": card_list(*SPLIT), "runner.txt": RUNNER}


def split_hits(*names):
    return [shown(card) for name in names for card in SPLIT if card.name == name]


for line, groups in [
    ("C A abc", split_hits("abc")),
    ("  c   a   abc  ", split_hits("abc")),
    ("  c   p   abc  ", split_hits("abc", "abc def", "abc,def", "abc defxyz")),
    ("C\tF\tab", split_hits("abc", "abc def", "abc,def", "abc defxyz", "ab cd")),
    ('C A "abc def"', split_hits("abc def")),
    ("C A abc def", split_hits("abc")),
    ("C A abc,def", split_hits("abc")),
    ('C A "abc,def"', split_hits("abc,def")),
    ("C,A,abc", [FORMAT]),
    ("C A ,abc", [FORMAT]),
    ('"C" A abc', [FORMAT]),        # side word CA, method word abc
    ('"R" A gate runner', [METHOD]),  # side word RA, method word gate
    ('C A "abc def" xyz', split_hits("abc defxyz")),
    ('C A a"b c"d', split_hits("ab cd")),
    ('C A "abc def', split_hits("abc def")),
    ('C "" A abc', split_hits("abc")),
    ("C A　abc", [FORMAT]),         # a full-width blank parts nothing
    ("", [FORMAT]),
    ("C", [FORMAT]),
    ("C A", [FORMAT]),
]:
    case(f"splitter: {line!r}", stdin=line + "\n", files=SPLIT_LISTS, expect=out(*groups))


# ---- match methods ---------------------------------------------------------------

DOORWAY, DOOR, DOORKNOB = Card("Doorway"), Card("Door"), Card("DOORKNOB")
OPEN_DOOR = Card("Open Door")
KADO = Card("カード", "一枚目")
NIDO = Card("ニード", "二枚目")
FULL_A = Card("Ａ")  # full-width capital A
METHOD_LISTS = {"corp.txt": card_list(DOORWAY, DOOR, DOORKNOB, OPEN_DOOR, KADO, NIDO, FULL_A),
                "runner.txt": RUNNER}

for line, cards in [
    ("C A doorway", [DOORWAY]),
    ("C A DOOR", [DOOR]),
    ("C A doo", []),
    ("C F DOOR", [DOORWAY, DOOR, DOORKNOB]),
    ("C F door", [DOORWAY, DOOR, DOORKNOB]),
    ("C F Doorways", []),           # longer than the name
    ('C F "open door"', [OPEN_DOOR]),  # the whole name
    ("C P RWA", [DOORWAY]),
    ("C P door", [DOORWAY, DOOR, DOORKNOB, OPEN_DOOR]),
    ('C P "open door"', [OPEN_DOOR]),
    ('C P "n door!"', []),
    # Folding is by byte: the second bytes of カ (0x83 0x4A) and ニ
    # (0x83 0x6A) fold together, and a search may start inside a character.
    ("C A ニード", [KADO, NIDO]),
    ("C A カード", [KADO, NIDO]),
    ("C P j", [KADO, NIDO]),
    ("C P h", [KADO, NIDO]),        # the second byte of ド
    ("C A ａ", []),                 # full-width letters are not folded
    ("C A Ａ", [FULL_A]),
]:
    case(f"methods: {line}", stdin=line + "\n", files=METHOD_LISTS, expect=out(shown(*cards)))

case("methods: a Shift-JIS search string on the command line", args=["C", "P", "ード"],
     files=METHOD_LISTS, expect=out(shown(KADO, NIDO)), native_only="Shift-JIS arguments")


# ---- card display ---------------------------------------------------------------------

PLAIN = Card("Plain", "イベント", [], "あとがき", "E. Painter", "C")
FIVE = Card("Five", "アイス", ["一行目", "二行目", "三行目", "四行目", "五行目"], "", "F. Painter", "R")
BARE = Card("Bare")
LAYOUT = card_list(PLAIN, FIVE, BARE)
# The first three are written out in full, so that they check Card.shown too.
case("display: no text lines", args=["C", "F", "plain"],
     files={"corp.txt": LAYOUT}, expect=out(
         RULE, "カード名：Plain", "タイプ：イベント", "テキスト：", "あとがき",
         "イラストライター：E. Painter", "入手頻度：C"))
case("display: five text lines and an empty after-text line", stdin="C A five\n",
     files={"corp.txt": LAYOUT}, expect=out(
         RULE, "カード名：Five", "タイプ：アイス", "テキスト：",
         "一行目", "二行目", "三行目", "四行目", "五行目", "",
         "イラストライター：F. Painter", "入手頻度：R"))
case("display: empty fields give their labels alone", stdin="C A bare\n",
     files={"corp.txt": LAYOUT}, expect=out(
         RULE, "カード名：Bare", "タイプ：", "テキスト：", "", "イラストライター：", "入手頻度："))
case("display: one card after the other", stdin="C P a\n", files={"corp.txt": LAYOUT},
     expect=out(shown(PLAIN, BARE)))

PERCENT = Card("100%s%n", "%d%%", ["%s%s%s%s%n", "%x %p"], "%n", "%s", "%c")
case("display: % in card fields is printed as it is", stdin="C P %s\n",
     files={"corp.txt": card_list(PERCENT)}, expect=out(
         RULE, "カード名：100%s%n", "タイプ：%d%%", "テキスト：", "%s%s%s%s%n", "%x %p", "%n",
         "イラストライター：%s", "入手頻度：%c"))

TWIN_1, TWIN_2 = Card("Twin", "一枚目"), Card("Twin", "二枚目")
case("display: two cards of one name, in file order", stdin="C A twin\n",
     files={"corp.txt": card_list(TWIN_1, Card("Other"), TWIN_2)}, expect=out(shown(TWIN_1, TWIN_2)))


# ---- byte-exact card lists ---------------------------------------------------------------

# crlf_ctrl_z.txt: CR LF and LF-only lines, comment lines before a record,
# inside it and before its separator; the last separator is followed at once
# by a Ctrl-Z end mark, and that by a card "Gate After End" that must never
# be read.
CRLF = {"corp.txt": fixture("crlf_ctrl_z.txt")}
case("fixture: CR LF, comments and the Ctrl-Z end mark", stdin="C P gate\nC A \"gate after end\"\n",
     files=CRLF, expect=out(shown(BLUE_GATE, Card("Gate Keeper", "アイス", [], "", "", "C"))))

# A Ctrl-Z ends a card list or a command file for good, wherever it falls:
# in a comment, inside a record or inside a command line, nothing after it
# is read, so the bytes after it never change what the list means.
GATE = Card("Gate", "ICE", [], "after", "ill", "C")
HIDDEN = Card("Hidden Gate", "ICE", [], "", "ill", "R")
for name, corp, stdin, groups in [
    ("in a comment after a record", card_list(GATE) + b"# end\x1a" + card_list(HIDDEN), "C P gate\n",
     [shown(GATE)]),
    ("inside a type line: the record is cut short", b"Gate\r\nIC\x1aE\r\n" + card_list(*GATE.lines()[2:]),
     "C P gate\n", []),
    ("inside a command line", card_list(GATE), "C A gate\n# note\x1aC P gate\n", [shown(GATE)]),
]:
    case(f"Ctrl-Z: {name}", stdin=stdin, files={"corp.txt": corp, "runner.txt": RUNNER},
         expect=out(*groups))

# odd_bytes.txt: one card whose lines hold Shift-JIS trail bytes 0x5C,
# half-width katakana, a tab and a trailing blank, a CR inside a line, bytes
# that are no Shift-JIS text, a line ended by CR CR LF, a zero byte, and a
# last separator without a line end.
case("fixture: bytes are shown as read", stdin="C F odd\n",
     files={"corp.txt": fixture("odd_bytes.txt")}, expect=out(
         RULE, "カード名：Odd ソ表 ｶｰﾄﾞ", "タイプ：tab\there, trailing blank ", "テキスト：",
         "ab", b"\x80\xa0\xfd\xfe\xff", "ends in CR\r", "　全角空白で始まる",
         "イラストライター：Ill", "入手頻度：R"))


# ---- running ---------------------------------------------------------------------------

def visible(data):
    """Lines of `data` for a reader: Shift-JIS decoded, control bytes escaped."""
    lines = []
    for raw in data.split(b"\n"):
        text = raw.decode("cp932", errors="replace")
        lines.append("".join(c if c >= " " or c == "\t" else "\\r" if c == "\r"
                             else f"\\x{ord(c):02x}" for c in text))
    return lines


def report(name, problems):
    """Prints how the case `name` went, with its problems (lines) under
    it, and returns whether it failed."""
    print(("FAIL " if problems else "ok   ") + name)
    for line in problems:
        print("     " + line)
    sys.stdout.flush()
    return bool(problems)


def environment(locale=None):
    """The environment of a run: this one without its locale settings, and
    then LC_ALL=C and QFIND_ENCODING=cp932 (the output bytes mean the same
    on every machine), or with `locale` only LANG set to it."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("LANG", "LANGUAGE", "QFIND_ENCODING") and not k.startswith("LC_")}
    env.update({"LANG": locale} if locale else {"LC_ALL": "C", "QFIND_ENCODING": "cp932"})
    return env


ENVIRONMENT = environment()


def run_case(case, command, line_end, emulated, system="posix"):
    """Runs one case; returns a list of failure lines (empty when it passed).
    The program writes nothing to standard error; under an emulator, which
    may have things of its own to say there, that is not checked."""
    expect = case.windows_expect if system == "windows" else case.expect
    expect = expect.replace(b"\n", b"\r\n") if line_end == "crlf" else expect
    with tempfile.TemporaryDirectory(prefix="qfind-e2e-") as scratch:
        cwd = Path(scratch) / "cwd"
        cwd.mkdir()
        for name, content in case.files.items():
            if content is DIRECTORY:
                (cwd / name).mkdir()
            else:
                (cwd / name).write_bytes(content)
        stdin_path = Path(scratch) / "stdin"
        if case.stdin is DIRECTORY:
            stdin_path.mkdir()
        else:
            stdin_path.write_bytes(case.stdin)
        stdin = os.open(stdin_path, os.O_RDONLY)  # os.open, since it may be a directory
        try:
            done = subprocess.run(command + [sj(a) for a in case.args], cwd=cwd, stdin=stdin,
                                  env=ENVIRONMENT, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            return [f"no end after {TIMEOUT} s"]
        finally:
            os.close(stdin)
    problems = []
    if done.returncode != case.status:
        got = (f"killed by signal {-done.returncode}" if done.returncode < 0
               else f"exit status {done.returncode}")
        problems.append(f"{got}, expected {case.status}")
    if done.stdout != expect:
        problems.append("standard output differs (- expected, + actual):")
        problems += ["  " + line for line in difflib.unified_diff(
            visible(expect), visible(done.stdout), "expected", "actual", lineterm="")]
    if done.stderr and not emulated:
        problems.append("standard error is not empty")
    if problems and done.stderr:
        problems.append("standard error:")
        problems += ["  " + line for line in visible(done.stderr)]
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="the qfind binary")
    parser.add_argument("--emulator", default="", help="command line put before the program")
    parser.add_argument("--line-end", choices=["lf", "crlf"], default="lf")
    parser.add_argument("--system", choices=["posix", "windows"], default="posix")
    parser.add_argument("--locale", help="LANG for every run, the encoding not pinned")
    parser.add_argument("-k", dest="select", default="", help="run cases whose name holds this")
    options = parser.parse_args()
    global ENVIRONMENT
    ENVIRONMENT = environment(options.locale)

    program = os.path.abspath(options.program)
    if not os.path.isfile(program):
        sys.exit(f"no program at {program}")
    command = shlex.split(options.emulator) + [program]
    if len(command) > 1 and shutil.which(command[0]) is None:
        sys.exit(f"no emulator {command[0]}")

    emulated = len(command) > 1
    chosen = [c for c in CASES if options.select in c.name]
    if not chosen:
        sys.exit(f"no case name holds {options.select!r}")
    skipped = [c for c in chosen if emulated and c.native_only]
    for c in skipped:
        print(f"skip {c.name} ({c.native_only}: native runs only)")
    chosen = [c for c in chosen if c not in skipped]
    failed = 0
    for c in chosen:
        failed += report(c.name, run_case(c, command, options.line_end, emulated, options.system))
    print(f"{len(chosen) - failed} passed, {failed} failed, {len(skipped)} skipped")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
