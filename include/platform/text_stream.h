// Buffered input streams that read MS-DOS text: the byte source under the
// line reader, for the card lists and for standard input.
//
// The operating system hands us raw bytes, so the text rules are applied here:
// a CR byte is dropped and the byte after it is taken in its place without
// being tested for CR again (CR LF gives LF, CR CR LF gives CR LF), and a
// Ctrl-Z byte ends the input. On a file or a pipe it ends the data for good:
// no byte after it is ever read. On a terminal it ends what the user has
// typed so far, and the user may type on. Each stream has sticky
// end-of-file and error indicators, which the reads set and only
// stream_reset clears.
#pragma once

#include <cstddef>

namespace qfind {

// Results of the byte-level reads besides a byte value 0..255.
inline constexpr int STREAM_END = -1;
inline constexpr int STREAM_ERROR = -2;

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
    bool ended = false;                    // a Ctrl-Z ended a stream that is no terminal
    int fd = -1;                           // owned descriptor, or -1
    byte_supply supply = nullptr;
    void* context = nullptr;
    std::size_t lines_ended = 0;           // LF bytes the line reader has taken
    std::size_t line_begin = 0;            // line of the last line delivered
    unsigned char buffer[STREAM_BUFFER_SIZE] = {};
};

// Opens the file `name` for reading. Returns false, with nothing open, when it
// cannot be opened. The name is always one of the program's fixed names.
bool stream_open(text_stream& stream, const char* name);

// Closes what stream_open opened. Safe on a stream that holds nothing.
void stream_close(text_stream& stream);

// Makes `stream` read from `supply`. Both indicators start clear.
void stream_attach(text_stream& stream, byte_supply supply, void* context);

// The process's standard input, attached to descriptor 0 on first use. It
// writes out pending standard output before it waits for more bytes, and
// knows whether it is a terminal.
text_stream& standard_input();

// The slow half of stream_getc: refills, the CR and Ctrl-Z rules.
int stream_getc_slow(text_stream& stream);

// Takes one byte through the text rules: 0..255, or STREAM_END (the data
// ended or a Ctrl-Z was met; the end-of-file indicator is set) or
// STREAM_ERROR (a read failed; the error indicator is set). A read is tried
// even when the end-of-file indicator is already set.
inline int stream_getc(text_stream& stream)
{
    if (stream.next != stream.limit) {
        const unsigned char c = *stream.next;
        if (c != '\r' && c != 0x1A) {
            ++stream.next;
            return c;
        }
    }
    return stream_getc_slow(stream);
}

// What stream_read_line_bytes stored and why it stopped.
struct line_bytes {
    std::size_t stored = 0;  // bytes stored
    int result = 0;          // 0, STREAM_END or STREAM_ERROR
    bool has_zero = false;   // a zero byte is among the stored bytes
};

// Takes bytes through the text rules into `into` until `capacity` bytes are
// stored or an LF has been stored (the LF too). The result is 0 when it
// stopped at the capacity or after an LF, and STREAM_END or STREAM_ERROR when
// the source reported that first; the bytes stored before it are counted.
// Up to 64 bytes of `into` past those stored may be overwritten, never
// past `capacity`.
line_bytes stream_read_line_bytes(text_stream& stream, unsigned char* into, std::size_t capacity);

// The usual line of a card list, taken whole: when the buffer holds more than
// `capacity` bytes and they begin with a run of fewer than `capacity` bytes
// above 0x1A (so no LF, CR, Ctrl-Z or zero among them) followed by LF or
// CR LF, the run is copied to `into`, the run and its line end are taken, and
// the run's length is returned. Otherwise -1, and nothing is taken. Either
// way up to 64 bytes of `into` from the run's end on may be overwritten,
// never past `capacity`. The line is the one stream_read_line_bytes would
// give, without its LF.
long stream_take_plain_line(text_stream& stream, unsigned char* into, std::size_t capacity);

// The same without the copy.
long stream_skip_plain_line(text_stream& stream, std::size_t capacity);

// The pager's answer from this stream: on a terminal the next byte is taken;
// otherwise it is looked at and left in the stream, so the command loop's
// next read still sees the whole line. Gives what stream_getc would.
int stream_answer(text_stream& stream);

// Clears both indicators; a stream that a Ctrl-Z has ended stays ended, and
// the next read sets the end-of-file indicator again. On a terminal it also
// drops the rest of the line the terminal has already delivered, its LF
// included, without reading more.
void stream_reset(text_stream& stream);

}  // namespace qfind
