// What start-up decided about the user's side of qfind: whether standard
// input and standard output are terminals, and whether the text exchanged
// there is the user's UTF-8 instead of the program's own Shift-JIS. Decided
// once, before the banner, and read by the output layer, standard input, the
// prompt and the pager.
#pragma once

#include <cstddef>

namespace qfind {

struct terminal_state {
    bool input_terminal = false;   // standard input is a terminal: the prompt is shown
    bool output_terminal = false;  // standard output is a terminal: the pager, line at a time
    bool input_utf8 = false;       // standard input is read as UTF-8 and converted
    bool output_utf8 = false;      // standard output is converted to UTF-8
};

// The decision; all false until start_terminal has run. Tests and fuzz
// targets may set it directly.
extern terminal_state user_terminal;

// Decides `user_terminal` from the descriptors and the environment:
// QFIND_ENCODING when set to utf-8/utf8 (everything converted, also when
// redirected) or cp932/sjis/shift_jis (nothing converted); otherwise the
// locale of LC_CTYPE, or when that locale is not installed the first
// non-empty of LC_ALL, LC_CTYPE and LANG, where UTF-8 converts what is a
// terminal. The locale is put back to "C" afterwards. With `for_people`
// (the run prints the usage or the version, texts that only a person
// reads) standard output follows the user's encoding also when it is a
// file or a pipe. Arguments are taken as convert_argument says when the
// user's encoding is UTF-8. Another value of QFIND_ENCODING than those and
// auto or empty, and UTF-8 asked for when the converter cannot be had, are
// told in one line each on standard error; the run goes on, in the second
// case converting nothing.
void start_terminal(int argc, char** argv, bool for_people = false);

// The supply under standard input: the descriptor that `context` points to,
// read as it is, or converted from UTF-8 when start-up decided so. Results
// as a byte_supply's.
long read_user_input(void* context, unsigned char* into, std::size_t capacity);

// True when the last read of standard input gave the end of the data and
// no bytes: at a terminal, Ctrl-D on a line of its own, after which the
// terminal has not moved to a new line.
bool user_input_ended_bare();

}  // namespace qfind
