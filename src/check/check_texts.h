// Every fixed text of qfind-check. The checker is a tool for the people who
// write card lists, like a compiler, and speaks plain ASCII English; the
// card data it quotes goes out as the list holds it, bad bytes made visible.
#pragma once

#include "version.h"

namespace qfind::check_texts {

inline constexpr char VERSION[] = "qfind-check (qfind) " QFIND_VERSION;

inline constexpr const char* HELP[] = {
    "Usage: qfind-check [OPTION]... [FILE]...",
    "Check card lists for qfind and tell where a list is broken and what a",
    "search would silently lose. With no FILE, check corp.txt and runner.txt",
    "in the current directory.",
    "",
    "  --verbose  also show the notes (harmless findings)",
    "  --strict   count warnings as errors for the exit status",
    "  --help     show this help and exit",
    "  --version  show the version and exit",
    "",
    "Diagnostics read FILE:LINE: error|warning|note: message, one a line,",
    "then one summary line per file.",
    "Exit status: 0 no file has an error, 1 a file has an error (or, with",
    "--strict, a warning), 2 a file cannot be read or an option is wrong.",
};

inline constexpr char UNKNOWN_OPTION[] = "qfind-check: unknown option ";
inline constexpr char TRY_HELP[] = "Try 'qfind-check --help' for more information.";

inline constexpr char DEFAULT_CORP[] = "corp.txt";
inline constexpr char DEFAULT_RUNNER[] = "runner.txt";

// Kinds of diagnostic.
inline constexpr char ERROR[] = ": error: ";
inline constexpr char WARNING[] = ": warning: ";
inline constexpr char NOTE[] = ": note: ";

inline constexpr char CANNOT_OPEN[] = "cannot open the file";
inline constexpr char CANNOT_READ[] = "reading failed; the rest of the file is not checked";

// The separator error: expected ... after the rarity of NAME (record from
// line N), found LINE, then the likely cause and whether a search stops.
inline constexpr char EXPECTED_SEPARATOR[] = "expected the separator line \"--\" after the rarity of ";
inline constexpr char RECORD_FROM[] = " (record from line ";
inline constexpr char FOUND[] = "), found ";
inline constexpr char LIKELY[] = "; likely cause: ";
inline constexpr char SEARCH_STOPS[] = "; a search stops here and loses every card after it";
inline constexpr char CAUSE_HYPHENS_1[] = "a separator of ";
inline constexpr char CAUSE_HYPHENS_2[] = " hyphens";
inline constexpr char CAUSE_HYPHEN_ONE[] = "a separator of one hyphen";
inline constexpr char CAUSE_BLANKS[] = "blanks beside the two hyphens";
inline constexpr char CAUSE_CR[] = "CR CR LF line ends leave a CR at the end of every line";
inline constexpr char CAUSE_SPLIT_1[] = "line ";
inline constexpr char CAUSE_SPLIT_2[] = " is longer than 254 bytes and was read as more than one line, which pushed the fields down";
inline constexpr char CAUSE_EMPTY_AFTER_FIVE[] = "an empty line after a five-line text block is read as the after-text line and pushes the fields down";
inline constexpr char CAUSE_SIXTH_TEXT[] = "a sixth text line is read as the after-text line and pushes the fields down";

inline constexpr char DROPPED[] = "the file ends before the separator line \"--\" of ";
inline constexpr char DROPS[] = "); a search drops this record";
inline constexpr char EMPTY_NAME[] = "the name is empty, so no search finds this card";
inline constexpr char CUT_ILLUSTRATOR[] = "the illustrator is cut to 79 bytes";
inline constexpr char CUT_RARITY[] = "the rarity is cut to 15 bytes";
inline constexpr char CUT_INSIDE[] = ", inside a double-byte character";
inline constexpr char CUT_LOST[] = "; lost: ";
inline constexpr char LONG_LINE_1[] = "the line has ";
inline constexpr char LONG_LINE_2[] = " bytes, more than 254, and is read as ";
inline constexpr char LONG_LINE_3[] = " lines";
inline constexpr char NUL_1[] = "a NUL byte hides the ";
inline constexpr char NUL_2[] = " bytes after it on this line";
inline constexpr char LONE_CR[] = "CR bytes that stand before no LF are dropped: ";
inline constexpr char CR_CR_LF[] = "the line ends in CR CR LF, so a CR stays at the end of the line (later lines like it are not reported)";
inline constexpr char AFTER_CTRL_Z[] = " bytes after the end mark Ctrl-Z are never read";
inline constexpr char NOT_CP932[] = "bytes that are not valid CP932: ";
inline constexpr char LOOKS_UTF8_1[] = "the file looks like UTF-8, not CP932 (later lines like it are not reported); convert it: iconv -f UTF-8 -t CP932 ";
inline constexpr char LOOKS_UTF8_2[] = " > converted.txt";

inline constexpr char NOTE_LF_ONLY[] = "line ends are LF alone, not CR LF; they read the same";
inline constexpr char NOTE_COMMENT_1[] = "comment line inside the record from line ";
inline constexpr char NOTE_COMMENT_2[] = ", skipped";
inline constexpr char NOTE_SAME_NAME_1[] = "the same name as the card from line ";
inline constexpr char NOTE_SAME_NAME_2[] = ": ";

// The summary: NAME: N cards, E errors, W warnings
inline constexpr char SUMMARY_SEPARATOR[] = ": ";
inline constexpr char CARD[] = " card";
inline constexpr char ERROR_WORD[] = " error";
inline constexpr char WARNING_WORD[] = " warning";
inline constexpr char PLURAL[] = "s";
inline constexpr char COMMA[] = ", ";
inline constexpr char STOPS_AT[] = " (a search stops at line ";
inline constexpr char CLOSE[] = ")";
inline constexpr char UNREADABLE[] = " (not read to the end)";

}  // namespace qfind::check_texts
