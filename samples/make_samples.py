#!/usr/bin/env python3
"""Write the sample card lists corp.txt and runner.txt for qfind.

The cards are kept here as readable UTF-8; the files are written in
Shift-JIS (Python's 'cp932' codec) with CR LF line ends, the form qfind
reads.  Run it from anywhere:

    python3 samples/make_samples.py

The output is the same on every run.  After writing, each file is read
back, parsed the way qfind parses a card list, and compared with the data
below, so a card that breaks the format stops the script.

Record layout, one line each, CR LF ends:
    name, type, text lines (0-5, non-empty; an empty line follows unless
    there are exactly 5), after-text, illustrator, rarity, "--".
Lines whose first byte is '#' are comments and may appear anywhere.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

MAX_LINE = 200        # bytes per line in Shift-JIS
MAX_ILLUS = 79        # bytes of the illustrator line that count
MAX_RARITY = 15       # bytes of the rarity line that count
MAX_TEXT = 5          # text lines per card


def card(name, ctype, text=(), after="", illus="", rarity="", before=()):
    """One card.  Items of `text` that begin with '#' are comment lines
    written in place; `before` holds comment lines put ahead of the card."""
    return {
        "name": name,
        "type": ctype,
        "text": list(text),
        "after": after,
        "illus": illus,
        "rarity": rarity,
        "before": list(before),
    }


CORP_HEAD = [
    "# qfind サンプルカードリスト：コーポレーション側",
    "# 架空のカードゲームのためのデータです。文字コードは Shift-JIS、改行は CR LF。",
    "# このファイルは samples/make_samples.py が生成します。手で直さないでください。",
]

CORP = [
    card("ゲート", "アイス：バリア",
         [],
         "「最初の扉は、いつも一番硬い。」",
         "山田 架空", "C",
         before=["# ---- アイス ----"]),
    card("ゲート・ゼロ", "アイス：バリア",
         ["強度2。",
          "◆この侵入を終わらせる。"],
         "",
         "Example Studio", "C"),
    card("ゲート監視網", "アイス：追跡",
         ["強度4。",
          "◆ランナーに追跡マーカーを1つ置く。",
          "◆この侵入の間、ランナーはプログラムを設置できない。"],
         "「見ている。ずっと見ている。」",
         "K. Imaginary", "U"),
    card("第七ゲート", "アイス：迷路",
         ["強度3。",
          "ランナーがこのアイスに出会ったとき、資金1を支払わない限り、",
          "ランナーは次のアイスに進む代わりに一つ前のアイスに戻る。"],
         "「第六までは観光名所だった。」",
         "佐藤 仮名", "U"),
    card("Cobalt Gate", "アイス：バリア",
         ["強度3。",
          "◆この侵入を終わらせる。"],
         "「コバルトの光が、侵入者の顔を青く染める。」",
         "Example Studio", "C"),
    # 同じ名前の別版：絵とレア度だけが違う。
    card("Cobalt Gate", "アイス：バリア",
         ["強度3。",
          "◆この侵入を終わらせる。"],
         "「コバルトの光が、侵入者の顔を青く染める。」",
         "K. Imaginary", "R",
         before=["# Cobalt Gate の再録版（イラスト違い）。"]),
    card("GATEWARDEN-7", "アイス：番人",
         ["強度5。このアイスは設置するときの費用が資金2少ない。",
          "◆ランナーは資金2を失う。",
          "# 3行目以降は拡張版で追加された文です。",
          "◆ランナーは手札を1枚選んで捨てる。",
          "◆この侵入を終わらせる。",
          "このアイスが突破されたとき、コーポは資金1を得る。"],
         "",
         "山田 架空", "R"),
    card("Sluicegate", "アイス：迷路",
         ["強度1。",
          "◆ランナーは次のアイスを飛ばせない。",
          "◆資金1を得る。"],
         "「水門は一度開けば閉じない。」",
         "Nadia Fictive", "C"),
    card("Rust Door", "アイス：バリア",
         ["強度2。このアイスの強度は、あなたのターン中は1高い。",
          "◆この侵入を終わらせる。"],
         "",
         "Example Studio", "C"),
    card("データ砦 Ver.3", "アイス：バリア",
         ["強度6。",
          "このアイスはサーバーの一番外側にしか設置できない。",
          "◆この侵入を終わらせる。",
          "◆この侵入を終わらせる。"],
         "「Ver.2 の穴は、もう誰も覚えていない。」",
         "佐藤 仮名", "R"),
    card("Mirror式迷宮", "アイス：鏡像",
         ["強度X。Xはランナーが設置しているプログラムの数に等しい。",
          "◆ランナーが最後に使ったアイスブレイカーを、この侵入の間使えなくする。"],
         "",
         "K. Imaginary", "U"),
    card("追跡者ハウンドNo.5", "アイス：追跡",
         ["強度3。",
          "◆追跡5：成功したら、ランナーに追跡マーカーを2つ置く。"],
         "「五番目の猟犬は、鼻ではなく記録で追う。」",
         "Nadia Fictive", "U"),
    card("ゲートウェイ銀行", "アセット",
         ["設置時に、このカードの上に資金6を置く。",
          "あなたのターン開始時に、このカードの上から資金2を取る。",
          "上に資金がなくなったら、このカードを捨てる。"],
         "",
         "佐藤 仮名", "U",
         before=["# ---- アセット ----"]),
    card("Owl Relay", "アセット",
         ["あなたのターン終了時に、山札の一番上を見てもよい。",
          "見たカードは山札の一番上か一番下に置く。"],
         "「夜の鳥は、昼に起きたことを全部知っている。」",
         "Example Studio", "C"),
    card("夜間中継局", "アセット",
         ["ランナーがこのサーバーに侵入するたび、資金1を得る。"],
         "",
         "", "C"),
    card("広報室長 ミナト", "アセット：人物",
         ["アクション1：ランナーの追跡マーカーを1つ取り除く。資金3を得る。",
          "このカードは1ターンに1回しか使えない。"],
         "「悪い知らせは、良い知らせの形で配ります。」",
         "山田 架空", "R"),
    card("偽装サーバー", "アセット",
         ["このカードは表向きにできない。",
          "ランナーがこのカードにアクセスしたとき、ランナーは手札を2枚捨てる。"],
         "",
         "K. Imaginary", "U"),
    card("深層監査", "オペレーション",
         ["このターン、ランナーが侵入を成功させていたときにのみ使える。",
          "ランナーに追跡マーカーを1つ置く。"],
         "「監査は、いつも手遅れの時刻に始まる。」",
         "Nadia Fictive", "C",
         before=["# ---- オペレーション ----"]),
    card("人材の再配置", "オペレーション",
         ["山札からカードを3枚引き、その後手札を2枚山札の一番下に置く。"],
         "",
         "Example Studio", "C"),
    card("第三四半期決算", "オペレーション：取引",
         ["資金7を得る。",
          "次のあなたのターン、あなたはアクションを1回少なく行う。"],
         "「数字は嘘をつかない。嘘をつくのは脚注だ。」",
         "佐藤 仮名", "U"),
    card("新都市計画", "アジェンダ",
         ["得点2。",
          "このアジェンダを得点したとき、アイスを1枚無料で設置してもよい。"],
         "",
         "山田 架空", "U",
         before=["# ---- アジェンダ ----"]),
    card("量子台帳プロジェクト", "アジェンダ：研究",
         ["得点3。",
          "このアジェンダの上に進行マーカーが3つ以上あるなら、ランナーはこれを盗めない。"],
         "「誰も読めない台帳は、誰にも改ざんできない。」",
         "K. Imaginary", "R"),
    card("記憶の私有化", "アジェンダ",
         ["得点1。",
          "ランナーが侵入するたび、そのランナーは資金1を支払う。"],
         "",
         "Nadia Fictive", "C"),
    card("ネオ霞計画", "アジェンダ",
         ["得点2。",
          "あなたのターン開始時に、アイスを1枚選ぶ。そのアイスの強度はターン終了時まで2高い。"],
         "「霞の向こうに、新しい首都がある。」",
         "Example Studio", "U"),
    card("統合警備本部", "アップグレード",
         ["このサーバーのアイスはすべて強度が1高い。",
          "ランナーがこのサーバーへの侵入に成功したとき、資金2を得る。"],
         "",
         "佐藤 仮名", "R",
         before=["# ---- アップグレード ----"]),
    card("監視カメラ網", "アップグレード",
         ["ランナーがこのサーバーのカードにアクセスしたとき、追跡3を行う。"],
         "「レンズの数だけ、言い訳が減る。」",
         "山田 架空", "C"),
]

RUNNER_HEAD = [
    "# qfind サンプルカードリスト：ランナー側",
    "# 架空のカードゲームのためのデータです。文字コードは Shift-JIS、改行は CR LF。",
    "# このファイルは samples/make_samples.py が生成します。手で直さないでください。",
]

RUNNER = [
    card("ニードル", "プログラム：アイスブレイカー",
         ["資金1：バリアの◆を1つ破る。",
          "資金1：強度+1。"],
         "「細い穴ほど、見つけにくい。」",
         "Example Studio", "C",
         before=["# ---- プログラム ----"]),
    # 同じ名前の別版：絵とレア度だけが違う。
    card("ニードル", "プログラム：アイスブレイカー",
         ["資金1：バリアの◆を1つ破る。",
          "資金1：強度+1。"],
         "「細い穴ほど、見つけにくい。」",
         "山田 架空", "U",
         before=["# ニードルの限定版（イラスト違い）。"]),
    card("カーネル", "プログラム",
         ["あなたが設置しているプログラムはすべてメモリを1少なく使う（最低1）。"],
         "",
         "K. Imaginary", "R"),
    card("ゲート破り", "プログラム：アイスブレイカー",
         ["資金2：迷路の◆を1つ破る。",
          "資金2：強度+3。"],
         "",
         "佐藤 仮名", "C"),
    card("ゲートの鍵束", "プログラム：アイスブレイカー",
         ["資金1：追跡の◆を1つ破る。",
          "# 強度の上げ方は旧版と同じ。",
          "資金2：強度+2。"],
         "「鍵は多いほどいい。合うのは一本だけでも。」",
         "Nadia Fictive", "U"),
    card("gatepicker.sh", "プログラム：アイスブレイカー",
         ["名前に「ゲート」を含むアイスに対してだけ使える。",
          "資金1：◆を2つ破る。"],
         "",
         "Example Studio", "U"),
    card("電脳蛇 v2", "プログラム：ウイルス",
         ["ランナーが侵入に成功するたび、このカードの上にウイルスマーカーを1つ置く。",
          "マーカー1つを取り除く：アイス1枚の強度をこの侵入の間1下げる。"],
         "「v1 は自分の尾を食べて終わった。」",
         "山田 架空", "U"),
    card("Loopback", "プログラム",
         ["この侵入の間、最後に出会ったアイスにもう一度出会う代わりに、資金2を得る。"],
         "",
         "K. Imaginary", "C"),
    card("虚像エンジン", "プログラム",
         ["アクション1：このターン、次に出会うアイスの◆を1つ無視する。"],
         "「見えているものの半分は、こちらが見せている。」",
         "佐藤 仮名", "R"),
    card("古いデッキ", "ハードウェア：コンソール",
         [],
         "「動くだけましだ。」",
         "Nadia Fictive", "C",
         before=["# ---- ハードウェア ----"]),
    card("カーネル診断キット", "ハードウェア",
         ["メモリ+1。",
          "あなたのターン開始時に、プログラムを1枚選んで手札に戻してもよい。"],
         "",
         "Example Studio", "U"),
    card("改造デッキ「蜂鳥」", "ハードウェア：コンソール",
         ["メモリ+2。",
          "1ターンに1回、アイスブレイカーの強度を上げる費用が資金1少なくなる。"],
         "「小さく、速く、うるさい。」",
         "山田 架空", "R"),
    card("Ghost Cable", "ハードウェア",
         ["侵入の開始時に、追跡マーカーを1つ取り除いてもよい。",
          "そうしたなら、このカードを捨てる。"],
         "",
         "K. Imaginary", "C"),
    card("神経遮断ジェル", "ハードウェア",
         ["ランナーが手札を捨てるとき、代わりにこのカードを捨ててもよい。"],
         "「痛みは後払いにできる。」",
         "佐藤 仮名", "U"),
    card("裏路地の情報屋", "リソース",
         ["アクション1：コーポの手札を1枚見る。",
          "このカードは1ターンに1回しか使えない。"],
         "「名前は売らない。値段は売る。」",
         "Nadia Fictive", "C",
         before=["# ---- リソース ----"]),
    card("Neon Alley", "リソース：場所",
         ["あなたのターン開始時に、資金1を得る。"],
         "",
         "", "C"),
    card("偽造ID", "リソース",
         ["追跡マーカーが置かれるとき、このカードを捨ててそれを防いでもよい。"],
         "「今日のわたしは、昨日のわたしではない。」",
         "Example Studio", "U"),
    card("借金取り", "リソース：人物",
         ["設置時に資金9を得る。",
          "あなたのターン開始時に、資金1を支払う。払えないならこのカードを捨て、手札を2枚捨てる。"],
         "",
         "山田 架空", "U"),
    card("ソフト屋のタカ", "リソース：人物",
         ["プログラムを設置する費用が資金1少なくなる。"],
         "「表の店じゃ売れない物ほど、よく売れる。」",
         "K. Imaginary", "R"),
    card("深夜の侵入", "イベント：ラン",
         ["サーバーを1つ選んで侵入する。",
          "この侵入の間、最初に出会うアイスの強度は2下がる。",
          "この侵入の間、追跡は成功しない。",
          "侵入に成功したなら、資金3を得る。",
          "このターン、あなたはこれ以上イベントを使えない。",
          "# ここで文は終わり。5行なので空行は入らない。"],
         "",
         "佐藤 仮名", "R",
         before=["# ---- イベント ----"]),
    card("裏ゲート", "イベント：ラン",
         ["名前に「ゲート」を含むアイスを1枚選ぶ。",
          "この侵入の間、そのアイスを飛ばしてよい。"],
         "「正門から入る泥棒はいない。」",
         "Nadia Fictive", "U"),
    card("Side Doorway", "イベント：ラン",
         ["サーバーを1つ選んで侵入する。アイスの◆を1つ、無料で破ってもよい。"],
         "",
         "Example Studio", "C"),
    card("表層スキャン", "イベント",
         ["コーポの伏せてあるカードを1枚選んで見る。"],
         "「表面を見れば、中身の半分はわかる。」",
         "山田 架空", "C"),
    card("記憶の抜き取り", "イベント",
         ["このターン、侵入に成功していたときにのみ使える。",
          "コーポの山札の上から3枚を見て、1枚を捨てさせる。"],
         "",
         "K. Imaginary", "U"),
    card("多重ラン", "イベント：ラン",
         ["サーバーを1つ選んで侵入する。",
          "侵入に成功したなら、別のサーバーを1つ選んでもう一度侵入してもよい。"],
         "「一度で足りないなら、二度やる。」",
         "佐藤 仮名", "R"),
    card("夜明けのラン", "イベント：ラン",
         ["あなたのアクションがこれ以外に残っていないときにのみ使える。",
          "サーバーを1つ選んで侵入する。"],
         "",
         "Nadia Fictive", "C"),
]

TAIL = ["# おわり"]


def enc(s):
    return s.encode("cp932")


def render(head, cards, tail):
    """Return the lines (unicode, no line ends) of one card list."""
    out = list(head)
    for c in cards:
        out += c["before"]
        out.append(c["name"])
        out.append(c["type"])
        real = 0
        for t in c["text"]:
            out.append(t)
            if not t.startswith("#"):
                real += 1
        if real < MAX_TEXT:
            out.append("")
        out += [c["after"], c["illus"], c["rarity"], "--"]
    out += tail
    return out


def write(path, lines):
    data = b"".join(enc(l) + b"\r\n" for l in lines)
    with open(path, "wb") as f:
        f.write(data)


def parse(data):
    """Read a card list the way qfind does; return a list of
    (name, type, text lines, after, illustrator, rarity)."""
    if not data.endswith(b"\r\n"):
        raise ValueError("last line does not end with CR LF")
    raw = data[:-2].split(b"\r\n")
    for n, b in enumerate(raw, 1):
        if b"\r" in b or b"\n" in b:
            raise ValueError("line %d: stray CR or LF" % n)
        if len(b) > MAX_LINE:
            raise ValueError("line %d: %d bytes" % (n, len(b)))
        b.decode("cp932")  # raises on a bad byte sequence
    lines = [(n, b) for n, b in enumerate(raw, 1) if not b.startswith(b"#")]
    pos = 0

    def take():
        nonlocal pos
        if pos >= len(lines):
            raise ValueError("file ends inside a record")
        pos += 1
        return lines[pos - 1]

    records = []
    while pos < len(lines):
        _, name = take()
        _, ctype = take()
        if not name or not ctype:
            raise ValueError("empty name or type near line %d" % lines[pos - 1][0])
        text = []
        while len(text) < MAX_TEXT:
            _, t = take()
            if not t:
                break
            text.append(t)
        _, after = take()
        n, illus = take()
        if len(illus) > MAX_ILLUS:
            raise ValueError("line %d: illustrator too long" % n)
        n, rarity = take()
        if len(rarity) > MAX_RARITY:
            raise ValueError("line %d: rarity too long" % n)
        n, sep = take()
        if sep != b"--":
            raise ValueError("line %d: expected '--', got %r" % (n, sep))
        records.append((name, ctype, text, after, illus, rarity))
    return records


def expected(cards):
    return [(enc(c["name"]), enc(c["type"]),
             [enc(t) for t in c["text"] if not t.startswith("#")],
             enc(c["after"]), enc(c["illus"]), enc(c["rarity"]))
            for c in cards]


def check(path, cards):
    with open(path, "rb") as f:
        got = parse(f.read())
    if got != expected(cards):
        raise ValueError("%s does not read back as written" % path)
    for c in cards:
        fields = [c["name"], c["type"], c["after"], c["illus"], c["rarity"]]
        fields += [t for t in c["text"] if not t.startswith("#")]
        if any(f.startswith("#") for f in fields):
            raise ValueError("%s: a line of %s begins with '#'" % (path, c["name"]))
    return len(got)


def main():
    for fname, head, cards in (("corp.txt", CORP_HEAD, CORP),
                               ("runner.txt", RUNNER_HEAD, RUNNER)):
        path = os.path.join(HERE, fname)
        write(path, render(head, cards, TAIL))
        count = check(path, cards)
        print("%s: %d cards" % (fname, count))
    return 0


if __name__ == "__main__":
    sys.exit(main())
