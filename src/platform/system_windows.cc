// The interrupt keys, the console test and the descriptors on Windows.
//
// Card lists and standard input are read through the C runtime's descriptors
// in binary mode, so that our own text rules see every byte. The runtime's
// text mode follows rules of its own: it turns CR CR LF into CR LF before we
// see it, and after a Ctrl-Z it gives nothing more. Standard output stays in
// text mode, and the runtime writes each LF as CR LF. The console's code
// pages are left as the user set them: a console set to code page 932 gets
// the Shift-JIS bytes as they are; any other is written and read in its own
// characters when start-up decided so (terminal_windows.cc), the text being
// UTF-8 on our side of these functions.
#include "platform/system.h"

#include <cerrno>
#include <cstring>
#include <climits>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/terminal.h"

// Arguments reach main as the system splits the command line; a "*" or "?"
// in a search string is not expanded into file names.
extern "C" int _dowildcard;
int _dowildcard = 0;

namespace qfind {
namespace {

// A typed line is at most a few thousand bytes; older consoles refuse reads
// into buffers of 64 KiB and more.
constexpr DWORD CONSOLE_READ_SIZE = 16 * 1024;

constinit HANDLE console_input = nullptr;  // set when standard input is the console

// Ctrl-C and Ctrl-Break arrive as console events; taking them as handled
// keeps the run going. Closing the window or logging off still ends it.
BOOL WINAPI on_console_event(DWORD event)
{
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

HANDLE handle_of(int fd)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// The runtime marks a standard descriptor that the system gave no handle
// with -1, or -2 in newer runtimes.
bool is_open_handle(HANDLE handle)
{
    const std::intptr_t value = reinterpret_cast<std::intptr_t>(handle);
    return value != -1 && value != -2 && value != 0;
}

// The console hands over one typed line a read, ended by CR LF. A Ctrl-Z
// inside the line comes as the byte 0x1A; a line that begins with Ctrl-Z
// comes as a read of no bytes, the end of input. Ctrl-C or Ctrl-Break while
// the console collects a line also ends the read with no bytes, but with
// ERROR_OPERATION_ABORTED: that is no end of input, so the line is asked for
// again.
long read_console_characters(unsigned char* into, std::size_t capacity);

long read_console(unsigned char* into, std::size_t capacity)
{
    if (user_terminal.input_utf8)
        return read_console_characters(into, capacity);
    const DWORD count = capacity < CONSOLE_READ_SIZE ? static_cast<DWORD>(capacity) : CONSOLE_READ_SIZE;
    for (;;) {
        DWORD got = 0;
        SetLastError(ERROR_SUCCESS);
        const BOOL done = ReadFile(console_input, into, count, &got, nullptr);
        if (got == 0 && GetLastError() == ERROR_OPERATION_ABORTED)
            continue;
        if (!done)
            return -1;
        return static_cast<long>(got);
    }
}

// The same in the console's own characters, given as UTF-8: never more than
// three bytes for each character read.
long read_console_characters(unsigned char* into, std::size_t capacity)
{
    static wchar_t wide[CONSOLE_READ_SIZE];
    std::size_t count = capacity / 3 < CONSOLE_READ_SIZE ? capacity / 3 : CONSOLE_READ_SIZE;
    if (count == 0)
        count = 1;
    for (;;) {
        DWORD got = 0;
        SetLastError(ERROR_SUCCESS);
        const BOOL done = ReadConsoleW(console_input, wide, static_cast<DWORD>(count), &got, nullptr);
        if (got == 0 && GetLastError() == ERROR_OPERATION_ABORTED)
            continue;
        if (!done)
            return -1;
        if (got == 0)
            return 0;
        const int stored = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(got), reinterpret_cast<char*>(into),
                                               static_cast<int>(capacity < INT_MAX ? capacity : INT_MAX), nullptr,
                                               nullptr);
        return stored > 0 ? stored : -1;
    }
}

// UTF-8 to the console in its own characters, each LF as CR LF as the
// runtime's text mode writes it. The text comes in whole characters.
// Writes UTF-8 bytes to the console as its characters: WRITE_OK or
// WRITE_FAILED.
int write_console_characters(HANDLE console, const unsigned char* bytes, std::size_t count)
{
    constexpr std::size_t PIECE = 4096;
    static wchar_t wide[2 * PIECE + 2];
    static unsigned char piece[2 * PIECE];
    while (count != 0) {
        // A piece ends before a byte that begins a character.
        std::size_t take = count < PIECE ? count : PIECE;
        while (take < count && take > 1 && (bytes[take] & 0xC0) == 0x80)
            --take;
        std::size_t length = 0;
        for (std::size_t i = 0; i < take; ++i) {
            if (bytes[i] == '\n')
                piece[length++] = '\r';
            piece[length++] = bytes[i];
        }
        const int converted = MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(piece),
                                                  static_cast<int>(length), wide, static_cast<int>(2 * PIECE + 2));
        DWORD done = 0;
        if (converted <= 0 || !WriteConsoleW(console, wide, static_cast<DWORD>(converted), &done, nullptr))
            return WRITE_FAILED;
        bytes += take;
        count -= take;
    }
    return WRITE_OK;
}

}  // namespace

void ignore_interrupt()
{
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

// Windows sends no signal for a pipe whose reader has gone or for a file
// size limit: the write just fails.
void ignore_write_signals()
{
}

// _isatty says yes for every character device, the NUL device included,
// which would make output sent to NUL wait at the pager. Only a console
// handle has a console mode.
int is_terminal(int fd)
{
    const HANDLE handle = handle_of(fd);
    DWORD mode = 0;
    return is_open_handle(handle) && GetConsoleMode(handle, &mode) ? 1 : 0;
}

bool prepare_standard_input()
{
    if (!is_open_handle(handle_of(0)))
        return false;
    _setmode(0, _O_BINARY);
    if (user_terminal.input_terminal)
        console_input = handle_of(0);
    return true;
}

int open_for_reading(const char* name)
{
    return _open(name, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

long read_descriptor(int fd, unsigned char* into, std::size_t capacity)
{
    if (fd == 0 && console_input != nullptr)
        return read_console(into, capacity);
    const unsigned count = capacity < INT_MAX ? static_cast<unsigned>(capacity) : INT_MAX;
    return _read(fd, into, count);
}

// Card lists are read, not mapped, here.
long long mapped_file_size(int)
{
    return -1;
}

void widen_pipe(int, std::size_t)
{
}

const unsigned char* map_window(int, unsigned long long, std::size_t)
{
    return nullptr;
}

bool window_cut(const unsigned char*)
{
    return false;
}

void unmap_window(const unsigned char*, std::size_t)
{
}

bool seek_descriptor(int fd, unsigned long long offset)
{
    return _lseeki64(fd, static_cast<long long>(offset), SEEK_SET) != -1;
}

void close_descriptor(int fd)
{
    _close(fd);
}

namespace {

int write_all(int fd, const unsigned char* bytes, std::size_t count)
{
    while (count != 0) {
        const unsigned chunk = count < INT_MAX ? static_cast<unsigned>(count) : INT_MAX;
        const int done = _write(fd, bytes, chunk);
        if (done < 0 && errno == EPIPE)
            return WRITE_NO_READER;
        if (done <= 0)
            return WRITE_FAILED;
        bytes += done;
        count -= static_cast<std::size_t>(done);
    }
    return WRITE_OK;
}

}  // namespace

int write_standard_output(const unsigned char* bytes, std::size_t count)
{
    if (user_terminal.output_utf8 && user_terminal.output_terminal) {
        return write_console_characters(handle_of(1), bytes, count);
    }
    return write_all(1, bytes, count);
}

int write_file_bytes(const unsigned char* bytes, std::size_t count)
{
    // Text mode would make each LF a CR LF, and CR LF a CR CR LF.
    _setmode(1, _O_BINARY);
    return write_all(1, bytes, count);
}

int write_standard_error(const unsigned char* bytes, std::size_t count)
{
    return write_all(2, bytes, count);
}

bool arguments_in_user_encoding()
{
    return false;
}

const char* last_failure_reason()
{
    const char* reason = std::strerror(errno);
    return reason != nullptr ? reason : "";
}

// Descriptor 2 is in text mode, so the LF leaves as CR LF.
void write_error_line(const char* line)
{
    const std::size_t length = std::strlen(line);
    if (length < INT_MAX && _write(2, line, static_cast<unsigned>(length)) >= 0)
        _write(2, "\n", 1);
}

}  // namespace qfind
