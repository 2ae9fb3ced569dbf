// Standard output of qfind: whole lines, the prompt, and label lines that
// carry one field value. Everything goes through one large buffer that is
// written out when it fills, after each line when the output is a terminal,
// before standard input waits for more bytes, and at the end of the run.
// What leaves the buffer is shown as start-up decided (platform/terminal.h):
// converted to UTF-8, and with control bytes visible at a terminal.
// A failed write loses its bytes and the output goes on with the next line;
// the failure is remembered, for the exit status.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qfind {

// Where the output bytes go; the default writes to descriptor 1. Tests
// capture the output with a sink of their own.
using byte_sink = void (*)(void* context, const unsigned char* bytes, std::size_t count);

// Sends all further output to `sink` (nullptr: back to descriptor 1).
void output_attach(byte_sink sink, void* context);

// Writes `text` followed by a line end.
void out_line(const char* text);

// Writes `text` as it is, without a line end.
void out_text(const char* text);

// Writes a file name as the user gave it on the command line, without a
// line end, so that it reads as the user wrote it: its bytes unconverted
// where the arguments come in the user's own encoding, converted as other
// output where they come in the program's Shift-JIS (system.h).
void out_name(const char* name);

// Writes `format` with its one "%s" replaced by `value`; the format carries
// its own line end. `format` is always one of the program's fixed texts and
// `value` is never read as a format: a "%" in it is an ordinary byte.
void out_field(const char* format, const char* value);

// The most bytes that out_reserve gives room for.
inline constexpr std::size_t OUT_ROOM_MOST = 4096;

// Room for up to `count` bytes (at most OUT_ROOM_MOST) at the end of the
// buffer, for a caller that builds its lines in place: the buffer is written
// out first when they would not fit. Nothing put there is output until
// out_commit.
unsigned char* out_reserve(std::size_t count);

// Makes the bytes from the last out_reserve up to `end` output, as if they
// had been written line by line; they end with a line end. At a terminal
// they are written out at once, as every complete line is.
void out_commit(const unsigned char* end);

// Writes out everything still held in the buffer. A double-byte character
// cut by the end of the output so far is then shown as a bad character.
void out_flush();

// True once a write to standard output has failed in this run.
bool output_failed();

// True once standard output has been found to be a pipe whose reader has
// gone: nothing written from then on can ever be read, so the run should end.
bool output_gone();

// What a terminal shows on its last line, for the line editor, which takes
// it as its prompt: the bytes written to standard output at a terminal
// after the last line end written there, as the terminal got them
// (converted, control bytes shown), at most SHOWN_TAIL_MOST of them; and
// how many bytes have been written there in all, so that the editor can
// tell whether anything has been shown since it last looked.
inline constexpr std::size_t SHOWN_TAIL_MOST = 256;
struct shown_tail {
    const unsigned char* bytes;
    std::size_t count;
    std::uint64_t written;
};
shown_tail out_shown_tail();

}  // namespace qfind
