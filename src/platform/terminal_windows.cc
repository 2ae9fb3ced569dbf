// What start-up decides about the user's side on Windows. A console whose
// code page is 932 shows and gives Shift-JIS, the program's own bytes; any
// other console is written and read in its own characters (WriteConsoleW,
// ReadConsoleW) after converting with code page 932. Arguments come from
// the wide command line (main_windows.cc), so they are intact on any
// Windows. QFIND_ENCODING=cp932 passes the bytes on any console;
// QFIND_ENCODING=utf-8 makes files and pipes UTF-8 too.
#include "platform/terminal.h"

#include <cstdlib>

#include <windows.h>

#include "platform/encoding.h"
#include "platform/system.h"
#include "texts.h"

namespace qfind {

constinit terminal_state user_terminal = {};

namespace {

constexpr UINT CODE_PAGE = 932;

bool same_nocase(const char* text, const char* word)
{
    for (; *word != 0; ++text, ++word) {
        const char c = *text >= 'A' && *text <= 'Z' ? static_cast<char>(*text - 'A' + 'a') : *text;
        if (c != *word)
            return false;
    }
    return *text == 0;
}

}  // namespace

// A file or a pipe has no code page of its own to follow, so the usage and
// the version go there as Shift-JIS like everything else (`for_people` is
// not looked at).
void start_terminal(int, char**, bool)
{
    terminal_state state;
    state.input_terminal = is_terminal(0) == 1;
    state.output_terminal = is_terminal(1) == 1;

    const char* value = std::getenv("QFIND_ENCODING");
    const bool bytes = value != nullptr && (same_nocase(value, "cp932") || same_nocase(value, "sjis") ||
                                            same_nocase(value, "shift_jis"));
    const bool everywhere = value != nullptr && (same_nocase(value, "utf-8") || same_nocase(value, "utf8"));
    if (value != nullptr && value[0] != 0 && !bytes && !everywhere && !same_nocase(value, "auto"))
        write_error_line(WARN_UNKNOWN_ENCODING);
    if (!bytes) {
        state.input_utf8 = everywhere || (state.input_terminal && GetConsoleCP() != CODE_PAGE);
        state.output_utf8 = everywhere || (state.output_terminal && GetConsoleOutputCP() != CODE_PAGE);
        if ((state.input_utf8 || state.output_utf8) && !load_code_tables()) {
            write_error_line(WARN_NO_CONVERTER);
            state.input_utf8 = state.output_utf8 = false;
        }
    }
    user_terminal = state;
}

}  // namespace qfind
