// What start-up decides about the user's side on POSIX systems: the user's
// encoding from QFIND_ENCODING or the locale, the terminal tests of both
// standard descriptors, and the arguments in the program's Shift-JIS.
#include "platform/terminal.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

#include <langinfo.h>

#include "platform/encoding.h"
#include "platform/system.h"
#include "texts.h"

namespace qfind {

constinit terminal_state user_terminal = {};

namespace {

enum class choice { UNSET, UTF8, BYTES, UNKNOWN };

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when `text` begins with `word` (small letters), in any case.
bool begins_nocase(const char* text, const char* word)
{
    for (; *word != 0; ++text, ++word) {
        if (lower(*text) != *word)
            return false;
    }
    return true;
}

bool same_nocase(const char* text, const char* word)
{
    return begins_nocase(text, word) && text[std::strlen(word)] == 0;
}

// True when `name` holds "utf-8" or "utf8" in any case, as locale names and
// code set names write it.
bool names_utf8(const char* name)
{
    for (; *name != 0; ++name) {
        if (begins_nocase(name, "utf-8") || begins_nocase(name, "utf8"))
            return true;
    }
    return false;
}

// QFIND_ENCODING: unset, empty or auto leave the choice to the locale, and
// so does a value that names no encoding, which start-up tells of.
choice chosen_encoding()
{
    const char* value = std::getenv("QFIND_ENCODING");
    if (value == nullptr || value[0] == 0 || same_nocase(value, "auto"))
        return choice::UNSET;
    if (same_nocase(value, "utf-8") || same_nocase(value, "utf8"))
        return choice::UTF8;
    if (same_nocase(value, "cp932") || same_nocase(value, "sjis") || same_nocase(value, "shift_jis"))
        return choice::BYTES;
    return choice::UNKNOWN;
}

// The locale's code set. A locale that is named but not installed makes
// setlocale fail; its name still says what the terminal speaks.
bool locale_is_utf8()
{
    bool utf8 = false;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        utf8 = names_utf8(nl_langinfo(CODESET));
    } else {
        static constexpr const char* variables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
        for (const char* variable : variables) {
            const char* value = std::getenv(variable);
            if (value != nullptr && value[0] != 0) {
                utf8 = names_utf8(value);
                break;
            }
        }
    }
    // Nothing else in the program is to see a locale.
    std::setlocale(LC_CTYPE, "C");
    return utf8;
}

}  // namespace

void start_terminal(int argc, char** argv, bool for_people)
{
    terminal_state state;
    state.input_terminal = is_terminal(0) == 1;
    state.output_terminal = is_terminal(1) == 1;

    bool arguments = false;
    for (int i = 1; i < argc && !arguments; ++i) {
        for (const char* c = argv[i]; *c != 0; ++c)
            arguments |= static_cast<unsigned char>(*c) >= 0x80;
    }
    // Redirected streams stay Shift-JIS unless the user asked for UTF-8
    // everywhere, and the shell hands arguments over in the locale's
    // encoding. A run with nothing to convert either way does not look at
    // the locale, which costs time and memory.
    const choice chosen = chosen_encoding();
    if (chosen == choice::UNKNOWN)
        write_error_line(WARN_UNKNOWN_ENCODING);
    const bool everywhere = chosen == choice::UTF8;
    const bool may_convert = state.input_terminal || state.output_terminal || arguments || for_people;
    const bool utf8 = everywhere || (chosen != choice::BYTES && may_convert && locale_is_utf8());
    if (utf8 && !load_code_tables()) {
        write_error_line(WARN_NO_CONVERTER);
    } else if (utf8) {
        state.input_utf8 = everywhere || state.input_terminal;
        state.output_utf8 = everywhere || state.output_terminal || for_people;
        for (int i = 1; i < argc; ++i)
            convert_argument(argv[i]);
    }
    user_terminal = state;
}

}  // namespace qfind
