#!/usr/bin/env python3
"""qfind-check on one small card list per mistake, and its options.

    python3 tests/check/check_cases.py PROGRAM

Each case writes its list into a fresh scratch directory as list.txt (the
option cases write what they need), runs the checker there, and compares
the output lines and the exit status exactly. Every list holds one mistake
and nothing else wrong, so each case shows that its mistake, and only it,
is told, at its line.
"""

import os
import subprocess
import sys
import tempfile


def record(name=b"Gate", text=(b"End the run.",), after=b"", ill=b"A. Painter", rarity=b"C",
           separator=b"--", end=b"\r\n"):
    """One card: name, type, text block, after-text, illustrator, rarity,
    separator, each line ended by `end`."""
    lines = [name, b"Ice", *text]
    if len(text) < 5:
        lines.append(b"")
    lines += [after, ill, rarity, separator]
    return b"".join(line + end for line in lines)


def sj(text):
    return text.encode("cp932")


FIVE = (b"t1", b"t2", b"t3", b"t4", b"t5")
STOPS = "; a search stops here and loses every card after it"

# (name, arguments, list.txt, expected lines, exit status)
CASES = [
    ("clean", [], record(b"One") + record(b"Two"),
     ["list.txt: 2 cards, 0 errors, 0 warnings"], 0),
    ("three hyphens", [], record(b"One") + record(b"Two", separator=b"---") + record(b"Three"),
     ['list.txt:16: error: expected the separator line "--" after the rarity of "Two" (record from line 9), '
      'found "---"; likely cause: a separator of 3 hyphens' + STOPS,
      "list.txt: 1 card, 1 error, 0 warnings (a search stops at line 16)"], 1),
    ("trailing blank", [], record(b"One", separator=b"-- ") + record(b"Two"),
     ['list.txt:8: error: expected the separator line "--" after the rarity of "One" (record from line 1), '
      'found "-- "; likely cause: blanks beside the two hyphens' + STOPS,
      "list.txt: 0 cards, 1 error, 0 warnings (a search stops at line 8)"], 1),
    ("sixth text line", [], record(b"One", text=FIVE + (b"t6",)) + record(b"Two"),
     ['list.txt:11: error: expected the separator line "--" after the rarity of "One" (record from line 1), '
      'found "C"; likely cause: a sixth text line is read as the after-text line and pushes the fields down' + STOPS,
      "list.txt: 0 cards, 1 error, 0 warnings (a search stops at line 11)"], 1),
    ("empty line after five text lines", [],
     b"One\r\nIce\r\nt1\r\nt2\r\nt3\r\nt4\r\nt5\r\n\r\nAfter\r\nP\r\nC\r\n--\r\n" + record(b"Two"),
     ['list.txt:11: error: expected the separator line "--" after the rarity of "One" (record from line 1), '
      'found "C"; likely cause: an empty line after a five-line text block is read as the after-text line '
      'and pushes the fields down' + STOPS,
      "list.txt: 0 cards, 1 error, 0 warnings (a search stops at line 11)"], 1),
    ("line split at 255 bytes", [], record(b"One", after=b"x" * 300) + record(b"Two"),
     ["list.txt:5: warning: the line has 300 bytes, more than 254, and is read as 2 lines",
      'list.txt:7: error: expected the separator line "--" after the rarity of "One" (record from line 1), '
      'found "C"; likely cause: line 5 is longer than 254 bytes and was read as more than one line, '
      'which pushed the fields down' + STOPS,
      "list.txt: 0 cards, 1 error, 1 warning (a search stops at line 7)"], 1),
    ("CR CR LF", [], record(b"One", end=b"\r\r\n") + record(b"Two", end=b"\r\r\n"),
     ["list.txt:1: warning: the line ends in CR CR LF, so a CR stays at the end of the line "
      "(later lines like it are not reported)",
      'list.txt:11: error: expected the separator line "--" after the rarity of "One\\x0D" (record from line 1), '
      'found "End the run.\\x0D"; likely cause: CR CR LF line ends leave a CR at the end of every line' + STOPS,
      "list.txt: 0 cards, 1 error, 1 warning (a search stops at line 11)"], 1),
    ("errors after the first", [],
     record(b"One", separator=b"---") + record(b"Two") + record(b"Three", separator=b"- -") + record(b"Four"),
     ['list.txt:8: error: expected the separator line "--" after the rarity of "One" (record from line 1), '
      'found "---"; likely cause: a separator of 3 hyphens' + STOPS,
      'list.txt:24: error: expected the separator line "--" after the rarity of "Three" (record from line 17), '
      'found "- -"',
      "list.txt: 0 cards, 2 errors, 0 warnings (a search stops at line 8)"], 1),
    ("last record without separator", [], record(b"One") + record(b"Two")[:-4],
     ['list.txt:9: warning: the file ends before the separator line "--" of "Two" (record from line 9); '
      'a search drops this record',
      "list.txt: 1 card, 0 errors, 1 warning"], 0),
    ("empty lines after the last record", [], record(b"One") + b"\r\n\r\n",
     ['list.txt:9: warning: the file ends before the separator line "--" of "" (record from line 9); '
      'a search drops this record',
      "list.txt: 1 card, 0 errors, 1 warning"], 0),
    ("illustrator cut", [], record(b"One", ill=b"p" * 100),
     ['list.txt:6: warning: the illustrator is cut to 79 bytes; lost: "' + "p" * 21 + '"',
      "list.txt: 1 card, 0 errors, 1 warning"], 0),
    ("rarity cut", [], record(b"One", rarity=b"Rare and shiny card"),
     ['list.txt:7: warning: the rarity is cut to 15 bytes; lost: "card"',
      "list.txt: 1 card, 0 errors, 1 warning"], 0),
    ("cut inside a double-byte character", [], record(b"One", ill=b"p" * 78 + sj("画家")),
     ['list.txt:6: warning: the illustrator is cut to 79 bytes, inside a double-byte character; lost: "\\xE6家"',
      "list.txt: 1 card, 0 errors, 1 warning"], 0),
    ("long line", [], record(b"One", text=(b"y" * 300,)),
     ["list.txt:3: warning: the line has 300 bytes, more than 254, and is read as 2 lines",
      "list.txt: 1 card, 0 errors, 1 warning"], 0),
    ("NUL byte", [], record(b"One", after=b"ab\0cd"),
     ["list.txt:5: warning: a NUL byte hides the 2 bytes after it on this line",
      "list.txt: 1 card, 0 errors, 1 warning"], 0),
    ("lone CR", [], record(b"One", after=b"ab\rcd"),
     ["list.txt:5: warning: CR bytes that stand before no LF are dropped: 1",
      "list.txt: 1 card, 0 errors, 1 warning"], 0),
    ("bytes after Ctrl-Z", [], record(b"One") + b"\x1a" + record(b"Two"),
     ["list.txt:9: warning: 47 bytes after the end mark Ctrl-Z are never read",
      "list.txt: 1 card, 0 errors, 1 warning"], 0),
    ("Ctrl-Z end mark alone", [], record(b"One") + b"\x1a",
     ["list.txt: 1 card, 0 errors, 0 warnings"], 0),
    ("not CP932", [], record(b"One", after=b"ab\x82 cd\xfd"),
     ['list.txt:5: warning: bytes that are not valid CP932: "ab\\x82 cd\\xFD"',
      "list.txt: 1 card, 0 errors, 1 warning"], 0),
    ("UTF-8", [], record("ゲート".encode("utf-8")) + record("アイス".encode("utf-8")),
     ["list.txt:1: warning: the file looks like UTF-8, not CP932 (later lines like it are not reported); "
      "convert it: iconv -f UTF-8 -t CP932 list.txt > converted.txt",
      "list.txt: 2 cards, 0 errors, 1 warning"], 0),
    ("empty name", [], record(b"One") + record(b""),
     ["list.txt:9: warning: the name is empty, so no search finds this card",
      "list.txt: 2 cards, 0 errors, 1 warning"], 0),
    ("Shift-JIS and escapes shown", [], record(sj("門") + b"\\\t", separator=b"--\x01"),
     ['list.txt:8: error: expected the separator line "--" after the rarity of "' + "門" + '\\\\\\x09" '
      '(record from line 1), found "--\\x01"' + STOPS,
      "list.txt: 0 cards, 1 error, 0 warnings (a search stops at line 8)"], 1),
    ("notes need --verbose", [], b"One\n#c\nIce\n\n\nP\nC\n--\nOne\nIce\n\n\nP\nC\n--\n",
     ["list.txt: 2 cards, 0 errors, 0 warnings"], 0),
    ("notes", ["--verbose"], b"One\n#c\nIce\n\n\nP\nC\n--\nOne\nIce\n\n\nP\nC\n--\n",
     ["list.txt:1: note: line ends are LF alone, not CR LF; they read the same",
      "list.txt:2: note: comment line inside the record from line 1, skipped",
      'list.txt:9: note: the same name as the card from line 1: "One"',
      "list.txt: 2 cards, 0 errors, 0 warnings"], 0),
    ("strict", ["--strict"], record(b"One", rarity=b"Rare and shiny card"),
     ['list.txt:7: warning: the rarity is cut to 15 bytes; lost: "card"',
      "list.txt: 1 card, 0 errors, 1 warning"], 1),
]

HELP_START = "Usage: qfind-check [OPTION]... [FILE]..."

# (name, arguments, files, expected lines or a first line, exit status)
OPTION_CASES = [
    ("default lists", [], {"corp.txt": record(b"One"), "runner.txt": record(b"Two", separator=b"---")},
     ["corp.txt: 1 card, 0 errors, 0 warnings",
      'runner.txt:8: error: expected the separator line "--" after the rarity of "Two" (record from line 1), '
      'found "---"; likely cause: a separator of 3 hyphens' + STOPS,
      "runner.txt: 0 cards, 1 error, 0 warnings (a search stops at line 8)"], 1),
    ("missing file", ["absent.txt", "list.txt"], {"list.txt": record(b"One")},
     ["absent.txt: error: cannot open the file", "list.txt: 1 card, 0 errors, 0 warnings"], 2),
    ("a directory", ["dir"], {"dir/": b""},
     ["dir: error: reading failed; the rest of the file is not checked",
      "dir: 0 cards, 1 error, 0 warnings (not read to the end)"], 2),
    ("unknown option", ["--fast"], {}, ["qfind-check: unknown option --fast",
                                        "Try 'qfind-check --help' for more information."], 2),
    ("file named like an option", ["--", "-x"], {"-x": record(b"One")},
     ["-x: 1 card, 0 errors, 0 warnings"], 0),
    ("version", ["--version"], {}, ["qfind-check (qfind) 0.1"], 0),
    ("help", ["--help"], {}, HELP_START, 0),
]


def run(program, arguments, files):
    with tempfile.TemporaryDirectory() as scratch:
        for name, data in files.items():
            path = os.path.join(scratch, name)
            if name.endswith("/"):
                os.mkdir(path)
            else:
                with open(path, "wb") as f:
                    f.write(data)
        done = subprocess.run([program, *arguments], cwd=scratch, capture_output=True, timeout=20,
                              env=dict(os.environ, LC_ALL="C"))
    return done.stdout.decode("cp932", "replace").split("\n")[:-1], done.returncode, done.stderr


def main():
    program = os.path.abspath(sys.argv[1])
    failures = 0
    table = [(name, args + ["list.txt"], {"list.txt": data}, want, status)
             for name, args, data, want, status in CASES] + OPTION_CASES
    for name, arguments, files, want, want_status in table:
        got, status, errors = run(program, arguments, files)
        if isinstance(want, str):
            matched = got[:1] == [want]
        else:
            matched = got == want
        if not matched or status != want_status or errors:
            failures += 1
            print(f"FAIL {name}: status {status}, expected {want_status}")
            print("  got:      " + "\n            ".join(got))
            print("  expected: " + ("\n            ".join(want) if not isinstance(want, str) else want))
            if errors:
                print("  standard error: " + errors.decode(errors="replace"))
    print(f"{len(table) - failures} of {len(table)} cases passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
