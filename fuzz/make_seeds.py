#!/usr/bin/env python3
"""Write the seed inputs of the fuzz targets into fuzz/corpus/<target>/.

Seeds are named seed-*; reproducers of findings are kept beside them as
repro-* and are never written by this script. Run it from anywhere:

    python3 fuzz/make_seeds.py

Input layouts (see the targets for the details):
  read_line, read_card,
  check_list            [pattern length - 1][pattern bytes][data]
                        pattern entry: 0-239 a chunk of entry+1 bytes,
                        0xF0 the rest, 0xFD a typed end, 0xFE fail from
                        here on, 0xFF fail once
  next_token            the line
  compare               [count][first string] 0 [second string]
  run_query             [flags] side 0 method 0 key 0 answers 0 card list
"""

import os

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def crlf(*lines):
    return b"".join(l + b"\r\n" for l in lines)


TWO_CARDS = crlf(
    b"#sample list of one card side", b"Sample Card One", b"Sample Type: Subtype",
    b"First line of the card text.", b"#a comment inside a record",
    b"Second line of the card text.", b"", b"A line shown below the text.",
    b"A. Painter", b"Common", b"--",
    b"Sample Card Two", b"Sample Type", b"Text line 1", b"Text line 2",
    b"Text line 3", b"Text line 4", b"Text line 5", b"", b"B. Painter", b"Rare", b"--")

# Chunk patterns: whole, one byte at a time, 1-3-7, failing, typed ends.
PATTERNS = {
    "whole": bytes([0, 0xF0]),
    "bytes": bytes([0, 0]),
    "mixed": bytes([2, 0, 2, 6]),
    "fail-once": bytes([2, 4, 0xFF, 0xF0]),
    "fail-forever": bytes([1, 9, 0xFE]),
    "pause": bytes([1, 5, 0xFD]),
}

LINE_DATA = {
    "empty": b"",
    "no-line-end": b"xyz",
    "line-ends": b"one\r\ntwo\nthree\r\n",
    "empty-lines": b"\n\r\n",
    "comments": b"#\n# note\r\n #kept\n",
    "cr-rules": b"a\rb\nab\r\r\n\r",
    "ctrl-z": b"ab\x1acd\n\x1a\r\x1aafter\n",
    "zero-bytes": b"ab\0cd\nef\n\0x\n",
    "long-lines": b"a" * 254 + b"\r\n" + b"b" * 255 + b"\r\n" + b"c" * 300 + b"\n"
                  + b"d" * 255 + b"#" + b"e" * 44 + b"\n" + b"#" + b"f" * 299 + b"\n",
    "shift-jis": "カード\r\n＃全角\r\n".encode("cp932"),
}


def record(name, type_, texts, after, ill, rar, sep=b"--"):
    lines = [name, type_] + texts
    if len(texts) < 5:
        lines.append(b"")
    return crlf(*(lines + [after, ill, rar, sep]))


CARD_DATA = {
    "two-cards-comments": TWO_CARDS,
    "no-text": record(b"N", b"T", [], b"A", b"I", b"R"),
    "five-text": record(b"N", b"T", [b"t1", b"t2", b"t3", b"t4", b"t5"], b"A", b"I", b"R"),
    "six-text": crlf(b"N", b"T", b"t1", b"t2", b"t3", b"t4", b"t5", b"t6", b"A", b"I", b"R", b"--"),
    "bad-separators": record(b"N", b"T", [], b"A", b"I", b"R", b"---") + record(b"N", b"T", [], b"A", b"I", b"R", b"-- "),
    "cut-fields": record(b"N", b"T", [], b"A", b"i" * 100, b"r" * 20),
    "long-name": record(b"n" * 300, b"T", [], b"A", b"I", b"R"),
    "last-no-line-end": b"N\r\nT\r\n\r\nA\r\nI\r\nR\r\n--",
    "ctrl-z-end": b"N\r\nT\r\n\r\nA\r\nI\r\nR\r\n--\x1a",
    "long-then-short": record(b"long name", b"long type", [b"L" * 200] * 5, b"long after", b"I" * 120, b"R" * 30)
                       + record(b"n", b"t", [b"x"], b"a", b"i", b"r") + crlf(b"N2", b"T2", b"only", b"#", b""),
    "empties-after": record(b"N", b"T", [], b"A", b"I", b"R") + b"\r\n" * 7,
    "zero-in-fields": record(b"N\0hidden", b"\0T", [b"t\0u"], b"A", b"I", b"R"),
}


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


def main():
    for dname, data in LINE_DATA.items():
        for pname, pattern in PATTERNS.items():
            if pname in ("whole", "mixed") or dname in ("long-lines", "cr-rules", "ctrl-z"):
                write("read_line", dname + "." + pname, pattern + data)

    samples = {}
    for side in ("corp", "runner"):
        with open(os.path.join(ROOT, "samples", side + ".txt"), "rb") as f:
            samples[side] = f.read()
    for dname, data in list(CARD_DATA.items()) + [("sample-corp", samples["corp"])]:
        for pname, pattern in PATTERNS.items():
            if pname in ("whole", "bytes", "mixed") or dname in ("two-cards-comments",):
                write("read_card", dname + "." + pname, pattern + data)

    # The checker's target takes the read_card layout; its seeds add the
    # mistakes only the checker tells apart.
    check_data = dict(CARD_DATA)
    check_data.update({
        "cr-cr-lf": CARD_DATA["two-cards-comments"].replace(b"\r\n", b"\r\r\n"),
        "lone-cr-nul": record(b"N\rx", b"T", [b"a\0b"], b"A", b"I", b"R"),
        "after-ctrl-z": record(b"N", b"T", [], b"A", b"I", b"R") + b"\x1a" + TWO_CARDS,
        "not-cp932": record("ゲート".encode("utf-8"), b"T\x82", [b"\xfd"], b"A", b"I" * 78 + b"\x82\xa0", b"R"),
        "resync": record(b"N", b"T", [], b"A", b"I", b"R", b"---") + TWO_CARDS + record(b"M", b"T", [], b"A", b"I", b"R", b"-"),
        "lf-only-comments": TWO_CARDS.replace(b"\r\n", b"\n") + b"N\n#c\nT\n\n\nI\nR\n--\n",
    })
    for dname, data in check_data.items():
        for pname, pattern in PATTERNS.items():
            if pname in ("whole", "mixed") or dname in ("two-cards-comments", "resync"):
                write("check_list", dname + "." + pname, pattern + data)

    lines = {
        "plain": b"C A abc", "blanks": b"  c   p   abc  ", "tabs": b"C\tF\tabc",
        "quoted": b'C P "abc def"', "extra": b"C A abc def", "comma": b"C A abc,def",
        "quoted-comma": b'C A "abc,def"', "commas": b"C,A,abc", "lead-comma": b"C A ,abc",
        "quote-join": b'"C" A abc', "quote-across": b'C P "abc def" xyz',
        "quote-inside": b'C P a"b c"d', "unclosed": b'C P "abc def', "empty-quotes": b'C "" A abc',
        "full-width-blank": "C A\u3000abc".encode("cp932"), "empty": b"", "one": b"C", "two": b"C A",
        "long": b"R p " + b"x" * 251,
    }
    for name, line in lines.items():
        write("next_token", name, line)

    pairs = {
        "quit": (4, b"QUIT", b"qUiT"), "abd": (3, b"abc", b"ABD"), "sign": (1, b"_", b"A"),
        "shorter": (3, b"ab", b"abc"), "hello": (4, b"Hello", b"HELP"), "zero-count": (0, b"x", b"y"),
        "blue-gate": (9, b"Blue Gate", b"gate"), "banana": (6, b"Banana", b"a"),
        "full-width": (2, "Ａ".encode("cp932"), "ａ".encode("cp932")),
        "kana-fold": (6, "カード".encode("cp932"), "ニード".encode("cp932")),
        "straddle": (8, "ランナー".encode("cp932"), "宴".encode("cp932")),
        "trail-j": (1, "カード".encode("cp932"), b"J"), "empty-key": (5, b"name", b""),
        "high-bytes": (255, b"\xff\xfe\x80", b"\xff\xfe\x81"),
    }
    for name, (count, a, b) in pairs.items():
        write("compare", name, bytes([count]) + a + b"\0" + b)

    def query(flags, side, method, key, answers=b"", card_list=b""):
        return bytes([flags]) + side + b"\0" + method + b"\0" + key + b"\0" + answers + b"\0" + card_list

    queries = {
        "two-cards-part": query(0, b"C", b"p", b"card", card_list=TWO_CARDS),
        "two-cards-exact": query(0, b"c", b"A", b"sample card two", card_list=TWO_CARDS),
        "two-cards-prefix": query(0, b"corp", b"F", b"SAMPLE", card_list=TWO_CARDS),
        "runner-sample": query(0x08, b"R", b"P", "ー".encode("cp932"), card_list=samples["runner"]),
        "corp-sample": query(0, b"C", b"p", b"a", card_list=samples["corp"]),
        "open-failed": query(0x08, b"C", b"A", b"x", card_list=TWO_CARDS),
        "directory": query(0x10, b"C", b"A", b"x"),
        "malformed": query(0, b"C", b"P", b"N", card_list=CARD_DATA["six-text"] + TWO_CARDS),
        "format": query(0, b"", b"A", b"x", card_list=TWO_CARDS),
        "absent": query(0x04, b"C", b"A", b"", card_list=TWO_CARDS),
        "bad-side": query(0, b"X", b"Q", b"x", card_list=TWO_CARDS),
        "bad-method": query(0, b"C", b"Q", b"x", card_list=TWO_CARDS),
        "pager-go-on": query(0x20, b"C", b"P", b"sample", b"\r\n", TWO_CARDS),
        "pager-stop": query(0x20, b"C", b"P", b"sample", b"q\r\n", TWO_CARDS),
        "pager-answers": query(0x20, b"C", b"P", b"a", b"next\n\x1a\nQuit\n\r\rq\n", samples["corp"]),
        "pager-from-file": query(0x60, b"C", b"P", b"sample", b"\r\rq\n", TWO_CARDS),
        "pager-from-pipe": query(0xE0, b"C", b"P", b"a", b"\rq\nnext\n", samples["corp"]),
        "ctrl-z-then-more": query(0, b"C", b"A", b"n",
                                  card_list=b"N\r\nT\r\n\r\nA\r\nI\r\nR\r\n--\x1a" + record(b"N", b"T", [], b"A", b"I", b"R")),
        "percent": query(0, b"C", b"A", b"%s%n", card_list=record(b"%s%n", b"%d", [b"%x"], b"%%", b"%s", b"%p")),
    }
    for name, data in queries.items():
        write("run_query", name, data)

    # terminals: 0x40 standard output, 0x80 standard input
    def program(typed, card_list, pattern=PATTERNS["whole"], terminals=0):
        part = pattern + typed
        return bytes([len(part) & 0xFF, len(part) >> 8 | terminals]) + part + card_list

    sessions = {
        "commands": program(b"# comment\r\nC P card\r\nR a \"Sample Card One\"\r\nX A a\r\nC Q a\r\n\r\n"
                            b"c,p,a\r\n quit\r\nQuit\r\nC A never\r\n", TWO_CARDS),
        "no-line-end": program(b"C F sample", TWO_CARDS),
        "ctrl-z": program(b"C P two\r\n\x1aC P one\r\n", TWO_CARDS),
        "ctrl-z-in-line": program(b"C P two\x1aC P one\r\n", TWO_CARDS),
        "read-error": program(b"C P one\r\nC P two\r\n", TWO_CARDS, PATTERNS["fail-once"]),
        "bytewise": program(b"r p a\nC P " + b"x" * 300 + b"\nquit\n", samples["runner"], PATTERNS["bytes"]),
        "malformed": program(b"C P N\nR P N\n", CARD_DATA["six-text"]),
        "pager-typed": program(b"C P a\r\n\r\nquit now\r\nC P sample\r\n\x1a\r\nq\r\nquit\r\n",
                               samples["corp"], PATTERNS["whole"], 0xC0),
        "pager-typed-bytewise": program(b"C P a\nnext\nQ\nC P a\n\n", samples["corp"], PATTERNS["bytes"], 0xC0),
        "pager-from-file": program(b"C P sample\r\nq\r\nC P a\r\n\rq\r\n", TWO_CARDS, PATTERNS["mixed"], 0x40),
        "pager-after-ctrl-z": program(b"C P sample\x1aq\r\n", TWO_CARDS, PATTERNS["whole"], 0x40),
        "prompt-only": program(b"# note\r\nC P sample\r\nX\r\n", TWO_CARDS, PATTERNS["pause"], 0x80),
    }
    for name, data in sessions.items():
        write("program", name, data)


if __name__ == "__main__":
    main()
