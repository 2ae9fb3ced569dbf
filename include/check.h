// qfind-check: tells the people who write card lists where a list is
// broken, why, and what a search would silently lose, and makes a card list
// of UTF-8 text. It reads a list with the line reader and the record walk
// of the search, so its verdict and its card count are the search's own.
#pragma once

#include <cstddef>

#include "cardfile.h"

namespace qfind {

struct check_options {
    bool verbose = false;  // show the notes too
    bool strict = false;   // warnings count as errors for the exit status
};

// What one list gave.
struct check_result {
    std::size_t cards = 0;          // records a search reads before it stops
    std::size_t errors = 0;         // malformed records and cards no search can find
    std::size_t warnings = 0;
    std::size_t notes = 0;
    std::size_t first_error_line = 0;  // where a search stops; 0 when it never does
    bool unreadable = false;        // the list could not be opened, or a read failed
    bool output_gone = false;       // the report's reader has gone: the run ends
};

// Checks the list whose raw bytes come from `supply`, printing each
// diagnostic as "NAME:LINE:COLUMN: error|warning|note: message" with its
// notes under it, `name` being the list's name as the user gave it. Prints
// no summary. Stops early when the report's reader has gone.
check_result check_list(const char* name, byte_supply supply, void* context, const check_options& options);

// Opens the file `name` ("-": standard input), checks it and prints its
// summary line. A file that cannot be opened gets a line saying so, with
// the system's reason, and comes back unreadable.
check_result check_file(const char* name, const check_options& options);

// --convert: reads the file `name` ("-" or null: standard input) as UTF-8
// text, with or without a byte-order mark and with LF or CR LF line ends,
// and writes it to standard output as a card list, Shift-JIS with CR LF
// line ends; a character without a Shift-JIS form, or bytes that are no
// UTF-8, are an error at their line and column, and then nothing is
// written. The list written is then checked, the diagnostics and the
// summary going to standard error. The exit status: 0, 1 when the list
// was not written or its check found an error (or, with --strict, a
// warning), 2 when the file could not be read or the list or the report
// could not be written.
int convert_main(const char* name, const check_options& options);

// The program: options anywhere before "--", the files (corp.txt and
// runner.txt when none is given), and the exit status: 0 when no list has
// an error, 1 when one has (or, with --strict, a warning), 2 when one cannot
// be read, the report cannot be written, or the options are wrong.
int check_main(int argc, char** argv);

}  // namespace qfind
