#!/usr/bin/env python3
"""qfind-check agrees with the search on generated lists and mangled ones.

    python3 tests/check/agreement_test.py QFIND_CHECK QFIND GEN_CARDS

Every record of a list from bench/gen_cards.py --every 1 holds the marker
in its name, so `qfind C P <marker>` shows every record it reads. For the
list and for variants with one mistake each (a separator changed, a line
made longer than 254 bytes, a Ctrl-Z put in, the list cut inside a record,
CR CR LF line ends from some line on), the search must show exactly as
many cards as the checker counts, and end with its search failure message
exactly when the checker says that a search stops.
"""

import os
import random
import re
import subprocess
import sys
import tempfile

import list_model

MARKER = "Quelvaris"
NAME_LABEL = "カード名：".encode("cp932")
SEARCH_FAILED = "検索中にエラーが発生".encode("cp932")
SUMMARY = re.compile(rb"^corp\.txt: (\d+) cards?, (\d+) errors?, (\d+) warnings?( \(a search stops at line \d+\))?")


def variants(data, rng):
    lines = data.split(b"\n")
    recs = list_model.records(data)

    def with_line(index, new):
        changed = list(lines)
        changed[index] = new
        return b"\n".join(changed)

    rec = rng.choice(recs)
    yield "as generated", data
    yield "separator changed", with_line(rec["separator"], rng.choice([b"---\r", b"-- \r", b"-\r", b"\r"]))
    field = rng.choice(["type", "after", "illustrator", "rarity"] + (["text"] if rec["text"] else []))
    index = rng.choice(rec["text"]) if field == "text" else rec[field]
    yield "line of %s lengthened" % field, with_line(index, lines[index][:-1] + b"x" * rng.randint(255, 600) + b"\r")
    at = rng.choice(range(len(lines) - 1))
    yield "Ctrl-Z at line %d" % (at + 1), with_line(at, b"\x1a" + lines[at])
    yield "cut inside a record", b"\n".join(lines[:rng.choice(range(rec["name"], rec["separator"]))]) + b"\n"
    yield "CR CR LF from a record on", b"\n".join(lines[:rec["name"]] + [l.replace(b"\r", b"\r\r") for l in lines[rec["name"]:]])


def main():
    checker, qfind, gen_cards = (os.path.abspath(p) for p in sys.argv[1:4])
    failures = runs = 0
    env = dict(os.environ, LC_ALL="C")
    with tempfile.TemporaryDirectory() as scratch:
        for seed in range(1, 7):
            data = list_model.generate(gen_cards, "48K", seed, os.path.join(scratch, "generated.txt"))
            rng = random.Random(seed)
            for name, variant in variants(data, rng):
                runs += 1
                with open(os.path.join(scratch, "corp.txt"), "wb") as f:
                    f.write(variant)
                with open(os.path.join(scratch, "out"), "wb") as out:
                    subprocess.run([qfind, "C", "P", MARKER], cwd=scratch, stdout=out, env=env, timeout=60)
                with open(os.path.join(scratch, "out"), "rb") as f:
                    shown = f.read().split(b"\n")
                cards = sum(1 for line in shown if line.startswith(NAME_LABEL))
                failed = SEARCH_FAILED in [line.rstrip(b"\r") for line in shown[-3:]]
                done = subprocess.run([checker, "corp.txt"], cwd=scratch, capture_output=True, env=env, timeout=60)
                summary = SUMMARY.match(done.stdout.split(b"\n")[-2])
                counted, stops = int(summary.group(1)), summary.group(4) is not None
                if counted != cards or stops != failed or (done.returncode == 1) != failed:
                    failures += 1
                    print(f"FAIL seed {seed}, {name}: search showed {cards} cards"
                          f"{' and failed' if failed else ''}; checker: {summary.group(0).decode()}")
    print(f"{runs - failures} of {runs} lists agree")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
