// The parts of qfind-check: building a diagnostic line, the byte tests
// (CP932, UTF-8, showing bytes), what the line reader tells of a line, and
// printing the diagnostics.
#pragma once

#include <cstddef>

#include "check.h"
#include "cardfile.h"

namespace qfind {

// One output line being put together; what does not fit is dropped, so a
// line can never run past its buffer.
struct text_line {
    static constexpr std::size_t SIZE = 4096;
    char bytes[SIZE];
    std::size_t count = 0;
};

void add_text(text_line& line, const char* text);
void add_number(text_line& line, std::size_t number);

// Adds `bytes` in double quotes, valid Shift-JIS as it is, every other byte
// (control bytes, bytes outside CP932, a lone lead byte) as \xHH and a
// backslash as \\. With `cut`, the first byte is the trail byte of a cut
// character and shown as \xHH.
void add_shown(text_line& line, const char* bytes, std::size_t count, bool cut = false);

// The offset of the first byte of `bytes` that is not valid CP932, or
// `count` when all are.
std::size_t cp932_invalid_at(const unsigned char* bytes, std::size_t count);

// The same test, true when all are valid, on a line as read_line delivered
// it: `line` is a LINE_SIZE buffer and line[length] is zero.
bool cp932_line_valid(const unsigned char* line, std::size_t length);

// True when the first `keep` bytes of `bytes` end with the first byte of a
// double-byte character whose second byte is cut off.
bool cut_inside_character(const unsigned char* bytes, std::size_t keep);

// True when `bytes` are valid UTF-8 and hold at least one character of more
// than one byte.
bool looks_like_utf8(const unsigned char* bytes, std::size_t count);

// What the line reader told of the physical line under way, gathered until
// the line has ended and nothing more of it can come.
struct line_facts {
    std::size_t line = 1;             // the physical line under way
    std::size_t lone_crs = 0;         // CRs dropped that stood before no LF
    std::size_t lone_cr_column = 0;   // raw column of the first of them
    std::size_t last_lone_cr = 0;     // 1 + raw column of the last of them, 0 for none
    std::size_t pieces = 0;           // cuts after 255 bytes
    bool comment = false;             // the line began with "#"
    bool heard = false;               // the reader has told of some byte
    // A line that has ended, and is told once what comes after its end (the
    // account of a comment line comes last) cannot be of it.
    bool ended = false;
    std::size_t ended_line = 0;
    std::size_t ended_column = 0;     // raw bytes before its line end
    std::size_t ended_count = 0;      // bytes of its line end
    std::size_t ended_lone_crs = 0;
    std::size_t ended_lone_cr_column = 0;
    std::size_t ended_last_lone_cr = 0;
    std::size_t ended_pieces = 0;
    bool ended_comment = false;
    std::size_t comment_line = 0;     // the last physical line that began with "#"
    std::size_t ctrl_z_line = 0;      // where a Ctrl-Z ended the data, 0 for none
    std::size_t ctrl_z_column = 0;
    bool after_ctrl_z_told = false;   // bytes after it were told of
};

// The state of one list being checked.
struct check_run {
    const char* name;
    const check_options* options;
    check_result result;
    line_facts facts;
    bool crcrlf_told = false;
    bool lf_only_told = false;
    bool utf8_told = false;
    bool bom = false;             // the first line begins with a UTF-8 byte-order mark
    bool last_shown = false;      // the last diagnostic was printed, so its notes are too
};

// The listener of the line reader (its context a check_run): gathers what
// the reader tells of each line and reports it once the line is over.
void hear_text(void* run, const text_event& event);

// Reports what is gathered of lines that have ended, so that it comes
// before what the walk tells of them.
void tell_facts(check_run& run);

// Prints one diagnostic line: NAME:LINE:COLUMN, the kind, the message, and
// then, when given, a file name as the user gave it and `after`. A note is
// printed only with --verbose. Counts it. Line 0 prints NAME alone, column
// 0 NAME:LINE.
void report(check_run& run, std::size_t line_number, std::size_t column, const char* kind, const text_line& message,
            const char* name_after = nullptr, const char* after = nullptr);

// Prints a note under the last diagnostic, when that one was printed; it
// is not counted.
void report_under(check_run& run, std::size_t line_number, std::size_t column, const text_line& message,
                  const char* name_after = nullptr, const char* after = nullptr);

// Prints the summary line of a list checked, "NAME: N cards, E errors, W
// warnings", and writes out the report; notes in `result` whether the
// report's reader has gone.
void print_summary(const char* name, check_result& result);

// The column, counted from 1 as a terminal shows it, of the byte at
// `offset` of a line: a tab goes to the next multiple of 8, and each byte
// of a Shift-JIS character takes one column (a double-byte character is as
// wide as two).
std::size_t column_of(const char* line, std::size_t offset);

}  // namespace qfind
