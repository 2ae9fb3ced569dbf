#!/usr/bin/env python3
"""One mistake planted at a random place of a list of 10,000 generated
cards is reported once, at its line, and nothing else is.

    python3 tests/check/planted_test.py QFIND_CHECK GEN_CARDS [SEED]

The seed (printed) picks the record of each mistake; give it to repeat a run.
"""

import os
import random
import subprocess
import sys
import tempfile

import list_model

CARDS = 10000


def plants(lines, recs, rng):
    """(what, lines with the mistake, line number told, start of the message,
    cards a search reads, exit status)"""
    def pick(test=lambda r: True):
        return rng.choice([r for r in recs[:-1] if test(r)])

    def changed(index, new):
        copy = list(lines)
        copy[index] = new
        return copy

    def body(index):
        return lines[index][:-1]

    r = pick()
    yield ("separator of three hyphens", changed(r["separator"], b"---\r"), r["separator"],
           "error: the separator line has 3 hyphens", recs.index(r), 1)
    r = pick()
    yield ("illustrator cut", changed(r["illustrator"], b"i" * 100 + b"\r"), r["illustrator"],
           "warning: the illustrator is cut to 79 bytes", CARDS, 0)
    r = pick()
    yield ("rarity cut", changed(r["rarity"], b"r" * 20 + b"\r"), r["rarity"],
           "warning: the rarity is cut to 15 bytes", CARDS, 0)
    r = pick()
    yield ("NUL byte", changed(r["type"], body(r["type"]) + b"\0x\r"), r["type"],
           "warning: a NUL byte hides", CARDS, 0)
    r = pick()
    yield ("lone CR", changed(r["name"], b"\r" + body(r["name"]) + b"\r"), r["name"],
           "warning: CR bytes that stand before no LF", CARDS, 0)
    r = pick()
    yield ("byte outside CP932", changed(r["after"], body(r["after"]) + b"\xfd\r"), r["after"],
           "warning: bytes that are not valid Shift-JIS", CARDS, 0)
    r = pick(lambda r: len(r["text"]) <= 3)
    yield ("long line", changed(r["type"], body(r["type"]) + b"y" * 300 + b"\r"), r["type"],
           "warning: the line has", CARDS, 0)
    r = pick()
    yield ("Ctrl-Z before a record", changed(r["name"], b"\x1a" + lines[r["name"]]), r["name"],
           "warning: ", recs.index(r), 0)
    last = recs[-1]
    yield ("last separator missing", lines[:last["separator"]] + [b""], last["name"],
           "warning: the file ends before this card's separator line", CARDS - 1, 0)


def main():
    checker, gen_cards = (os.path.abspath(p) for p in sys.argv[1:3])
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else random.SystemRandom().randrange(1 << 30)
    print(f"seed {seed}")
    rng = random.Random(seed)
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        data = list_model.generate(gen_cards, "3600K", seed % 1000, os.path.join(scratch, "generated.txt"))
        data = list_model.cut_to(data, CARDS)
        recs = list_model.records(data)
        lines = data.split(b"\n")
        cases = [("as generated", lines, None, None, CARDS, 0)] + list(plants(lines, recs, rng))
        for what, planted, index, message, cards, status in cases:
            with open(os.path.join(scratch, "corp.txt"), "wb") as f:
                f.write(b"\n".join(planted))
            done = subprocess.run([checker, "corp.txt"], cwd=scratch, capture_output=True, timeout=60)
            told = done.stdout.decode("cp932", "replace").split("\n")[:-1]
            # Notes under a diagnostic belong to it.
            diagnostics = [line for line in told[:-1] if ": note: " not in line]
            summary = told[-1]
            want = [] if index is None else [f"corp.txt:{index + 1}:"]
            good = (len(diagnostics) == len(want)
                    and all(d.startswith(w) and message in d for d, w in zip(diagnostics, want))
                    and summary.startswith(f"corp.txt: {cards} cards, ")
                    and done.returncode == status)
            if not good:
                failures += 1
                print(f"FAIL {what}: expected {want} with {cards} cards and status {status}, "
                      f"got status {done.returncode}:")
                print("    " + "\n    ".join(told[:5]))
    print(f"{len(cases) - failures} of {len(cases)} planted lists told right")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
