"""The lines of a generated card list and the places of each record's lines,
read the plain way, for the tests that plant mistakes in such a list."""

import subprocess
import sys


def generate(gen_cards, size, seed, path):
    """Writes a list from bench/gen_cards.py with the marker in every name."""
    subprocess.run([sys.executable, gen_cards, "--size", size, "--every", "1", "--seed", str(seed), path],
                   check=True, stdout=subprocess.DEVNULL)
    with open(path, "rb") as f:
        return f.read()


def records(data):
    """The records of a well-formed list: for each, a dict from place name
    ("name", "type", "text", "after", "illustrator", "rarity", "separator")
    to the 0-based physical line index ("text" to a list of them)."""
    lines = data.split(b"\n")
    found = []
    current = None
    order = ["name", "type", "text", "after", "illustrator", "rarity", "separator"]
    place = 0
    for index, raw in enumerate(lines):
        line = raw[:-1] if raw.endswith(b"\r") else raw
        if line.startswith(b"#") or (index == len(lines) - 1 and line == b""):
            continue
        if current is None:
            current = {"text": []}
            place = 0
        what = order[place]
        if what == "text":
            if line == b"":
                place += 1
                continue
            current["text"].append(index)
            if len(current["text"]) == 5:
                place += 1
            continue
        current[what] = index
        place += 1
        if what == "separator":
            found.append(current)
            current = None
    return found


def cut_to(data, count):
    """The list cut after its first `count` records."""
    lines = data.split(b"\n")
    last = records(data)[count - 1]["separator"]
    return b"\n".join(lines[:last + 1]) + b"\n"
