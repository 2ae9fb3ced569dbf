// The parts of qfind-check: building a diagnostic line, the byte tests
// (CP932, UTF-8, showing bytes), and the scan of the raw bytes under the
// line reader.
#pragma once

#include <cstddef>

#include "check.h"
#include "platform/text_stream.h"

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

// True when `bytes` hold only valid CP932 text, tabs and CR LF pairs in
// lines of at most 254 bytes, so that every line between two of its LFs is
// a valid CP932 line as read_line delivers it and its raw bytes have
// nothing to tell; `lines` is then the number of LFs. False may also mean
// the test was not made: a build without the vector code never makes it.
bool cp932_text_clean(const unsigned char* bytes, std::size_t count, std::size_t& lines);

// True when the first `keep` bytes of `bytes` end with the first byte of a
// double-byte character whose second byte is cut off.
bool cut_inside_character(const unsigned char* bytes, std::size_t keep);

// True when `bytes` are valid UTF-8 and hold at least one character of more
// than one byte.
bool looks_like_utf8(const unsigned char* bytes, std::size_t count);

struct raw_scan;

// The state of one list being checked, shared by the record walk and the
// raw scan.
struct check_run {
    raw_scan* scan;
    const text_stream* stream;
    const char* name;
    const check_options* options;
    check_result result;
    bool crcrlf_told = false;
    bool lf_only_told = false;
    bool utf8_told = false;
    bool bom = false;             // the first line begins with a UTF-8 byte-order mark
    bool last_shown = false;      // the last diagnostic was printed, so its notes are too
};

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

// The scan of the raw bytes, the ones the text rules drop or hide included:
// it sits between the stream and the list's byte supply and looks at every
// byte once, up to where the stream has taken them, so that what it tells of
// a line comes with the line. It reports long lines, NUL bytes, lone CRs,
// CR CR LF and LF-alone line ends, and bytes after a Ctrl-Z.
struct raw_scan {
    check_run* run;
    byte_supply supply;
    void* context;
    const unsigned char* from = nullptr;  // first byte not yet scanned
    const unsigned char* to = nullptr;    // end of the bytes the supply gave last
    bool supply_ended = false;            // the supply gave its end or failed
    const unsigned char* clean_from = nullptr;  // the lines from here to clean_to are clean CP932 text
    const unsigned char* clean_to = nullptr;
    std::size_t clean_lines = 0;          // LFs from clean_from to clean_to
    bool clean_passed = false;            // the scan has gone over them
    // The physical line being scanned.
    std::size_t line = 1;
    std::size_t length = 0;               // bytes the text rules keep, LF not counted
    std::size_t nul_at = 0;               // 1 + offset of the first NUL, 0 for none
    std::size_t lone_crs = 0;
    bool after_cr = false;                // a CR was dropped; the next byte is taken as it is
    bool last_is_cr = false;              // the last byte kept is a CR
    bool comment = false;
    std::size_t lone_cr_column = 0;       // column of the first lone CR of the line, 0 for none
    std::size_t comment_line = 0;         // the last physical line that began with "#"
    std::size_t ctrl_z_line = 0;          // line of the Ctrl-Z that ended the list, 0 for none
    std::size_t ctrl_z_column = 0;
    const unsigned char* after_end = nullptr;  // the byte after that Ctrl-Z, in the last fill
};

// The byte supply that the stream reads through: scans what the stream has
// taken of the last bytes, then asks the list's own supply for more.
long raw_supply(void* scan, unsigned char* into, std::size_t capacity);

// Scans the bytes the stream has taken up to `next`: up to the last whole
// block of 16 bytes before it, or with `exact` up to `next` itself, so that
// everything the scan has to tell of the lines before `next` is told.
void raw_advance(raw_scan& scan, const unsigned char* next, bool exact);

// After the walk has stopped with the stream at `next`: finishes the last
// line and reports bytes after a Ctrl-Z, from what was read already (one
// more read when none of it is left), never reading the rest.
void raw_finish(raw_scan& scan, const unsigned char* next);

}  // namespace qfind
