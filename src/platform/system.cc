// The interrupt key, the terminal test and the descriptors on POSIX systems,
// where a read hands over the file's bytes as they are and a line end is LF.
#include "platform/system.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace qfind {
namespace {

// A descriptor that another program left non-blocking (a shared pipe, a
// terminal) answers "not now" instead of waiting; waiting here for it to be
// ready keeps every byte. False when the wait itself failed.
bool wait_until_ready(int fd, short events)
{
    pollfd watch{fd, events, 0};
    for (;;) {
        if (::poll(&watch, 1, -1) >= 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool is_not_now(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

}  // namespace

void ignore_interrupt()
{
    std::signal(SIGINT, SIG_IGN);
}

void ignore_write_signals()
{
#if defined(SIGPIPE)
    std::signal(SIGPIPE, SIG_IGN);
#endif
#if defined(SIGXFSZ)
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

int is_terminal(int fd)
{
    return ::isatty(fd) ? 1 : 0;
}

bool prepare_standard_input()
{
    return !(::fcntl(0, F_GETFD) == -1 && errno == EBADF);
}

int open_for_reading(const char* name)
{
    int flags = O_RDONLY;
#if defined(O_CLOEXEC)
    flags |= O_CLOEXEC;
#endif
    return ::open(name, flags);
}

long read_descriptor(int fd, unsigned char* into, std::size_t capacity)
{
    for (;;) {
        const ssize_t got = ::read(fd, into, capacity);
        if (got >= 0)
            return static_cast<long>(got);
        if (errno == EINTR)
            continue;
        if (!is_not_now(errno) || !wait_until_ready(fd, POLLIN))
            return -1;
    }
}

long long mapped_file_size(int fd)
{
    struct stat file;
    if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode))
        return -1;
    return static_cast<long long>(file.st_size);
}

void widen_pipe(int fd, std::size_t bytes)
{
#if defined(F_GETPIPE_SZ) && defined(F_SETPIPE_SZ)
    // The size asked of anything but a pipe is an error.
    const int held = ::fcntl(fd, F_GETPIPE_SZ);
    if (held >= 0 && static_cast<std::size_t>(held) < bytes)
        static_cast<void>(::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(bytes)));
#else
    static_cast<void>(fd);
    static_cast<void>(bytes);
#endif
}

namespace {

// The windows mapped, for the handler of the signal that a read of a page
// no longer in its file raises (SIGBUS): it puts zeros in the place of the
// window that holds the page and marks it cut, and the read goes on. A
// fault anywhere else takes the signal's own course.
struct mapped_window {
    const unsigned char* volatile at;
    volatile std::size_t length;
    volatile sig_atomic_t cut;
};
constexpr std::size_t MOST_WINDOWS = 8;
mapped_window windows[MOST_WINDOWS];
struct sigaction before_guard;
bool guarded = false;

void zero_cut_window(int signal, siginfo_t* info, void* context)
{
    const auto* fault = static_cast<const unsigned char*>(info->si_addr);
    for (mapped_window& w : windows) {
        const unsigned char* at = w.at;
        if (at != nullptr && fault >= at && fault < at + w.length &&
            ::mmap(const_cast<unsigned char*>(at), w.length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                   0) != MAP_FAILED) {
            w.cut = 1;
            return;
        }
    }
    // Not a window's: the fault is taken again, as if there were no handler.
    ::sigaction(signal, &before_guard, nullptr);
    static_cast<void>(context);
}

bool guard_windows()
{
    if (guarded)
        return true;
    struct sigaction guard {};
    guard.sa_sigaction = zero_cut_window;
    guard.sa_flags = SA_SIGINFO;
    sigemptyset(&guard.sa_mask);
    guarded = ::sigaction(SIGBUS, &guard, &before_guard) == 0;
    return guarded;
}

}  // namespace

const unsigned char* map_window(int fd, unsigned long long offset, std::size_t length)
{
    mapped_window* slot = nullptr;
    for (mapped_window& w : windows) {
        if (w.at == nullptr) {
            slot = &w;
            break;
        }
    }
    if (slot == nullptr || length == 0 || !guard_windows())
        return nullptr;
    void* at = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(offset));
    if (at == MAP_FAILED)
        return nullptr;
    slot->length = length;
    slot->cut = 0;
    slot->at = static_cast<const unsigned char*>(at);
    return slot->at;
}

bool window_cut(const unsigned char* at)
{
    for (const mapped_window& w : windows)
        if (w.at == at)
            return w.cut != 0;
    return false;
}

void unmap_window(const unsigned char* at, std::size_t length)
{
    for (mapped_window& w : windows)
        if (w.at == at)
            w.at = nullptr;
    ::munmap(const_cast<unsigned char*>(at), length);
}

bool seek_descriptor(int fd, unsigned long long offset)
{
    return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(-1);
}

void close_descriptor(int fd)
{
    ::close(fd);
}

namespace {

int write_all(int fd, const unsigned char* bytes, std::size_t count)
{
    while (count != 0) {
        const ssize_t done = ::write(fd, bytes, count);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EPIPE)
                return WRITE_NO_READER;
            if (!is_not_now(errno) || !wait_until_ready(fd, POLLOUT))
                return WRITE_FAILED;
            continue;
        }
        bytes += done;
        count -= static_cast<std::size_t>(done);
    }
    return WRITE_OK;
}

}  // namespace

int write_standard_output(const unsigned char* bytes, std::size_t count)
{
    return write_all(1, bytes, count);
}

int write_file_bytes(const unsigned char* bytes, std::size_t count)
{
    return write_all(1, bytes, count);
}

int write_standard_error(const unsigned char* bytes, std::size_t count)
{
    return write_all(2, bytes, count);
}

bool arguments_in_user_encoding()
{
    return true;
}

const char* last_failure_reason()
{
    // The messages of the "C" locale, which the program keeps: English.
    const char* reason = std::strerror(errno);
    return reason != nullptr ? reason : "";
}

void write_error_line(const char* line)
{
    const std::size_t length = std::strlen(line);
    struct iovec parts[2] = {{const_cast<char*>(line), length}, {const_cast<char*>("\n"), 1}};
    while (::writev(2, parts, 2) < 0 && errno == EINTR) {
    }
}

}  // namespace qfind
