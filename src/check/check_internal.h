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
    // The line's room is one of a few kept apart for the lines under way,
    // taken for the object's life, so that no line lies on the stack: the
    // checker runs in a small stack. The lines are built one inside another
    // at most a few deep; past that the lines share one last room, where
    // what they hold may mix, but nothing is written outside it.
    char* bytes;
    std::size_t count = 0;
    text_line();
    ~text_line();
    text_line(const text_line&) = delete;
    text_line& operator=(const text_line&) = delete;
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
    // The line that has ended, told once the reader tells of a later line
    // or the walk reads on.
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

// A diagnostic of the record walk, told after what the reader told of the
// lines read so far.
void tell(check_run& run, std::size_t line_number, std::size_t column, const char* kind, const text_line& message);

// What a kept line of a record is.
constexpr int LINE_READ = 0;          // a line the reader delivered
constexpr int LINE_COMMENT = 1;       // a comment line the reader skipped (its bytes are not kept)
constexpr int LINE_PIECE = 2;         // a later piece of a line cut after 255 bytes
constexpr int LINE_COMMENT_TAIL = 3;  // a later piece of a comment line, delivered as a line

struct kept_line {
    std::size_t line;
    std::size_t length;
    int kind;
    char bytes[LINE_SIZE];
};

// The lines from the start of a record on: a record and, after a malformed
// one, the lines up to the next "--". A record that needs more lines than
// this is explained by none of the usual mistakes.
struct record_lines {
    static constexpr std::size_t MOST = 64;
    kept_line lines[MOST];
    std::size_t count = 0;
    bool overflow = false;
};

// Tells a record whose separator's place, record.lines[failed], holds no
// "--": the cause where its shape shows one, what a search does there
// (`first_error`: it stops), and what each place was read from.
void tell_malformed(check_run& run, const record_lines& record, std::size_t failed, bool first_error);

// Tells a record that the end of the file cut: a search drops it. When
// one of the usual mistakes explains it, the mistake is told, as an error.
void tell_unended(check_run& run, const record_lines& record);

// Adds a field's bytes in quotes, at most a few of them, cut at a
// character's start.
void add_short(text_line& message, const char* bytes, std::size_t length);

// "this comment has N bytes, ...; ... the name "..." of a card": `tail` is
// the comment's piece that was read as a line.
void add_comment_tail(text_line& message, const kept_line& tail);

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
