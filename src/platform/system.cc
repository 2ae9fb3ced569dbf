// The interrupt key, the terminal test and the descriptors on POSIX systems,
// where a read hands over the file's bytes as they are and a line end is LF.
#include "platform/system.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace qfind {

void ignore_interrupt()
{
    std::signal(SIGINT, SIG_IGN);
}

void ignore_broken_pipe()
{
#if defined(SIGPIPE)
    std::signal(SIGPIPE, SIG_IGN);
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
        if (errno != EINTR)
            return -1;
    }
}

void close_descriptor(int fd)
{
    ::close(fd);
}

void write_standard_output(const unsigned char* bytes, std::size_t count)
{
    while (count != 0) {
        const ssize_t done = ::write(1, bytes, count);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        bytes += done;
        count -= static_cast<std::size_t>(done);
    }
}

}  // namespace qfind
