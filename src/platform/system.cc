// The interrupt keys and the terminal test.
#include "platform/system.h"

#include <csignal>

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

}  // namespace qfind
