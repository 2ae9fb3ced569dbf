// The line editor on POSIX systems, over the editline library (libedit),
// which is loaded with dlopen the first time a line is to be edited: the
// program links no library for it, and a run that reads a file, a pipe or
// nothing at all starts as fast as without it. The declarations come from
// the library's own header.
//
// The library works in the user's UTF-8; the rest of the program never sees
// a locale, so one is set for this thread only while the library runs.
#include "platform/line_editor.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include <dlfcn.h>
#include <fcntl.h>
#include <histedit.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/encoding.h"
#include "platform/output.h"
#include "platform/system.h"
#include "platform/terminal.h"
#include "texts.h"

namespace qfind {
namespace {

// ---- The library -------------------------------------------------------------

struct editline_library {
    decltype(&::el_init) init;
    decltype(&::el_end) end;
    decltype(&::el_gets) gets;
    decltype(&::el_set) set;
    decltype(&::el_wset) wide_set;
    decltype(&::el_line) line;
    decltype(&::el_insertstr) insert;
    decltype(&::el_deletestr) erase;
    decltype(&::el_cursor) cursor;
    decltype(&::history_init) history_init;
    decltype(&::history_end) history_end;
    decltype(&::history) history;
};

template <typename Function>
bool find(void* library, const char* name, Function& function)
{
    void* address = ::dlsym(library, name);
    std::memcpy(&function, &address, sizeof function);
    return address != nullptr;
}

bool load(editline_library& lib)
{
    void* library = ::dlopen("libedit.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return false;
    const bool found = find(library, "el_init", lib.init) && find(library, "el_end", lib.end) &&
                       find(library, "el_gets", lib.gets) && find(library, "el_set", lib.set) && find(library, "el_wset", lib.wide_set) &&
                       find(library, "el_line", lib.line) && find(library, "el_insertstr", lib.insert) &&
                       find(library, "el_deletestr", lib.erase) && find(library, "el_cursor", lib.cursor) && find(library, "history_init", lib.history_init) &&
                       find(library, "history_end", lib.history_end) && find(library, "history", lib.history);
    if (!found)
        ::dlclose(library);
    return found;
}

// ---- The editor's state --------------------------------------------------------

enum class state { NOT_STARTED, EDITING, PLAIN };

constinit state editor_state = state::NOT_STARTED;
constinit editline_library lib = {};
constinit EditLine* editor = nullptr;
constinit History* history = nullptr;
constinit locale_t utf8_locale = nullptr;
constinit line_completer completer = nullptr;

// The prompt of the line being edited: what the terminal showed last.
constinit char prompt[SHOWN_TAIL_MOST + 1] = {};

// The line typed last, handed to the stream a piece at a time when it does
// not fit at once. The library keeps it until the next line is edited.
constinit const char* typed = nullptr;
constinit std::size_t typed_left = 0;

// How much output the terminal had got when the last line was typed: when
// nothing has come since, the line reader wants more for the same command
// (the line was a comment), and the terminal stands at the start of a line.
constinit std::uint64_t written_when_typed = 0;
constinit bool typed_a_command = false;

// The UTF-8 of the edited lines through the converter of typed text.
constinit input_converter edited = {};

// The library runs in the user's UTF-8, for this thread only.
struct utf8_scope {
    locale_t before;
    utf8_scope() : before(::uselocale(utf8_locale)) {}
    ~utf8_scope() { ::uselocale(before); }
    utf8_scope(const utf8_scope&) = delete;
    utf8_scope& operator=(const utf8_scope&) = delete;
};

bool is_utf8(locale_t locale)
{
    const char* codeset = ::nl_langinfo_l(CODESET, locale);
    return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0;
}

// The user's own locale when it is UTF-8 (it knows the widths the terminal
// gives), or else the C library's UTF-8 one.
locale_t find_utf8_locale()
{
    static constexpr const char* names[] = {"", "C.UTF-8"};
    for (const char* name : names) {
        locale_t locale = ::newlocale(LC_CTYPE_MASK, name, nullptr);
        if (locale != nullptr && is_utf8(locale))
            return locale;
        if (locale != nullptr)
            ::freelocale(locale);
    }
    return nullptr;
}

// ---- The history file ----------------------------------------------------------

constexpr int HISTORY_MOST = 1000;
// A file longer than this is no history that this program wrote.
constexpr std::size_t HISTORY_FILE_MOST = 1024 * 1024;

// The directory of the history: $XDG_STATE_HOME/qfind, or
// ~/.local/state/qfind when that is not set to an absolute path. `base` is
// where the part that may be created begins. False when there is none.
bool history_directory(char* path, std::size_t room, std::size_t& base)
{
    const char* state_home = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    int length = 0;
    if (state_home != nullptr && state_home[0] == '/') {
        length = std::snprintf(path, room, "%s/qfind", state_home);
        base = 0;
    } else if (home != nullptr && home[0] == '/') {
        length = std::snprintf(path, room, "%s/.local/state/qfind", home);
        base = std::strlen(home);
    } else {
        return false;
    }
    return length > 0 && static_cast<std::size_t>(length) < room;
}

// Opens the history's directory, creating it and what is missing of its
// parents (mode 0700) when `create`. It must be a directory of its own,
// no link to another place: -1 otherwise.
int open_history_directory(bool create)
{
    char path[4096];
    std::size_t base = 0;
    if (!history_directory(path, sizeof path, base))
        return -1;
    if (create) {
        for (std::size_t at = base + 1; path[at - 1] != 0; ++at) {
            if (path[at] != '/' && path[at] != 0)
                continue;
            const char kept = path[at];
            path[at] = 0;
            if (::mkdir(path, 0700) != 0 && errno != EEXIST)
                return -1;
            path[at] = kept;
        }
    }
    return ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

void enter_history(const char* line)
{
    HistEvent event;
    lib.history(history, &event, H_ENTER, line);
}

void load_history()
{
    const int directory = open_history_directory(false);
    if (directory < 0)
        return;
    const int fd = ::openat(directory, "history", O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    ::close(directory);
    if (fd < 0)
        return;
    struct stat about {};
    char* text = nullptr;
    std::size_t size = 0;
    if (::fstat(fd, &about) == 0 && S_ISREG(about.st_mode) &&
        static_cast<std::size_t>(about.st_size) <= HISTORY_FILE_MOST) {
        text = static_cast<char*>(std::malloc(static_cast<std::size_t>(about.st_size) + 1));
        while (text != nullptr && size < static_cast<std::size_t>(about.st_size)) {
            const ssize_t got = ::read(fd, text + size, static_cast<std::size_t>(about.st_size) - size);
            if (got <= 0)
                break;
            size += static_cast<std::size_t>(got);
        }
    }
    ::close(fd);
    if (text == nullptr)
        return;
    text[size] = 0;
    for (char* line = text; *line != 0;) {
        char* end = std::strchr(line, '\n');
        if (end != nullptr)
            *end = 0;
        if (*line != 0)
            enter_history(line);
        if (end == nullptr)
            break;
        line = end + 1;
    }
    std::free(text);
}

bool write_all(int fd, const char* bytes, std::size_t count)
{
    while (count != 0) {
        const ssize_t done = ::write(fd, bytes, count);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes += done;
        count -= static_cast<std::size_t>(done);
    }
    return true;
}

// Writes the history, oldest first, to a new file of this run's own that
// then takes the place of the old one, so that a reader never sees half
// of it. Whatever fails, the history is left as it was, without a word.
void save_history()
{
    const int directory = open_history_directory(true);
    if (directory < 0)
        return;
    char name[32] = "history.";
    const auto made = std::to_chars(name + 8, name + sizeof name - 1, static_cast<long>(::getpid()));
    *made.ptr = 0;
    const int fd = ::openat(directory, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        ::close(directory);
        return;
    }
    bool written = true;
    HistEvent event;
    for (int more = lib.history(history, &event, H_LAST); more >= 0 && written;
         more = lib.history(history, &event, H_PREV)) {
        written = write_all(fd, event.str, std::strlen(event.str)) && write_all(fd, "\n", 1);
    }
    written = ::close(fd) == 0 && written;
    if (!written || ::renameat(directory, name, directory, "history") != 0)
        ::unlinkat(directory, name, 0);
    ::close(directory);
}

bool keeps_history()
{
    const char* value = std::getenv("QFIND_HISTORY");
    return value == nullptr || std::strcmp(value, "off") != 0;
}

// At the end of the run: the history is written and the library lets go of
// the terminal.
void finish_editor()
{
    const utf8_scope scope;
    if (keeps_history())
        save_history();
    lib.end(editor);
    lib.history_end(history);
}

// ---- Completion -----------------------------------------------------------------

// The state of the line after the last Tab: a second Tab on the same line
// lists what the first could not settle.
constinit char after_tab[4 * COMPLETION_TEXT_SIZE] = {};
constinit std::size_t after_tab_cursor = static_cast<std::size_t>(-1);

constinit completion found = {};

// Converts `count` bytes of the program's Shift-JIS into `out` (room for
// OUTPUT_GROWTH * (count + 1) bytes plus a zero) as the terminal shows them.
std::size_t shown_utf8(const char* text, std::size_t count, char* out, bool caret)
{
    output_converter converter;
    auto* into = reinterpret_cast<unsigned char*>(out);
    std::size_t stored = convert_output(converter, reinterpret_cast<const unsigned char*>(text), count, into, true, caret);
    stored += finish_output(converter, into + stored, true, caret);
    out[stored] = 0;
    return stored;
}

// Converts typed UTF-8 into the program's bytes, as a typed line is.
std::size_t typed_sjis(const char* text, std::size_t count, char* out)
{
    std::memcpy(out, text, count);
    auto* bytes = reinterpret_cast<unsigned char*>(out);
    const input_step step = convert_input(bytes, count, bytes, true);
    out[step.stored] = 0;
    return step.stored;
}

// The columns of the terminal.
int terminal_width()
{
    winsize size {};
    if (::ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

// The columns that `text` (UTF-8) takes on the terminal.
int width_of(const char* text)
{
    int width = 0;
    std::mbstate_t shift {};
    const std::size_t length = std::strlen(text);
    for (std::size_t at = 0; at < length;) {
        wchar_t c = 0;
        const std::size_t used = std::mbrtowc(&c, text + at, length - at, &shift);
        if (used == 0 || used > length - at) {
            ++width;
            ++at;
            shift = {};
            continue;
        }
        const int columns = ::wcwidth(c);
        width += columns > 0 ? columns : 0;
        at += used;
    }
    return width;
}

void put_terminal(const char* text, std::size_t count)
{
    write_standard_output(reinterpret_cast<const unsigned char*>(text), count);
}

// Lists the names found below the line being edited, in columns as a shell
// lists file names, and how many more there are.
void list_names()
{
    static char shown[COMPLETION_LISTED][OUTPUT_GROWTH * (COMPLETION_TEXT_SIZE + 1) + 1];
    int widest = 0;
    for (std::size_t k = 0; k < found.listed; ++k) {
        shown_utf8(found.names[k], std::strlen(found.names[k]), shown[k], true);
        const int width = width_of(shown[k]);
        widest = width > widest ? width : widest;
    }
    const int column = widest + 2;
    const std::size_t columns = column < terminal_width() ? static_cast<std::size_t>(terminal_width() / column) : 1;
    const std::size_t rows = (found.listed + columns - 1) / columns;
    std::fflush(stdout);
    put_terminal("\r\n", 2);
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t k = row; k < found.listed; k += rows) {
            put_terminal(shown[k], std::strlen(shown[k]));
            if (k + rows < found.listed) {
                for (int pad = width_of(shown[k]); pad < column; ++pad)
                    put_terminal(" ", 1);
            }
        }
        put_terminal("\r\n", 2);
    }
    if (found.found > found.listed) {
        char more[64];
        char digits[24];
        const auto made = std::to_chars(digits, digits + sizeof digits, found.found - found.listed);
        std::size_t count = shown_utf8(MORE_NAMES_BEFORE, std::strlen(MORE_NAMES_BEFORE), more, false);
        put_terminal(more, count);
        put_terminal(digits, static_cast<std::size_t>(made.ptr - digits));
        count = shown_utf8(MORE_NAMES_AFTER, std::strlen(MORE_NAMES_AFTER), more, false);
        put_terminal(more, count);
        put_terminal("\r\n", 2);
    }
}

void remember_line(const LineInfo* line)
{
    const auto length = static_cast<std::size_t>(line->lastchar - line->buffer);
    if (length >= sizeof after_tab) {
        after_tab_cursor = static_cast<std::size_t>(-1);
        return;
    }
    std::memcpy(after_tab, line->buffer, length);
    after_tab[length] = 0;
    after_tab_cursor = static_cast<std::size_t>(line->cursor - line->buffer);
}

bool same_as_after_tab(const LineInfo* line)
{
    const auto length = static_cast<std::size_t>(line->lastchar - line->buffer);
    return after_tab_cursor == static_cast<std::size_t>(line->cursor - line->buffer) &&
           length < sizeof after_tab && after_tab[length] == 0 && std::memcmp(after_tab, line->buffer, length) == 0;
}

// Tab: the word before the cursor completed from the card list of the
// command's side, or the side and method words from their letters.
unsigned char complete_word(EditLine* el, int)
{
    const LineInfo* line = lib.line(el);
    const bool again = same_as_after_tab(line);
    const auto before = static_cast<std::size_t>(line->cursor - line->buffer);
    char typed_line[COMPLETION_TEXT_SIZE];
    if (completer == nullptr || before >= sizeof typed_line)
        return CC_ERROR;
    const std::size_t length = typed_sjis(line->buffer, before, typed_line);
    found = completion{};
    completer(typed_line, found);
    if (found.found == 0)
        return CC_ERROR;

    unsigned char result = CC_NORM;
    if (found.replacement[0] != 0) {
        // The replacement goes in only when the terminal's characters give
        // the program its bytes back: some codes of code page 932 share a
        // character with others, and a completed word must find its card.
        static char text[OUTPUT_GROWTH * (COMPLETION_TEXT_SIZE + 1) + 1];
        char back[sizeof text];
        const std::size_t size = std::strlen(found.replacement);
        const std::size_t count = shown_utf8(found.replacement, size, text, false);
        const bool exact = typed_sjis(text, count, back) == size && std::memcmp(back, found.replacement, size) == 0;
        const char* old_word = typed_line + found.word_start;
        if (exact && std::strcmp(old_word, found.replacement) != 0) {
            int characters = 0;
            for (std::size_t at = found.word_start; at < length; ++at, ++characters) {
                if (is_lead_byte(static_cast<unsigned char>(typed_line[at])) && at + 1 < length)
                    ++at;
            }
            lib.erase(el, characters);
            lib.insert(el, text);
            result = CC_REFRESH;
        }
    }
    if (result == CC_NORM && again && found.found > 1) {
        list_names();
        result = CC_REDISPLAY;
    }
    remember_line(lib.line(el));
    return result;
}

// Ctrl-D: the end of the input on an empty line, as the terminal has it,
// and nothing shown for it; elsewhere it deletes the character under the
// cursor, as in a shell.
unsigned char end_or_delete(EditLine* el, int)
{
    const LineInfo* line = lib.line(el);
    if (line->buffer == line->lastchar)
        return CC_EOF;
    if (line->cursor == line->lastchar)
        return CC_NORM;
    lib.cursor(el, 1);
    lib.erase(el, 1);
    return CC_REFRESH;
}

// ---- Reading a line ----------------------------------------------------------------

char* current_prompt(EditLine*)
{
    return prompt;
}

bool start_editor()
{
    utf8_locale = find_utf8_locale();
    if (utf8_locale == nullptr)
        return false;
    if (!load(lib)) {
        ::freelocale(utf8_locale);
        return false;
    }
    const utf8_scope scope;
    editor = lib.init("qfind", stdin, stdout, stderr);
    history = lib.history_init();
    if (editor == nullptr || history == nullptr)
        return false;
    HistEvent event;
    lib.history(history, &event, H_SETSIZE, HISTORY_MOST);
    lib.history(history, &event, H_SETUNIQUE, 1);
    lib.set(editor, EL_EDITOR, "emacs");
    // The library stops and redraws the line at Ctrl-Z, and follows a
    // change of the window's size.
    lib.set(editor, EL_SIGNAL, 1);
    lib.set(editor, EL_PROMPT, current_prompt);
    lib.set(editor, EL_HIST, lib.history, history);
    // Ctrl-U and Ctrl-W erase back from the cursor, as in a shell.
    lib.set(editor, EL_BIND, "^U", "vi-kill-line-prev", nullptr);
    lib.set(editor, EL_BIND, "^W", "ed-delete-prev-word", nullptr);
    // The keys of the program's own; named in wide text, which the library
    // keeps as it is given (it would copy narrow names and never free them).
    lib.wide_set(editor, EL_ADDFN, L"qfind-complete", L"complete a card name", complete_word);
    lib.set(editor, EL_BIND, "^I", "qfind-complete", nullptr);
    lib.wide_set(editor, EL_ADDFN, L"qfind-end-or-delete", L"end the input or delete a character", end_or_delete);
    lib.set(editor, EL_BIND, "^D", "qfind-end-or-delete", nullptr);
    if (keeps_history())
        load_history();
    std::atexit(finish_editor);
    return true;
}

// Edits one line. False at the end of the input (`ended`) or when the
// terminal could not be read.
bool edit_line(bool& ended)
{
    const shown_tail tail = out_shown_tail();
    // After a line the terminal stands at the start of the next one.
    const bool continued = tail.written == written_when_typed && written_when_typed != 0;
    const std::size_t count = continued ? 0 : tail.count;
    std::memcpy(prompt, tail.bytes, count);
    prompt[count] = 0;
    // The prompt is on the screen already; the library writes it again
    // from the start of the line, as it draws the line with it.
    if (count != 0)
        put_terminal("\r", 1);

    int got = 0;
    {
        const utf8_scope scope;
        // An interrupt key that arrives while the library has its own
        // handler installed waits until the program's "ignore" is back,
        // and is dropped then.
        sigset_t interrupt, before;
        sigemptyset(&interrupt);
        sigaddset(&interrupt, SIGINT);
        ::sigprocmask(SIG_BLOCK, &interrupt, &before);
        typed = lib.gets(editor, &got);
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
    }
    written_when_typed = out_shown_tail().written;
    if (typed == nullptr || got <= 0) {
        ended = got == 0;
        typed_left = 0;
        // Ctrl-D leaves the cursor after the prompt; the line is ended
        // there, as the prompt loop expects the terminal to stand at the
        // start of a line after the end of the input.
        if (ended && count != 0)
            put_terminal("\n", 1);
        return false;
    }
    typed_left = static_cast<std::size_t>(got);

    // A line typed at a prompt, or after a comment line typed there, is a
    // command; an answer to the pager is not kept.
    const bool command = count != 0 || (continued && typed_a_command);
    typed_a_command = command;
    std::size_t length = typed_left;
    while (length != 0 && (typed[length - 1] == '\n' || typed[length - 1] == '\r'))
        --length;
    if (command && length != 0) {
        static char entry[4096];
        if (length < sizeof entry) {
            std::memcpy(entry, typed, length);
            entry[length] = 0;
            const utf8_scope scope;
            enter_history(entry);
        }
    }
    return true;
}

// The UTF-8 of the edited lines, a piece at a time.
long edited_bytes(void*, unsigned char* into, std::size_t capacity)
{
    if (typed_left == 0) {
        bool ended = false;
        if (!edit_line(ended))
            return ended ? 0 : -1;
    }
    const std::size_t count = typed_left < capacity ? typed_left : capacity;
    std::memcpy(into, typed, count);
    typed += count;
    typed_left -= count;
    return static_cast<long>(count);
}

bool is_off(const char* value)
{
    return value != nullptr && std::strcmp(value, "off") == 0;
}

}  // namespace

bool line_editor_wanted()
{
    if (!user_terminal.input_terminal || !user_terminal.output_terminal || !user_terminal.input_utf8 ||
        !user_terminal.output_utf8)
        return false;
    const char* term = std::getenv("TERM");
    return term != nullptr && term[0] != 0 && std::strcmp(term, "dumb") != 0 && !is_off(std::getenv("QFIND_EDIT"));
}

long read_edited_input(void* context, unsigned char* into, std::size_t capacity)
{
    if (editor_state == state::NOT_STARTED)
        editor_state = start_editor() ? state::EDITING : state::PLAIN;
    if (editor_state == state::PLAIN)
        return read_user_input(context, into, capacity);
    // Keys typed once the prompt shows are the editor's to echo: the
    // terminal stops echoing before the prompt is written. The library
    // takes a terminal that is not in canonical mode for one of its own,
    // and puts back the terminal's own modes when the line is done.
    termios modes {};
    if (typed_left == 0 && ::tcgetattr(0, &modes) == 0 && (modes.c_lflag & ICANON) != 0) {
        modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
        modes.c_cc[VMIN] = 1;
        modes.c_cc[VTIME] = 0;
        ::tcsetattr(0, TCSANOW, &modes);
    }
    // What is still to be shown goes first: its last line is the prompt.
    out_flush();
    edited.raw = edited_bytes;
    return read_converted(&edited, into, capacity);
}

const char* line_editor_version()
{
    return VERSION_EDITING;
}

void set_line_completer(line_completer function)
{
    completer = function;
}

}  // namespace qfind
