#!/usr/bin/env python3
"""Write a large made-up card list for timing qfind.

The list is in the card list format qfind reads: Shift-JIS (cp932), CR LF
line ends, comment lines here and there (before records and inside them),
records of name, type, 0 to 5 text lines (an empty line after fewer than
five), after-text, illustrator, rarity and the separator "--".  Names are
Japanese or ASCII, 5 to 40 bytes; text lines are 20 to 120 bytes.

Every K-th record (--every K) gets a name that holds the marker word, so a
partial search for the marker hits exactly one record in K.  With K = 1
every record is a hit.  The same seed gives the same bytes.

    python3 bench/gen_cards.py --size 256M --every 100 --seed 1 out.txt

The script checks what it wrote and prints one line of JSON: records,
bytes and how many names each search word of the benchmark matches, counted
the way qfind matches (ASCII capitals folded, bytes not decoded), so that
the benchmark can check qfind's hit counts.
"""

import argparse
import json
import random
import sys

# The word planted in every K-th name, and a word that is in no name.
MARKER = "Quelvaris"
ABSENT = "Nightglass"

JA_WORDS = [
    "ゲート", "アイス", "ランナー", "コーポ", "データ", "サーバー", "ウォール",
    "センチネル", "バリア", "コード", "ネット", "影", "黒", "白", "赤い", "青い",
    "静かな", "第七", "深層", "監視", "迷路", "追跡", "侵入", "鍵", "門", "塔",
    "記録", "電脳", "幻影", "鋼鉄", "霧", "雷", "夜明け", "星", "月", "都市",
    "市場", "契約", "研究所", "義体", "回路", "信号", "残響", "断片", "ｶｰﾄﾞ",
    "ﾃﾞｰﾀ", "ﾌﾟﾛｸﾞﾗﾑ", "１号", "Ｘ線", "ＡＩ", "・", "ー", "の", "と",
]
EN_WORDS = [
    "Gate", "Wall", "Ice", "Runner", "Data", "Server", "Code", "Black",
    "White", "Silent", "Deep", "Seventh", "Watch", "Maze", "Trace", "Key",
    "Tower", "Record", "Ghost", "Steel", "Fog", "Thunder", "Dawn", "Star",
    "Moon", "City", "Market", "Contract", "Lab", "Circuit", "Signal", "Echo",
    "Shard", "Cobalt", "Amber", "Crimson", "Hollow", "Prime", "Omega",
    "Vector", "Cipher", "Relay", "Beacon", "Warden", "Archive", "Pulse",
]
TYPES = [
    "アイス：バリア", "アイス：コードゲート", "アイス：センチネル", "アイス：追跡",
    "アセット", "アップグレード", "オペレーション", "アジェンダ", "イベント",
    "プログラム：アイスブレイカー", "プログラム", "ハードウェア", "リソース",
    "Ice: Barrier", "Asset", "Operation", "Event", "Program", "Hardware",
]
TEXT_WORDS = [
    "強度", "このアイスを", "ランナーは", "コーポは", "資金", "を支払う。",
    "クリック", "侵入の間、", "サーバーに", "カードを1枚引く。", "◆", "この侵入を終わらせる。",
    "追跡マーカーを", "1つ置く。", "ダメージ", "を受ける。", "ターンの開始時に、",
    "破壊する。", "捨て札にする。", "山札から", "手札に加える。", "、", "。",
    "Strength", "the Runner", "may pay", "credits", "to break", "subroutine",
    "End the run.", "Draw 1 card.", "Gain 2", "when", "this", "is rezzed,",
    "ｸﾚｼﾞｯﾄ", "ｱｸｾｽ", "１", "２", "３", "Ｘ",
]
ILLUSTRATORS = [
    "山田 架空", "佐藤 仮名", "鈴木 虚構", "Example Studio", "K. Imaginary",
    "A. Painter", "B. Painter", "高橋 想像", "Studio Nowhere", "",
]
RARITIES = ["C", "U", "R", "SR", "P", "コモン", "レア", ""]
COMMENTS = [
    "# ---- アイス ----", "# ---- アセット ----", "# 改訂版", "#", "# TODO 確認",
    "# ---- プログラム ----", "#" + "-" * 40,
]


def enc(text):
    return text.encode("cp932")


def phrase(rnd, words, low, high, sep):
    """Words joined until the Shift-JIS form is low to high bytes long."""
    target = rnd.randint(low, high)
    out = b""
    while True:
        word = enc(rnd.choice(words))
        joined = out + (sep if out else b"") + word
        if len(joined) > high:
            break
        out = joined
        if len(out) >= target:
            break
    while len(out) < low:
        out += enc("ー") if len(out) + 2 <= high else b"."
    return out


def make_pools(rnd):
    """Ready Shift-JIS lines to draw records from, so that a 256 MB list
    takes seconds. Large enough that the names vary like a real list."""
    names = []
    for _ in range(6000):
        if rnd.random() < 0.5:
            names.append(phrase(rnd, JA_WORDS, 5, 40, b""))
        else:
            names.append(phrase(rnd, EN_WORDS, 5, 40, b" "))
    marked = []
    mark = enc(MARKER)
    for _ in range(500):
        words = JA_WORDS if rnd.random() < 0.5 else EN_WORDS
        sep = b"" if words is JA_WORDS else b" "
        before = phrase(rnd, words, 1, 14, sep) if rnd.random() < 0.6 else b""
        after = phrase(rnd, words, 1, 14, sep) if rnd.random() < 0.6 else b""
        name = before + (sep if before else b"") + mark + (sep if after else b"") + after
        marked.append(name)
    texts = [phrase(rnd, TEXT_WORDS, 20, 120, b"") for _ in range(8000)]
    afters = [enc("「") + phrase(rnd, TEXT_WORDS, 16, 116, b"") + enc("」") for _ in range(2000)]
    afters += [b""] * 500
    return {
        "names": names,
        "marked": marked,
        "types": [enc(t) for t in TYPES],
        "texts": texts,
        "afters": afters,
        "illustrators": [enc(i) for i in ILLUSTRATORS],
        "rarities": [enc(r) for r in RARITIES],
        "comments": [enc(c) for c in COMMENTS],
    }


def check_pools(pools):
    """Every line a record can draw must keep to the card list format."""
    for kind, lines in pools.items():
        for line in lines:
            bad = len(line) > 254 or any(b in line for b in (b"\r", b"\n", b"\x1a", b"\0"))
            if kind != "comments" and line.startswith(b"#"):
                bad = True
            if kind in ("names", "marked") and not 5 <= len(line) <= 40:
                bad = True
            if kind == "texts" and not 20 <= len(line) <= 120:
                bad = True
            if bad:
                sys.exit(f"gen_cards: a {kind} line breaks the card list format: {line!r}")


def parse_size(text):
    units = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    if text[-1].upper() in units:
        return int(float(text[:-1]) * units[text[-1].upper()])
    return int(text)


def generate(size, every, seed):
    rnd = random.Random(seed)
    pools = make_pools(rnd)
    names, marked, texts = pools["names"], pools["marked"], pools["texts"]
    types, afters = pools["types"], pools["afters"]
    illustrators, rarities, comments = pools["illustrators"], pools["rarities"], pools["comments"]
    choice, rand = rnd.choice, rnd.random

    chunks = [enc("# 架空のカードリスト（ベンチマーク用、bench/gen_cards.py が生成）"), b""]
    total = len(chunks[0]) + 2
    count = 0
    record_names = []
    while total < size:
        count += 1
        lines = []
        if rand() < 0.05:
            lines.append(choice(comments))
        name = choice(marked) if count % every == 0 else choice(names)
        record_names.append(name)
        lines.append(name)
        lines.append(choice(types))
        k = int(rand() * 6)
        for i in range(k):
            lines.append(choice(texts))
            if rand() < 0.02:
                lines.append(choice(comments))
        if k < 5:
            lines.append(b"")
        lines.append(choice(afters))
        lines.append(choice(illustrators))
        lines.append(choice(rarities))
        lines.append(b"--")
        block = b"\r\n".join(lines) + b"\r\n"
        chunks.append(block)
        total += len(block)
    data = chunks[0] + b"\r\n" + b"".join(chunks[2:])
    return data, record_names


def hits(record_names, word):
    key = enc(word).lower()
    # bytes.lower folds exactly A-Z, byte by byte, as qfind does.
    return sum(1 for name in record_names if key in name.lower())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size", default="1M", help="bytes to write at least (K, M, G suffixes)")
    parser.add_argument("--every", type=int, default=100, help="a marked name every K records")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("out")
    args = parser.parse_args()

    data, record_names = generate(parse_size(args.size), args.every, args.seed)
    found = {w: hits(record_names, w) for w in (MARKER, ABSENT)}
    expected_marked = len(record_names) // args.every
    if found[ABSENT] != 0 or found[MARKER] != expected_marked:
        sys.exit(f"gen_cards: unexpected hit counts {found}, wanted {expected_marked} marked")
    check_pools(make_pools(random.Random(args.seed)))
    with open(args.out, "wb") as out:
        out.write(data)
    print(json.dumps({"records": len(record_names), "bytes": len(data), "every": args.every,
                      "seed": args.seed, "hits": found, "marker": MARKER, "absent": ABSENT}))


if __name__ == "__main__":
    main()
