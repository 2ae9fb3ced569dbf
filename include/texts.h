// Every fixed text of qfind: banner, prompt, messages, card labels, the
// pager prompt and the --help and --version texts. They are Shift-JIS (code
// page 932) bytes, written as escapes so that the binary holds exactly these
// bytes whatever the source encoding or the compiler's execution character
// set. The readable text stands above each.
// A literal is split where an escape is followed by a hex digit ("\x83" "e").
#pragma once

#include "version.h"

namespace qfind {

// 手抜きQuelvarisカード検索システム
// (banner, first line)
inline constexpr char BANNER_TITLE[] = "\x8E\xE8\x94\xB2\x82\xABQuelvaris\x83J\x81[\x83h\x8C\x9F\x8D\xF5\x83V\x83X\x83" "e\x83\x80";

// Quelvaris FIND Version 0.1e-12
// (banner, second line)
inline constexpr char BANNER_VERSION[] = "Quelvaris FIND Version 0.1e-12";

// QUITと入力するか入力を終えると終了します
// (banner, third line: how to leave the prompt)
inline constexpr char BANNER_NOTICE[] = "QUIT\x82\xC6\x93\xFC\x97\xCD\x82\xB7\x82\xE9\x82\xA9\x93\xFC\x97\xCD\x82\xF0\x8FI\x82\xA6\x82\xE9\x82\xC6\x8FI\x97\xB9\x82\xB5\x82\xDC\x82\xB7";

// COMMAND>
// (the command prompt, written without a line end)
inline constexpr char PROMPT[] = "COMMAND>";

// QUIT
// (the line that ends the prompt loop, in any ASCII case)
inline constexpr char QUIT_WORD[] = "QUIT";

// 書式は
// (format message, first line)
inline constexpr char MSG_FORMAT_1[] = "\x8F\x91\x8E\xAE\x82\xCD";

// ＜カードタイプ＞ ＜検索方法＞ ＜検索文字列＞
// (format message, second line)
inline constexpr char MSG_FORMAT_2[] = "\x81\x83\x83J\x81[\x83h\x83^\x83" "C\x83v\x81\x84 \x81\x83\x8C\x9F\x8D\xF5\x95\xFB\x96@\x81\x84 \x81\x83\x8C\x9F\x8D\xF5\x95\xB6\x8E\x9A\x97\xF1\x81\x84";

// 使用できるのは
// (first line of both choice messages)
inline constexpr char MSG_CHOICE_HEAD[] = "\x8Eg\x97p\x82\xC5\x82\xAB\x82\xE9\x82\xCC\x82\xCD";

// C   コーポレーションカード
// (side choice: Corporation cards)
inline constexpr char MSG_SIDE_CORP[] = "C   \x83R\x81[\x83|\x83\x8C\x81[\x83V\x83\x87\x83\x93\x83J\x81[\x83h";

// R   ランナーカード
// (side choice: Runner cards)
inline constexpr char MSG_SIDE_RUNNER[] = "R   \x83\x89\x83\x93\x83i\x81[\x83J\x81[\x83h";

// のどちらかです
// (side choice, last line)
inline constexpr char MSG_SIDE_TAIL[] = "\x82\xCC\x82\xC7\x82\xBF\x82\xE7\x82\xA9\x82\xC5\x82\xB7";

// A    完全一致検索
// (method choice: exact match)
inline constexpr char MSG_METHOD_EXACT[] = "A    \x8A\xAE\x91S\x88\xEA\x92v\x8C\x9F\x8D\xF5";

// F    前方一致検索
// (method choice: prefix match)
inline constexpr char MSG_METHOD_PREFIX[] = "F    \x91O\x95\xFB\x88\xEA\x92v\x8C\x9F\x8D\xF5";

// P    部分一致検索
// (method choice: partial match)
inline constexpr char MSG_METHOD_PART[] = "P    \x95\x94\x95\xAA\x88\xEA\x92v\x8C\x9F\x8D\xF5";

// のいずれかです
// (method choice, last line)
inline constexpr char MSG_METHOD_TAIL[] = "\x82\xCC\x82\xA2\x82\xB8\x82\xEA\x82\xA9\x82\xC5\x82\xB7";

// カードリストファイルのオープンが出来ません
// (the card list file cannot be opened)
inline constexpr char MSG_OPEN_FAILED[] = "\x83J\x81[\x83h\x83\x8A\x83X\x83g\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x83I\x81[\x83v\x83\x93\x82\xAA\x8Fo\x97\x88\x82\xDC\x82\xB9\x82\xF1";

// 検索中にエラーが発生
// (the card list could not be read to its end)
inline constexpr char MSG_SEARCH_FAILED[] = "\x8C\x9F\x8D\xF5\x92\x86\x82\xC9\x83G\x83\x89\x81[\x82\xAA\x94\xAD\x90\xB6";

// --------------------------------------------------
// (the rule before every card: 50 hyphen-minus)
inline constexpr char CARD_RULE[] = "--------------------------------------------------";

// カード名：%s\n
// (card name)
inline constexpr char CARD_NAME[] = "\x83J\x81[\x83h\x96\xBC\x81" "F%s\n";

// タイプ：%s\n
// (card type)
inline constexpr char CARD_TYPE[] = "\x83^\x83" "C\x83v\x81" "F%s\n";

// テキスト：
// (label line above the text lines)
inline constexpr char CARD_TEXT[] = "\x83" "e\x83L\x83X\x83g\x81" "F";

// イラストライター：%s\n
// (illustrator)
inline constexpr char CARD_ILLUSTRATOR[] = "\x83" "C\x83\x89\x83X\x83g\x83\x89\x83" "C\x83^\x81[\x81" "F%s\n";

// 入手頻度：%s\n
// (rarity)
inline constexpr char CARD_RARITY[] = "\x93\xFC\x8E\xE8\x95p\x93x\x81" "F%s\n";

// -とりあえずEnterなら次、QとしてからEnterで中止だ--
// (pager prompt after each card)
inline constexpr char PAGER_PROMPT[] = "-\x82\xC6\x82\xE8\x82\xA0\x82\xA6\x82\xB8" "Enter\x82\xC8\x82\xE7\x8E\x9F\x81" "AQ\x82\xC6\x82\xB5\x82\xC4\x82\xA9\x82\xE7" "Enter\x82\xC5\x92\x86\x8E~\x82\xBE--";

// qfind --help: how to use the program, one element a line. Written only
// when --help is the one argument.
inline constexpr const char* HELP_MESSAGE[] = {
    // 使い方：
    "\x8Eg\x82\xA2\x95\xFB\x81" "F",
    //   qfind
    "  qfind",
    //       標準入力から1行に1コマンドを読む（QUITか入力の終わりで終了）
    "      \x95W\x8F\x80\x93\xFC\x97\xCD\x82\xA9\x82\xE7" "1\x8Ds\x82\xC9" "1\x83R\x83}\x83\x93\x83h\x82\xF0\x93\xC7\x82\xDE\x81iQUIT\x82\xA9\x93\xFC\x97\xCD\x82\xCC\x8FI\x82\xED\x82\xE8\x82\xC5\x8FI\x97\xB9\x81j",
    //   qfind ＜カードタイプ＞ ＜検索方法＞ ＜検索文字列＞ ...
    "  qfind \x81\x83\x83J\x81[\x83h\x83^\x83" "C\x83v\x81\x84 \x81\x83\x8C\x9F\x8D\xF5\x95\xFB\x96@\x81\x84 \x81\x83\x8C\x9F\x8D\xF5\x95\xB6\x8E\x9A\x97\xF1\x81\x84 ...",
    //       引数を3語ずつ1コマンドとして順に実行する
    "      \x88\xF8\x90\x94\x82\xF0" "3\x8C\xEA\x82\xB8\x82\xC2" "1\x83R\x83}\x83\x93\x83h\x82\xC6\x82\xB5\x82\xC4\x8F\x87\x82\xC9\x8E\xC0\x8Ds\x82\xB7\x82\xE9",
    //   qfind --help     この説明を表示する
    "  qfind --help     \x82\xB1\x82\xCC\x90\xE0\x96\xBE\x82\xF0\x95\x5C\x8E\xA6\x82\xB7\x82\xE9",
    //   qfind --version  バージョンを表示する
    "  qfind --version  \x83o\x81[\x83W\x83\x87\x83\x93\x82\xF0\x95\x5C\x8E\xA6\x82\xB7\x82\xE9",
    // ＜カードタイプ＞  C  コーポレーション（corp.txt）  R  ランナー（runner.txt）
    "\x81\x83\x83J\x81[\x83h\x83^\x83" "C\x83v\x81\x84  C  \x83R\x81[\x83|\x83\x8C\x81[\x83V\x83\x87\x83\x93\x81icorp.txt\x81j  R  \x83\x89\x83\x93\x83i\x81[\x81irunner.txt\x81j",
    // ＜検索方法＞      A  完全一致  F  前方一致  P  部分一致
    "\x81\x83\x8C\x9F\x8D\xF5\x95\xFB\x96@\x81\x84      A  \x8A\xAE\x91S\x88\xEA\x92v  F  \x91O\x95\xFB\x88\xEA\x92v  P  \x95\x94\x95\xAA\x88\xEA\x92v",
    //                   （英字の大文字と小文字は区別しない）
    "                  \x81i\x89p\x8E\x9A\x82\xCC\x91\xE5\x95\xB6\x8E\x9A\x82\xC6\x8F\xAC\x95\xB6\x8E\x9A\x82\xCD\x8B\xE6\x95\xCA\x82\xB5\x82\xC8\x82\xA2\x81j",
    // カードリスト corp.txt と runner.txt はカレントディレクトリから読む
    "\x83J\x81[\x83h\x83\x8A\x83X\x83g corp.txt \x82\xC6 runner.txt \x82\xCD\x83J\x83\x8C\x83\x93\x83g\x83" "f\x83" "B\x83\x8C\x83N\x83g\x83\x8A\x82\xA9\x82\xE7\x93\xC7\x82\xDE",
    // 終了ステータス  0    すべてのコマンドを実行した（該当なしを含む）、
    "\x8FI\x97\xB9\x83X\x83" "e\x81[\x83^\x83X  0    \x82\xB7\x82\xD7\x82\xC4\x82\xCC\x83R\x83}\x83\x93\x83h\x82\xF0\x8E\xC0\x8Ds\x82\xB5\x82\xBD\x81i\x8AY\x93\x96\x82\xC8\x82\xB5\x82\xF0\x8A\xDC\x82\xDE\x81j\x81" "A",
    //                      またはQUITか入力の終わりで終了した
    "                     \x82\xDC\x82\xBD\x82\xCDQUIT\x82\xA9\x93\xFC\x97\xCD\x82\xCC\x8FI\x82\xED\x82\xE8\x82\xC5\x8FI\x97\xB9\x82\xB5\x82\xBD",
    //                 255  コマンドラインのコマンドの拒否か失敗、または入出力のエラー
    "                255  \x83R\x83}\x83\x93\x83h\x83\x89\x83" "C\x83\x93\x82\xCC\x83R\x83}\x83\x93\x83h\x82\xCC\x8B\x91\x94\xDB\x82\xA9\x8E\xB8\x94s\x81" "A\x82\xDC\x82\xBD\x82\xCD\x93\xFC\x8Fo\x97\xCD\x82\xCC\x83G\x83\x89\x81[",
    // 環境変数 QFIND_ENCODING=utf-8  リダイレクトされた入出力もUTF-8で扱う
    "\x8A\xC2\x8B\xAB\x95\xCF\x90\x94 QFIND_ENCODING=utf-8  \x83\x8A\x83_\x83" "C\x83\x8C\x83N\x83g\x82\xB3\x82\xEA\x82\xBD\x93\xFC\x8Fo\x97\xCD\x82\xE0UTF-8\x82\xC5\x88\xB5\x82\xA4",
    //                                （既定ではShift-JISのまま）
    "                               \x81i\x8A\xF9\x92\xE8\x82\xC5\x82\xCDShift-JIS\x82\xCC\x82\xDC\x82\xDC\x81j",
    //          QFIND_ENCODING=cp932  何も変換しない（引数もバイトのまま）
    "         QFIND_ENCODING=cp932  \x89\xBD\x82\xE0\x95\xCF\x8A\xB7\x82\xB5\x82\xC8\x82\xA2\x81i\x88\xF8\x90\x94\x82\xE0\x83o\x83" "C\x83g\x82\xCC\x82\xDC\x82\xDC\x81j",
    // 引数     UTF-8ロケールでは、Shift-JISにある文字だけのUTF-8なら変換し、
    "\x88\xF8\x90\x94     UTF-8\x83\x8D\x83P\x81[\x83\x8B\x82\xC5\x82\xCD\x81" "AShift-JIS\x82\xC9\x82\xA0\x82\xE9\x95\xB6\x8E\x9A\x82\xBE\x82\xAF\x82\xCCUTF-8\x82\xC8\x82\xE7\x95\xCF\x8A\xB7\x82\xB5\x81" "A",
    //          それ以外はバイトのまま使う（Shift-JISを渡すスクリプトはcp932に）
    "         \x82\xBB\x82\xEA\x88\xC8\x8AO\x82\xCD\x83o\x83" "C\x83g\x82\xCC\x82\xDC\x82\xDC\x8Eg\x82\xA4\x81iShift-JIS\x82\xF0\x93n\x82\xB7\x83X\x83N\x83\x8A\x83v\x83g\x82\xCD" "cp932\x82\xC9\x81j",
};

// qfind --version: the name and the version number of the build, written
// only when --version is the one argument. The banner's second line is a
// fixed text of its own and does not change with it.
inline constexpr char VERSION_LINE[] = "qfind " QFIND_VERSION;

// The message groups, each printed as its lines in this order.
inline constexpr const char* FORMAT_MESSAGE[] = {MSG_FORMAT_1, MSG_FORMAT_2};
inline constexpr const char* SIDE_MESSAGE[] = {MSG_CHOICE_HEAD, MSG_SIDE_CORP, MSG_SIDE_RUNNER, MSG_SIDE_TAIL};
inline constexpr const char* METHOD_MESSAGE[] = {MSG_CHOICE_HEAD, MSG_METHOD_EXACT, MSG_METHOD_PREFIX,
                                                 MSG_METHOD_PART, MSG_METHOD_TAIL};

// ---- The line editor -------------------------------------------------------

// 行編集：libedit
// (qfind --version, second line: typed lines are edited with the editline
// library, loaded at a UTF-8 terminal)
inline constexpr char VERSION_EDITING[] = "\x8Ds\x95\xD2\x8FW\x81" "Flibedit";

// 行編集：なし
// (qfind --version, second line: a build without the editline library)
inline constexpr char VERSION_NO_EDITING[] = "\x8Ds\x95\xD2\x8FW\x81" "F\x82\xC8\x82\xB5";

// ほか  件
// (after the names that Tab lists: "ほか23件", 23 more names not listed)
inline constexpr char MORE_NAMES_BEFORE[] = "\x82\xD9\x82\xA9";
inline constexpr char MORE_NAMES_AFTER[] = "\x8C\x8F";

// The lines that start-up writes to standard error when the user's encoding
// cannot be had as asked. They are ASCII, so that they read the same in
// every encoding, the one asked for and the one the run goes on in.
// (QFIND_ENCODING holds a value that is no encoding qfind knows)
inline constexpr char WARN_UNKNOWN_ENCODING[] =
    "qfind: QFIND_ENCODING is none of utf-8, utf8, cp932, sjis, shift_jis, auto (or empty): "
    "ignored, the locale decides";
// (UTF-8 was asked for, by QFIND_ENCODING or the locale, and the converter is missing)
inline constexpr char WARN_NO_CONVERTER[] =
    "qfind: UTF-8 was asked for, but no code page 932 converter can be loaded: "
    "nothing is converted, input, output and arguments are Shift-JIS (QFIND_ENCODING=cp932 asks for that)";

}  // namespace qfind
