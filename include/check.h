// qfind-check: tells the people who write card lists where a list is
// broken and what a search would silently lose. It reads a list with the
// line reader and the record walk of the search, so its verdict and its card
// count are the search's own.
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
    std::size_t errors = 0;         // malformed records, the first one included
    std::size_t warnings = 0;
    std::size_t notes = 0;
    std::size_t first_error_line = 0;  // where a search stops; 0 when it never does
    bool unreadable = false;        // a read failed
};

// Checks the list whose raw bytes come from `supply`, printing one
// diagnostic a line as "NAME:LINE: error|warning|note: ...", `name` being
// the list's name as the user gave it. Prints no summary.
check_result check_list(const char* name, byte_supply supply, void* context, const check_options& options);

// Opens the file `name`, checks it and prints its summary line. A file that
// cannot be opened gets a line saying so and comes back unreadable.
check_result check_file(const char* name, const check_options& options);

// The program: options, the files (corp.txt and runner.txt when none is
// given), and the exit status: 0 when no list has an error, 1 when one has
// (or, with --strict, a warning), 2 when one cannot be read or the options
// are wrong.
int check_main(int argc, char** argv);

}  // namespace qfind
