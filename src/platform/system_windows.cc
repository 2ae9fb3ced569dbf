// The interrupt keys, the console test and the descriptors on Windows.
//
// Card lists and standard input are read through the C runtime's descriptors
// in binary mode, so that our own text rules see every byte. The runtime's
// text mode follows rules of its own: it turns CR CR LF into CR LF before we
// see it, and after a Ctrl-Z it gives nothing more. Standard output stays in
// text mode, and the runtime writes each LF as CR LF. The console's code pages are left as the
// user set them: card data and messages are Shift-JIS bytes, shown as such
// by a console set to code page 932.
#include "platform/system.h"

#include <cerrno>
#include <climits>
#include <cstdint>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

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
long read_console(unsigned char* into, std::size_t capacity)
{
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

}  // namespace

void ignore_interrupt()
{
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

// Windows sends no signal for a pipe whose reader has gone or for a file
// size limit: the write just fails.
void ignore_broken_pipe()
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
    if (is_terminal(0) == 1)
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

void close_descriptor(int fd)
{
    _close(fd);
}

int write_standard_output(const unsigned char* bytes, std::size_t count)
{
    while (count != 0) {
        const unsigned chunk = count < INT_MAX ? static_cast<unsigned>(count) : INT_MAX;
        const int done = _write(1, bytes, chunk);
        if (done < 0 && errno == EPIPE)
            return WRITE_NO_READER;
        if (done <= 0)
            return WRITE_FAILED;
        bytes += done;
        count -= static_cast<std::size_t>(done);
    }
    return WRITE_OK;
}

}  // namespace qfind
