// What qfind asks of the operating system: the interrupt keys, the terminal
// test and the raw descriptors under its streams. Each system has its own
// source file in src/platform; everything above this header is portable.
#pragma once

#include <cstddef>

namespace qfind {

// Ignores the interrupt keys (Ctrl-C, and Ctrl-Break where there is one) for
// the rest of the run.
void ignore_interrupt();

// Makes the writes that the system refuses with a signal fail with an error
// instead, so that qfind can say so in its exit status: a write to a pipe
// whose reader has gone, and one that would make a file larger than the
// user's file size limit.
void ignore_write_signals();

// 1 when the descriptor (0 standard input, 1 standard output) is a terminal,
// 0 otherwise. A disk file, a pipe or the null device is no terminal, so
// output sent there never waits at the pager.
int is_terminal(int fd);

// Makes descriptor 0 deliver its bytes untranslated. False when standard
// input was closed before the program started; then it must not be read,
// since a card list opened later may be given that descriptor.
bool prepare_standard_input();

// Opens the file `name` for reading its bytes untranslated: a descriptor, or
// -1 when it cannot be opened. The name is one of the program's fixed names.
int open_for_reading(const char* name);

// Reads up to `capacity` bytes: how many came, 0 at the end of the data, -1
// when the read failed. A descriptor that has nothing yet, also one that
// another program left non-blocking, is waited for.
long read_descriptor(int fd, unsigned char* into, std::size_t capacity);

// Closes a descriptor that open_for_reading gave.
void close_descriptor(int fd);

// The size of the regular file open on `fd`, or -1 when it is something
// else (a pipe, a terminal, a device) or is not mapped on this system.
long long mapped_file_size(int fd);

// Where `fd` is a pipe that holds fewer than `bytes` bytes at a time, asks
// the system to let it hold that many, so that the program writing into
// it runs further ahead between two reads; nothing where it is no pipe or
// the system will not.
void widen_pipe(int fd, std::size_t bytes);

// Maps `length` bytes of the file open on `fd` from `offset` (a multiple of
// the system's page size, and the bytes all within the file) for reading:
// where they are, or null when the system refused. Should the file be cut
// short while the window is mapped, the window reads as zeros from then on,
// and window_cut says so, in place of the signal that would end the program.
const unsigned char* map_window(int fd, unsigned long long offset, std::size_t length);

// Whether the file under the window at `at` was cut short since map_window.
bool window_cut(const unsigned char* at);

// Undoes map_window for the same `length`.
void unmap_window(const unsigned char* at, std::size_t length);

// Makes the next read of `fd` start at `offset` in its file; false when it
// cannot.
bool seek_descriptor(int fd, unsigned long long offset);

// Results of write_standard_output.
inline constexpr int WRITE_OK = 0;         // every byte was written
inline constexpr int WRITE_FAILED = -1;    // the rest was lost (a full disk, a closed descriptor)
inline constexpr int WRITE_NO_READER = -2; // the reader of the pipe has gone for good

// Writes all `count` bytes to standard output, each LF as the system's line
// end, waiting while a non-blocking descriptor is full. On a failure the
// bytes not yet written are lost.
int write_standard_output(const unsigned char* bytes, std::size_t count);

// Writes all `count` bytes to standard output exactly as they are, a file's
// bytes (CR LF stays CR LF on every system). Results as above.
int write_file_bytes(const unsigned char* bytes, std::size_t count);

// The same for standard error, with the same results; the bytes are not
// converted for a console (on Windows each LF leaves as CR LF).
int write_standard_error(const unsigned char* bytes, std::size_t count);

// True when the arguments reach the program in the user's own encoding, as
// the shell gave them (POSIX), so that a file name shown as its bytes reads
// as the user wrote it; false where they come in the program's Shift-JIS
// (Windows), and are shown as other output is.
bool arguments_in_user_encoding();

// The system's reason for the last failed open or read, in English:
// "No such file or directory", or "" when it has none to give.
const char* last_failure_reason();

// Writes `line` and a line end to standard error, for what start-up has to
// say before the banner; a failure is ignored, as there is nowhere left to
// tell of it.
void write_error_line(const char* line);

}  // namespace qfind
