// Buffered input streams: the byte source under the line reader, for the
// card lists and for standard input.
//
// A stream hands out the raw bytes of its source as they came, a buffer at a
// time: the span [next, limit) and a refill. It knows nothing of lines or of
// the MS-DOS text rules; the line reader (cardfile.h) applies those, and
// keeps its own state here too, so that one stream carries all of it.
#pragma once

#include <cstddef>

#include "platform/byte_scan.h"

namespace qfind {

// Where a stream's raw bytes come from: fills `into` with up to `capacity`
// bytes and returns how many it gave, 0 at the end of the data, or -1 when
// the read failed. Files and standard input use a file descriptor; tests
// supply exact bytes and failures of their own.
using byte_supply = long (*)(void* context, unsigned char* into, std::size_t capacity);

inline constexpr std::size_t STREAM_BUFFER_SIZE = 64 * 1024;

struct text_stream {
    const unsigned char* next = nullptr;   // first buffered byte not yet taken
    const unsigned char* limit = nullptr;  // end of the buffered bytes
    bool end_of_file = false;              // sticky end-of-file indicator
    bool error = false;                    // sticky error indicator
    bool terminal = false;                 // standard input on a terminal
    bool flushes_output = false;           // write out pending output before each refill
    int fd = -1;                           // owned descriptor, or -1
    byte_supply supply = nullptr;
    void* context = nullptr;
    // The line reader's own state, which only it changes.
    bool ended = false;                    // a Ctrl-Z ended this data for good
    std::size_t lines_taken = 0;           // LF bytes taken so far
    std::size_t line_number = 0;           // where the last delivered line began
    // The scanner may look past the buffered bytes, never past the slack.
    unsigned char buffer[STREAM_BUFFER_SIZE + SCAN_SLACK] = {};
};

// Opens the file `name` for reading. Returns false, with nothing open, when it
// cannot be opened. The name is always one of the program's fixed names.
bool stream_open(text_stream& stream, const char* name);

// Closes what stream_open opened. Safe on a stream that holds nothing.
void stream_close(text_stream& stream);

// Makes `stream` read from `supply`, with nothing buffered and everything
// else cleared.
void stream_attach(text_stream& stream, byte_supply supply, void* context);

// The process's standard input, attached to descriptor 0 on first use. It
// writes out pending standard output before it waits for more bytes, and
// knows whether it is a terminal.
text_stream& standard_input();

// Moves the bytes not yet taken to the front of the buffer and asks the
// source for more after them: how many came (then [next, limit) holds them
// all), 0 at the end of the data (the end-of-file indicator is set) or -1
// when the read failed (the error indicator is set). A read is tried even
// when the end-of-file indicator is already set.
long stream_refill(text_stream& stream);

// Clears both indicators.
void stream_reset(text_stream& stream);

}  // namespace qfind
