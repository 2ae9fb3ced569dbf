// Every fixed text of qfind-check. The checker is a tool for the people who
// write card lists, like a compiler, and speaks plain ASCII English; the
// card data it quotes goes out as the list holds it, bad bytes made visible.
#pragma once

#include "version.h"

namespace qfind::check_texts {

// The version is joined on by the compiler as an adjacent literal, so QFIND_VERSION must expand to
// a string literal.
inline constexpr char VERSION[] = "qfind-check (qfind) " QFIND_VERSION;

// check_main writes one element per line, so "" gives a blank line, and a forgotten comma would
// silently join two lines into one. The option words and the default file names are repeated here
// as plain text and must be changed together with check_main and the constants below. For the exit
// status, an unreadable file outranks errors: a run with both ends in 2.
inline constexpr const char* HELP[] = {
    "Usage: qfind-check [OPTION]... [FILE]...",
    "  or:  qfind-check --convert [OPTION]... [FILE]",
    "Check card lists for qfind and tell where a list is broken, why, and what",
    "a search would silently lose. With no FILE, check corp.txt and runner.txt",
    "in the current directory; a FILE of - is standard input.",
    "",
    "  --convert  read FILE (or standard input) as UTF-8 text and write it to",
    "             standard output as a card list (Shift-JIS, CR LF line ends);",
    "             the converted list is checked, the report going to standard error",
    "  --verbose  also show the notes (harmless findings)",
    "  --strict   count warnings as errors for the exit status",
    "  --help     show this help and exit",
    "  --version  show the version and exit",
    "",
    "Diagnostics read FILE:LINE:COLUMN: error|warning|note: message, with notes",
    "under them, then one summary line per file.",
    "Exit status: 0 no file has an error, 1 a file has an error (or, with",
    "--strict, a warning), 2 a file cannot be read, the report cannot be",
    "written, or an option is wrong.",
};

inline constexpr char PROGRAM[] = "qfind-check: ";
// The blank at the end matters: refuse writes the offending word straight after the message.
inline constexpr char UNKNOWN_OPTION[] = "unknown option ";
inline constexpr char ONE_FILE[] = "--convert takes one file at most";
inline constexpr char USAGE[] = "Usage: qfind-check [--verbose] [--strict] [FILE]... | --convert [FILE]";
inline constexpr char TRY_HELP[] = "Try 'qfind-check --help' for more information.";

// Taken together with DEFAULT_RUNNER when the command line names no file. check_main has the count
// of these defaults as a plain 2, so a further default needs that number changed too.
inline constexpr char DEFAULT_CORP[] = "corp.txt";
inline constexpr char DEFAULT_RUNNER[] = "runner.txt";
// A lone hyphen passes check_main's option test because nothing follows the hyphen, so it counts
// as a file. convert_main turns it into a null name, the same as giving no file.
inline constexpr char STANDARD_INPUT[] = "-";
inline constexpr char STANDARD_INPUT_NAME[] = "<stdin>";

// Kinds of diagnostic.
inline constexpr char ERROR[] = ": error: ";
// The kinds begin with a colon because they follow the column directly, as in "corp.txt:12:5:
// warning: ". Without a position the same text still fits after the bare file name.
inline constexpr char WARNING[] = ": warning: ";
inline constexpr char NOTE[] = ": note: ";

inline constexpr char CANNOT_OPEN[] = "cannot open the file: ";
// The system's reason follows the blank. convert fetches that reason before it closes the
// descriptor, so that closing cannot replace it.
inline constexpr char CANNOT_READ[] = "reading failed, the rest of the file is not checked: ";

// A record that does not end with its separator line. The first line names
// the cause where the shape of the record shows it.
inline constexpr char EXPECTED_SEPARATOR[] = "expected the separator line \"--\" here, found ";
inline constexpr char CAUSE_HYPHENS_1[] = "the separator line has ";
inline constexpr char CAUSE_HYPHENS_2[] = " hyphens; it must be exactly \"--\"";
inline constexpr char CAUSE_HYPHEN_ONE[] = "the separator line has one hyphen; it must be exactly \"--\"";
inline constexpr char CAUSE_BLANKS[] = "blanks beside the separator's two hyphens; it must be exactly \"--\"";
inline constexpr char CAUSE_CR[] = "CR CR LF line ends leave a CR at the end of every line, so no separator is \"--\"";
inline constexpr char CAUSE_EMPTY_BEFORE_NAME[] = "an empty line before a card's name; the name is read as the type, so no search finds the card: remove the empty line";
inline constexpr char CAUSE_COMMENT_TAIL_1[] = "this comment has ";
inline constexpr char CAUSE_COMMENT_TAIL_2[] = " bytes, more than 254; from column 256 on it is read as a line, here the name ";
inline constexpr char CAUSE_COMMENT_TAIL_3[] = " of a card: shorten the comment";
inline constexpr char CAUSE_SPLIT_1[] = "this line has ";
inline constexpr char CAUSE_SPLIT_2[] = " bytes, more than 254, and is read as ";
inline constexpr char CAUSE_SPLIT_3[] = " lines, which pushes the fields after it down";
inline constexpr char CAUSE_COMMENT_TEXT[] = "this line starts with \"#\", so it is skipped as a comment and the fields after it move up";
inline constexpr char CAUSE_EMPTY_IN_TEXT[] = "an empty line inside the text ends the text here and pushes the fields down: remove it";
inline constexpr char CAUSE_EMPTY_AFTER_FIVE[] = "an empty line after five text lines is read as the after-text line and pushes the fields down: remove it";
inline constexpr char CAUSE_EMPTY_LINE[] = "this empty line pushes the fields after it down: remove it";
inline constexpr char CAUSE_SIXTH_TEXT[] = "a sixth text line; a card holds five, so it is read as the after-text line and pushes the fields down";
inline constexpr char CAUSE_NO_SEPARATOR[] = "likely a missing separator line \"--\" before this line";
inline constexpr char CAUSE_NO_EMPTY_LINE[] = "likely a missing empty line before this line, which is read as text, so the fields move up";
inline constexpr char NOTE_FOUND_1[] = "the line in the separator's place is ";
inline constexpr char NOTE_FOUND_2[] = ", not \"--\"";
inline constexpr char NOTE_STOPS[] = "a search stops at this line and loses every card from here on";
inline constexpr char NOTE_STOPS_TOO[] = "; a search stops here and loses every card from here on";
inline constexpr char NOTE_READ_AS[] = "read as ";

// The places of a record, as the note on a malformed record names them.
inline constexpr char PLACE_NAMES[][16] = {"name", "type", "text", "text", "text", "text", "text",
                                           "after-text", "illustrator", "rarity", "separator"};
inline constexpr char AT_LINE[] = ": line ";
inline constexpr char AT_LINES[] = ": lines ";
inline constexpr char LINE_TO[] = "-";
inline constexpr char IS_EMPTY[] = ", empty";
inline constexpr char NO_TEXT[] = ": none";
inline constexpr char PLACE_SEPARATOR[] = "; ";
inline constexpr char SHOWN_CUT[] = "...";

inline constexpr char DROPPED[] = "the file ends before this card's separator line \"--\"; a search drops the card";
inline constexpr char NOTE_EMPTY_END[] = "empty lines at the end of the file; they are no card";
inline constexpr char CUT_ILLUSTRATOR[] = "the illustrator is cut to 79 bytes";
inline constexpr char CUT_RARITY[] = "the rarity is cut to 15 bytes";
inline constexpr char CUT_INSIDE[] = ", inside a double-byte character";
inline constexpr char CUT_LOST[] = "; lost: ";
// tell_facts puts in the raw length less the dropped CRs, then the number of cuts plus one: a line
// of 600 bytes is cut after 255 and 510 and is told as 3 lines. The column given is the first one
// past the first piece. Comment lines get this warning too, since it comes before the return that
// spares them the others.
inline constexpr char LONG_LINE_1[] = "the line has ";
inline constexpr char LONG_LINE_2[] = " bytes, more than 254, and is read as ";
inline constexpr char LONG_LINE_3[] = " lines";
// An odd piece size makes this easy to meet: in a line of double-byte characters alone, 127 of
// them fill 254 bytes, and byte 255 is the first half of the 128th.
inline constexpr char PIECE_IN_CHARACTER[] = "the line is cut after 255 bytes inside a double-byte character, which is split between two lines";
// hear_text tells this as soon as the event comes, without waiting for the end of the line as the
// facts in tell_facts do.
inline constexpr char NUL_1[] = "a NUL byte hides the ";
inline constexpr char NUL_2[] = " bytes after it on this line";
// The count follows. The CR dropped from a CR CR LF end is taken off it first, so that one CR is
// not told under two messages. The column is that of the line's first lone CR.
inline constexpr char LONE_CR[] = "CR bytes that stand before no LF are dropped: ";
// Recognised by position: in "abc" CR CR LF the dropped CR is at offset 3, so ended_last_lone_cr
// is 4, and the LF is at offset 5, one more. Such a line also ends in LF alone for the reader, so
// it is kept out of the LF note.
inline constexpr char CR_CR_LF[] = "the line ends in CR CR LF, so a CR stays at the end of the line (later lines like it are not reported)";
// Told when bytes do follow the mark. With none after it, hear_text records the mark's place and
// gives no warning.
inline constexpr char AFTER_CTRL_Z[] = "the end mark Ctrl-Z ends the list here; the bytes after it are never read";
inline constexpr char NOT_CP932[] = "bytes that are not valid Shift-JIS: ";
inline constexpr char LOOKS_UTF8[] = "the file is UTF-8, not Shift-JIS, so no search finds its Japanese text";
inline constexpr char LOOKS_UTF8_BOM[] = "the file is UTF-8 with a byte-order mark, not Shift-JIS, so no search finds its Japanese text";
inline constexpr char CONVERT_1[] = "make a card list of it: qfind-check --convert ";
inline constexpr char CONVERT_2[] = " > corp.txt";
inline constexpr char BOM_BEFORE_CP932[] = "a UTF-8 byte-order mark (EF BB BF) before Shift-JIS data becomes part of the first line: remove it";
inline constexpr char EMPTY_FILE[] = "the file is empty";
inline constexpr char NO_CARD[] = "the file holds no card";

// Told once per run, at the column of the LF itself; lf_only_told holds back the rest.
inline constexpr char NOTE_LF_ONLY[] = "line ends are LF alone, not CR LF; they read the same";
inline constexpr char NOTE_COMMENT_1[] = "comment line inside the record from line ";
inline constexpr char NOTE_COMMENT_2[] = ", skipped";
inline constexpr char NOTE_SAME_NAME_1[] = "the same name as the card from line ";
inline constexpr char NOTE_SAME_NAME_2[] = ": ";

// --convert: UTF-8 text in, a card list out.
inline constexpr char NO_SHIFT_JIS[] = "this character has no Shift-JIS form; the list is not written";
// convert_line stops at the first bad character of a line, but convert goes on, so later lines are
// told as well before it returns 1. Columns are those seen on screen: a tab at column 3 moves to
// 9, and a double-byte character takes two.
inline constexpr char NOT_UTF8[] = "bytes that are not valid UTF-8; the list is not written";
inline constexpr char NO_CONVERTER[] = "the converter to Shift-JIS cannot be had; the list is not written";
// Covers both reading the text and making the list. The list's room is reserved once, twice the
// text plus 2, because convert_line and the line ends are stored without a further check: ten bare
// LFs become 20 bytes, within the 22 asked for.
inline constexpr char TOO_LARGE[] = "not enough memory for the converted list; it is not written";

// The summary: NAME: N cards, E errors, W warnings
inline constexpr char SUMMARY_SEPARATOR[] = ": ";
// The counted words are singular and start with a blank, to stand right after a number; the plural
// ending is a piece of its own.
inline constexpr char CARD[] = " card";
inline constexpr char ERROR_WORD[] = " error";
inline constexpr char WARNING_WORD[] = " warning";
inline constexpr char PLURAL[] = "s";
inline constexpr char COMMA[] = ", ";
// Opens a parenthesis that CLOSE must end after the line number, whereas UNREADABLE holds both of
// its own.
inline constexpr char STOPS_AT[] = " (a search stops at line ";
inline constexpr char CLOSE[] = ")";
inline constexpr char UNREADABLE[] = " (not read to the end)";

}  // namespace qfind::check_texts
