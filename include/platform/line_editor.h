// The line editor at a UTF-8 terminal: standard input's bytes when the user
// types at a terminal that can edit, recall earlier commands and complete
// card names. It is only a byte source: it gives the line that was typed,
// with its LF, converted to Shift-JIS as typed text always is, and the line
// reader, the prompt loop and the pager read it as they read any typed
// input. The editing itself is the system's editline library, loaded when
// it is first needed, so that runs that never edit do not pay for it.
#pragma once

#include <cstddef>

namespace qfind {

// True when standard input is to be read through the editor: both standard
// streams are terminals that start-up found to speak UTF-8, TERM is set and
// is not "dumb", and QFIND_EDIT is not "off". Always false in a build
// without the editor.
bool line_editor_wanted();

// The supply under standard input when line_editor_wanted(): the edited
// line, as read_user_input would have given it. Whatever the terminal shows
// on its last line (platform/output.h) is the editor's prompt. When the
// library cannot be loaded, it reads as read_user_input does, for the rest
// of the run. Results as a byte_supply's; 0 at Ctrl-D on an empty line,
// after which the terminal has moved to a new line.
long read_edited_input(void* context, unsigned char* into, std::size_t capacity);

// The line of --version that tells how this build edits typed lines, or
// nullptr where the system's console does that itself.
const char* line_editor_version();

// ---- Completion ------------------------------------------------------------

// What Tab completes, found by the program's console for the editor. The
// line and every text here are the program's Shift-JIS bytes.
inline constexpr std::size_t COMPLETION_LISTED = 100;     // names listed at most
inline constexpr std::size_t COMPLETION_TEXT_SIZE = 512;  // a name, its quotes and a zero
struct completion {
    std::size_t word_start = 0;                 // where the word to be replaced begins
    char replacement[COMPLETION_TEXT_SIZE] = {};  // what takes its place; empty: nothing
    std::size_t found = 0;                      // how many different candidates there are
    std::size_t listed = 0;                     // how many of them stand in `names`
    char names[COMPLETION_LISTED][COMPLETION_TEXT_SIZE] = {};
};

// Fills `result` (as it is on construction) for `line`, the zero-ended
// text before the cursor.
using line_completer = void (*)(const char* line, completion& result);

// Gives the editor its completer; without one Tab completes nothing.
void set_line_completer(line_completer completer);

}  // namespace qfind
