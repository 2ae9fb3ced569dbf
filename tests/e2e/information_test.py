#!/usr/bin/env python3
"""--help and --version, and the argument lists that only look like them.

    python3 tests/e2e/information_test.py --program PATH --version VERSION
                                          [--editing libedit|none]
                                          [--emulator CMD] [--line-end lf|crlf]

Either word alone prints its text without the banner and ends with status
0; in any other argument list it is a command word like any other, as it is
when typed at the prompt. The cases run as those of qfind_e2e.py do.
--editing: the line that --version adds to tell how typed lines are edited
(none where the console edits them, as on Windows).
"""

import argparse
import os
import shlex
import sys

from qfind_e2e import BANNER, FORMAT, SIDE, Case, report, run_case, sj

HELP = [
    "使い方：",
    "  qfind",
    "      標準入力から1行に1コマンドを読む（QUITか入力の終わりで終了）",
    "  qfind ＜カードタイプ＞ ＜検索方法＞ ＜検索文字列＞ ...",
    "      引数を3語ずつ1コマンドとして順に実行する",
    "  qfind --help     この説明を表示する",
    "  qfind --version  バージョンを表示する",
    "＜カードタイプ＞  C  コーポレーション（corp.txt）  R  ランナー（runner.txt）",
    "＜検索方法＞      A  完全一致  F  前方一致  P  部分一致",
    "                  （英字の大文字と小文字は区別しない）",
    "カードリスト corp.txt と runner.txt はカレントディレクトリから読む",
    "終了ステータス  0    すべてのコマンドを実行した（該当なしを含む）、",
    "                     またはQUITか入力の終わりで終了した",
    "                255  コマンドラインのコマンドの拒否か失敗、または入出力のエラー",
    "環境変数 QFIND_ENCODING=utf-8  リダイレクトされた入出力もUTF-8で扱う",
    "                               （既定ではShift-JISのまま）",
    "         QFIND_ENCODING=cp932  何も変換しない（引数もバイトのまま）",
    "引数     UTF-8ロケールでは、Shift-JISにある文字だけのUTF-8なら変換し、",
    "         それ以外はバイトのまま使う（Shift-JISを渡すスクリプトはcp932に）",
]


def text(lines):
    return b"".join(sj(line) + b"\n" for line in lines)


EDITING = {"libedit": ["行編集：libedit"], "none": ["行編集：なし"], None: []}


def cases(version, editing):
    return [
        Case("--help alone", args=["--help"], expect=text(HELP)),
        Case("--version alone", args=["--version"], expect=text(["qfind " + version] + EDITING[editing])),
        # Everything else is as it always was: commands.
        Case("-h is a short command", args=["-h"], expect=text(BANNER + FORMAT), status=255),
        Case("--HELP is a short command", args=["--HELP"], expect=text(BANNER + FORMAT), status=255),
        Case("--help with a blank is a short command", args=["--help "],
             expect=text(BANNER + FORMAT), status=255),
        Case("--help and another word", args=["--help", "--version"],
             expect=text(BANNER + FORMAT), status=255),
        Case("--version as the side word of a group", args=["--version", "A", "gate"],
             expect=text(BANNER + SIDE), status=255),
        Case("--help typed at the prompt", stdin="--help\n--version\n",
             expect=text(BANNER + FORMAT + FORMAT)),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--version", required=True, help="the version the build must show")
    parser.add_argument("--editing", choices=["libedit", "none"])
    parser.add_argument("--emulator", default="")
    parser.add_argument("--line-end", choices=["lf", "crlf"], default="lf")
    options = parser.parse_args()
    command = shlex.split(options.emulator) + [os.path.abspath(options.program)]
    failed = 0
    for c in cases(options.version, options.editing):
        failed += report(c.name, run_case(c, command, options.line_end, len(command) > 1))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
