// Every fixed text of qfind: banner, prompt, messages, card labels and the
// pager prompt. They are Shift-JIS (code page 932) bytes, written as escapes
// so that the binary holds exactly these bytes whatever the source encoding or
// the compiler's execution character set. The readable text stands above each.
// A literal is split where an escape is followed by a hex digit ("\x83" "e").
#pragma once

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

// The message groups, each printed as its lines in this order.
inline constexpr const char* FORMAT_MESSAGE[] = {MSG_FORMAT_1, MSG_FORMAT_2};
inline constexpr const char* SIDE_MESSAGE[] = {MSG_CHOICE_HEAD, MSG_SIDE_CORP, MSG_SIDE_RUNNER, MSG_SIDE_TAIL};
inline constexpr const char* METHOD_MESSAGE[] = {MSG_CHOICE_HEAD, MSG_METHOD_EXACT, MSG_METHOD_PREFIX,
                                                 MSG_METHOD_PART, MSG_METHOD_TAIL};

}  // namespace qfind
