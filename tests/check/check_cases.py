#!/usr/bin/env python3
"""qfind-check on small card lists, one mistake each, and its options.

    python3 tests/check/check_cases.py PROGRAM

The table of planted mistakes puts each usual mistake into the first, a
middle and the last record of a list of three cards and compares the first
diagnostic line and the exit status exactly. The other cases compare every
output line. Each case runs the checker in a fresh scratch directory with
the locale C, so the report is Shift-JIS.
"""

import os
import subprocess
import sys
import tempfile


def sj(text):
    return text.encode("cp932")


def lines_of(name=b"Gate", text=(b"End the run.", b"Then more."), after=b"", ill=b"A. Painter", rarity=b"C",
             separator=b"--"):
    """The lines of one card: name, type, text block, after-text,
    illustrator, rarity, separator."""
    lines = [name, b"Ice", *text]
    if len(text) < 5:
        lines.append(b"")
    return lines + [after, ill, rarity, separator]


def record(*args, end=b"\r\n", **kwargs):
    return b"".join(line + end for line in lines_of(*args, **kwargs))


FIVE = (b"t1", b"t2", b"t3", b"t4", b"t5")
GATE = sj("門")


def planted(mutate):
    """A list of three cards of which record `where` is changed by
    `mutate` (lines in, lines out), and the first line of each record."""
    def make(where):
        records = [lines_of(b"One", text=FIVE if mutate.five else (b"End the run.", b"Then more.")),
                   lines_of(b"Two", text=FIVE if mutate.five else (b"End the run.", b"Then more.")),
                   lines_of(b"Three", text=FIVE if mutate.five else (b"End the run.", b"Then more."))]
        starts, line = [], 1
        for index, lines in enumerate(records):
            if index == where:
                lines = mutate(lines)
            starts.append(line)
            line += len(lines)
            records[index] = lines
        return b"".join(l + b"\r\n" for lines in records for l in lines), starts
    return make


def mistake(five=False):
    def wrap(function):
        function.five = five
        return function
    return wrap


@mistake()
def empty_before_name(lines):
    return [b""] + lines


@mistake()
def sixth_text_line(lines):
    return lines[:4] + [b"t3", b"t4", b"t5", b"t6"] + lines[4:]


@mistake()
def missing_separator(lines):
    return lines[:-1]


@mistake()
def missing_empty_after_text(lines):
    return lines[:4] + lines[5:]


@mistake()
def empty_inside_text(lines):
    return lines[:3] + [b""] + lines[3:]


@mistake(five=True)
def text_line_as_comment(lines):
    return lines[:4] + [b"#" + lines[4]] + lines[5:]


@mistake()
def long_comment_before(lines):
    return [b"#" + b"x" * 299] + lines


@mistake()
def cut_in_character(lines):
    return lines[:2] + [b"a" * 254 + GATE] + lines[3:]


@mistake()
def three_hyphens(lines):
    return lines[:-1] + [b"---"]


E = "error: "
W = "warning: "
EMPTY_BEFORE = E + ("an empty line before a card's name; the name is read as the type, so no search finds "
                    "the card: remove the empty line")
SIXTH = E + ("a sixth text line; a card holds five, so it is read as the after-text line and pushes the "
             "fields down")
NO_SEPARATOR = E + 'likely a missing separator line "--" before this line'
DROPPED = W + 'the file ends before this card\'s separator line "--"; a search drops the card'
NO_EMPTY = E + "likely a missing empty line before this line, which is read as text, so the fields move up"
EMPTY_INSIDE = E + "an empty line inside the text ends the text here and pushes the fields down: remove it"
AS_COMMENT = E + ('this line starts with "#", so it is skipped as a comment and the fields after it move up')
LONG_COMMENT = E + ('this comment has 300 bytes, more than 254; from column 256 on it is read as a line, '
                    'here the name "xxxxxxxxxxxxxxxxxxxx"... of a card: shorten the comment')
LONG_LINE = W + "the line has 256 bytes, more than 254, and is read as 2 lines"
HYPHENS = E + 'the separator line has 3 hyphens; it must be exactly "--"'

# (mistake, for the first, middle and last record: (line in the record,
# column, message), exit status)
PLANTED = [
    (empty_before_name, [(0, 1, EMPTY_BEFORE)] * 3, 1),
    (sixth_text_line, [(7, 1, SIXTH)] * 3, 1),
    (missing_separator, [(8, 1, NO_SEPARATOR)] * 2 + [(0, 1, DROPPED)], (1, 1, 0)),
    (missing_empty_after_text, [(4, 1, NO_EMPTY)] * 3, 1),
    (empty_inside_text, [(3, 1, EMPTY_INSIDE)] * 3, 1),
    (text_line_as_comment, [(4, 1, AS_COMMENT)] * 3, 1),
    (long_comment_before, [(0, 256, W + "the line has 300 bytes, more than 254, and is read as 2 lines")] * 3, 1),
    (cut_in_character, [(2, 256, LONG_LINE)] * 3, 0),
    (three_hyphens, [(8, 1, HYPHENS)] * 3, 1),
]
PLANTED = [(m, [(l, c, t) for l, c, t in told], s) for m, told, s in PLANTED]


STOPS = "; a search stops here and loses every card from here on"

# (name, arguments, list.txt, expected lines, exit status)
CASES = [
    ("clean", [], record(b"One") + record(b"Two"),
     ["list.txt: 2 cards, 0 errors, 0 warnings"], 0),
    ("an empty line before a name, and what each place was read from", [],
     record(b"One") + b"\r\n" + record(b"Two", text=FIVE[:4]) + record(b"Three"),
     ["list.txt:10:1: " + EMPTY_BEFORE,
      'list.txt:20:1: note: the line in the separator\'s place is "C", not "--"' + STOPS,
      'list.txt:10:1: note: read as name: line 10, empty; type: line 11 "Two"; text: lines 12-16; '
      'after-text: line 17, empty; illustrator: line 18, empty; rarity: line 19 "A. Painter"; '
      'separator: line 20 "C"',
      "list.txt: 1 card, 1 error, 0 warnings (a search stops at line 20)"], 1),
    ("no cause shown by the shape", [], record(b"One", separator=b"-x-") + record(b"Two"),
     ['list.txt:9:1: error: expected the separator line "--" here, found "-x-"',
      "list.txt:9:1: note: a search stops at this line and loses every card from here on",
      'list.txt:1:1: note: read as name: line 1 "One"; type: line 2 "Ice"; text: lines 3-4; after-text: '
      'line 6, empty; illustrator: line 7 "A. Painter"; rarity: line 8 "C"; separator: line 9 "-x-"',
      "list.txt: 0 cards, 1 error, 0 warnings (a search stops at line 9)"], 1),
    ("errors after the first", [],
     record(b"One", separator=b"---") + record(b"Two") + record(b"Three", separator=b"- -") + record(b"Four"),
     ["list.txt:9:1: " + HYPHENS,
      "list.txt:9:1: note: a search stops at this line and loses every card from here on",
      'list.txt:1:1: note: read as name: line 1 "One"; type: line 2 "Ice"; text: lines 3-4; after-text: '
      'line 6, empty; illustrator: line 7 "A. Painter"; rarity: line 8 "C"; separator: line 9 "---"',
      'list.txt:27:1: error: expected the separator line "--" here, found "- -"',
      'list.txt:19:1: note: read as name: line 19 "Three"; type: line 20 "Ice"; text: lines 21-22; '
      'after-text: line 24, empty; illustrator: line 25 "A. Painter"; rarity: line 26 "C"; separator: '
      'line 27 "- -"',
      "list.txt: 0 cards, 2 errors, 0 warnings (a search stops at line 9)"], 1),
    ("CR CR LF", [], record(b"One", end=b"\r\r\n") + record(b"Two", end=b"\r\r\n"),
     ["list.txt:1:5: warning: the line ends in CR CR LF, so a CR stays at the end of the line "
      "(later lines like it are not reported)",
      'list.txt:11:1: error: CR CR LF line ends leave a CR at the end of every line, so no separator is "--"',
      "list.txt:11:1: note: a search stops at this line and loses every card from here on",
      'list.txt:1:1: note: read as name: line 1 "One\\x0D"; type: line 2 "Ice\\x0D"; text: lines 3-7; '
      'after-text: line 8 "C\\x0D"; illustrator: line 9 "--\\x0D"; rarity: line 10 "Two\\x0D"; '
      'separator: line 11 "Ice\\x0D"',
      "list.txt: 0 cards, 1 error, 1 warning (a search stops at line 11)"], 1),
    ("a comment over 254 bytes and the name it gives the next card", [], b"#" + b"c" * 299 + b"\r\n" + record(b"One"),
     ["list.txt:1:256: " + LONG_LINE.replace("256 bytes", "300 bytes"),
      "list.txt:1:256: " + LONG_COMMENT.replace('"xxxxxxxxxxxxxxxxxxxx"', '"cccccccccccccccccccc"'),
      "list.txt: 1 card, 1 error, 1 warning"], 1),
    ("a line cut inside a double-byte character, told once", [], record(b"One", text=(b"a" * 254 + GATE,)),
     ["list.txt:3:256: " + LONG_LINE,
      "list.txt:3:255: warning: the line is cut after 255 bytes inside a double-byte character, which is "
      "split between two lines",
      "list.txt: 1 card, 0 errors, 2 warnings"], 0),
    ("last record without separator", [], record(b"One") + record(b"Two")[:-4],
     ["list.txt:10:1: " + DROPPED, "list.txt: 1 card, 0 errors, 1 warning"], 0),
    ("empty lines after the last record", ["--verbose"], record(b"One") + b"\r\n\r\n",
     ["list.txt:10:1: note: empty lines at the end of the file; they are no card",
      "list.txt: 1 card, 0 errors, 0 warnings"], 0),
    ("illustrator cut", [], record(b"One", ill=b"p" * 100),
     ['list.txt:7:80: warning: the illustrator is cut to 79 bytes; lost: "' + "p" * 21 + '"',
      "list.txt: 1 card, 0 errors, 1 warning"], 0),
    ("rarity cut after a tab", [], record(b"One", rarity=b"Rare\tand shiny card"),
     ['list.txt:8:19: warning: the rarity is cut to 15 bytes; lost: "card"',
      "list.txt: 1 card, 0 errors, 1 warning"], 0),
    ("cut inside a double-byte character", [], record(b"One", ill=b"p" * 78 + sj("画家")),
     ['list.txt:7:79: warning: the illustrator is cut to 79 bytes, inside a double-byte character; '
      'lost: "\\xE6家"',
      "list.txt: 1 card, 0 errors, 1 warning"], 0),
    ("NUL byte", [], record(b"One", after=b"ab\0cd"),
     ["list.txt:6:3: warning: a NUL byte hides the 2 bytes after it on this line",
      "list.txt: 1 card, 0 errors, 1 warning"], 0),
    ("lone CR", [], record(b"One", after=b"ab\rcd"),
     ["list.txt:6:3: warning: CR bytes that stand before no LF are dropped: 1",
      "list.txt: 1 card, 0 errors, 1 warning"], 0),
    ("bytes after Ctrl-Z", [], record(b"One") + b"\x1a" + record(b"Two"),
     ["list.txt:10:1: warning: the end mark Ctrl-Z ends the list here; the bytes after it are never read",
      "list.txt: 1 card, 0 errors, 1 warning"], 0),
    ("Ctrl-Z end mark alone", [], record(b"One") + b"\x1a",
     ["list.txt: 1 card, 0 errors, 0 warnings"], 0),
    ("not Shift-JIS", [], record(b"One", after=b"ab\x82 cd\xfd"),
     ['list.txt:6:3: warning: bytes that are not valid Shift-JIS: "ab\\x82 cd\\xFD"',
      "list.txt: 1 card, 0 errors, 1 warning"], 0),
    ("UTF-8", [], record("ゲート".encode("utf-8")) + record("アイス".encode("utf-8")),
     ["list.txt:1:1: error: the file is UTF-8, not Shift-JIS, so no search finds its Japanese text",
      "list.txt:1:1: note: make a card list of it: qfind-check --convert list.txt > corp.txt",
      "list.txt: 2 cards, 1 error, 0 warnings"], 1),
    ("UTF-8 with a byte-order mark", [], b"\xef\xbb\xbf" + record(b"One") + record("アイス".encode("utf-8")),
     ["list.txt:1:1: error: the file is UTF-8 with a byte-order mark, not Shift-JIS, so no search finds its "
      "Japanese text",
      "list.txt:1:1: note: make a card list of it: qfind-check --convert list.txt > corp.txt",
      "list.txt: 2 cards, 1 error, 0 warnings"], 1),
    ("a byte-order mark before Shift-JIS", [], b"\xef\xbb\xbf" + record(sj("門")) + record(b"Two"),
     ["list.txt:1:1: error: a UTF-8 byte-order mark (EF BB BF) before Shift-JIS data becomes part of the "
      "first line: remove it",
      "list.txt: 2 cards, 1 error, 0 warnings"], 1),
    ("an empty file", [], b"",
     ["list.txt: warning: the file is empty", "list.txt: 0 cards, 0 errors, 1 warning"], 0),
    ("no card", ["--strict"], b"# only a comment\r\n",
     ["list.txt: warning: the file holds no card", "list.txt: 0 cards, 0 errors, 1 warning"], 1),
    ("Shift-JIS and escapes shown", [], record(sj("門") + b"\\\t", separator=b"--\x01"),
     ['list.txt:9:1: error: expected the separator line "--" here, found "--\\x01"',
      "list.txt:9:1: note: a search stops at this line and loses every card from here on",
      'list.txt:1:1: note: read as name: line 1 "門\\\\\\x09"; type: line 2 "Ice"; text: lines 3-4; '
      'after-text: line 6, empty; illustrator: line 7 "A. Painter"; rarity: line 8 "C"; separator: '
      'line 9 "--\\x01"',
      "list.txt: 0 cards, 1 error, 0 warnings (a search stops at line 9)"], 1),
    ("notes need --verbose", [], b"One\n#c\nIce\n\n\nP\nC\n--\nOne\nIce\n\n\nP\nC\n--\n",
     ["list.txt: 2 cards, 0 errors, 0 warnings"], 0),
    ("notes", ["--verbose"], b"One\n#c\nIce\n\n\nP\nC\n--\nOne\nIce\n\n\nP\nC\n--\n",
     ["list.txt:1:4: note: line ends are LF alone, not CR LF; they read the same",
      "list.txt:2:1: note: comment line inside the record from line 1, skipped",
      'list.txt:9:1: note: the same name as the card from line 1: "One"',
      "list.txt: 2 cards, 0 errors, 0 warnings"], 0),
    ("strict", ["--strict"], record(b"One", rarity=b"Rare and shiny card"),
     ['list.txt:8:16: warning: the rarity is cut to 15 bytes; lost: "card"',
      "list.txt: 1 card, 0 errors, 1 warning"], 1),
]


def write_files(scratch, files):
    """Writes `files` (name: bytes; a name ending in "/" is a directory)
    into the directory `scratch`."""
    for name, data in files.items():
        path = os.path.join(scratch, name)
        if name.endswith("/"):
            os.mkdir(path)
        else:
            with open(path, "wb") as f:
                f.write(data)


def run(program, arguments, files, stdin=b""):
    with tempfile.TemporaryDirectory() as scratch:
        write_files(scratch, files)
        done = subprocess.run([program, *arguments], cwd=scratch, capture_output=True, timeout=20, input=stdin,
                              env=dict(os.environ, LC_ALL="C"))
    return done.stdout.decode("cp932", "replace").split("\n")[:-1], done.returncode, done.stderr


def main():
    program = os.path.abspath(sys.argv[1])
    failures = runs = 0
    for mutate, told, status in PLANTED:
        statuses = status if isinstance(status, tuple) else (status,) * 3
        for where, (offset, column, message), want_status in zip(range(3), told, statuses):
            data, starts = planted(mutate)(where)
            want = f"list.txt:{starts[where] + offset}:{column}: {message}"
            got, got_status, errors = run(program, ["list.txt"], {"list.txt": data})
            runs += 1
            if got[:1] != [want] or got_status != want_status or errors:
                failures += 1
                print(f"FAIL {mutate.__name__} in record {where + 1}: status {got_status}, expected {want_status}")
                print("  got:      " + "\n            ".join(got))
                print("  expected: " + want)
    for name, arguments, data, want, want_status in CASES:
        got, status, errors = run(program, arguments + ["list.txt"], {"list.txt": data})
        runs += 1
        if got != want or status != want_status or errors:
            failures += 1
            print(f"FAIL {name}: status {status}, expected {want_status}")
            print("  got:      " + "\n            ".join(got))
            print("  expected: " + "\n            ".join(want))
            if errors:
                print("  standard error: " + errors.decode(errors="replace"))
    print(f"{runs - failures} of {runs} cases passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
