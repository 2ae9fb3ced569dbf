// What qfind asks of the operating system besides its streams.
#pragma once

namespace qfind {

// Ignores the interrupt keys (Ctrl-C, and Ctrl-Break where there is one) for
// the rest of the run.
void ignore_interrupt();

// Makes a write to a pipe whose reader has gone fail like any other failed
// write (the bytes are lost, the run goes on) instead of ending the program.
void ignore_broken_pipe();

// 1 when the descriptor (0 standard input, 1 standard output) is a terminal,
// 0 otherwise. A disk file, a pipe or the null device is no terminal, so
// output sent there never waits at the pager.
int is_terminal(int fd);

}  // namespace qfind
