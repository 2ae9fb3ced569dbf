// The interrupt key, the terminal test and the descriptors on POSIX systems,
// where a read hands over the file's bytes as they are and a line end is LF.
#include "platform/system.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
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
