// Buffered standard output. Lines are copied into one large buffer and leave
// in few writes; a terminal gets each line as soon as it is complete. On the
// way out of the buffer the bytes meet the user's side: at a terminal the
// control bytes of card data are shown visibly, and where the user speaks
// UTF-8 the Shift-JIS is converted. Files and pipes in Shift-JIS get the
// bytes as they are, at the cost of one test a write.
#include "platform/output.h"

#include <cstring>

#include "platform/encoding.h"
#include "platform/system.h"
#include "platform/terminal.h"

namespace qfind {
namespace {

constexpr std::size_t OUTPUT_BUFFER_SIZE = 64 * 1024;
static_assert(OUT_ROOM_MOST <= OUTPUT_BUFFER_SIZE, "reserved room fits in the buffer");

// Zero-initialised, so that nothing runs before main.
constinit unsigned char pending[OUTPUT_BUFFER_SIZE];
constinit std::size_t pending_count = 0;
constinit byte_sink sink = nullptr;
constinit void* sink_context = nullptr;
constinit bool write_failed = false;
constinit bool reader_gone = false;

// Bytes for the user's side are converted a piece at a time.
constexpr std::size_t PIECE_SIZE = 4096;
constinit unsigned char converted[OUTPUT_GROWTH * (PIECE_SIZE + 1)];
constinit output_converter converter;

// The terminal's last line as written, for out_shown_tail. A terminal gets
// its output a line at a time, so this looks at few bytes.
constinit unsigned char tail[SHOWN_TAIL_MOST];
constinit std::size_t tail_count = 0;
constinit std::uint64_t written_count = 0;

void keep_tail(const unsigned char* bytes, std::size_t count)
{
    written_count += count;
    std::size_t from = count;
    while (from != 0 && bytes[from - 1] != '\n')
        --from;
    if (from != 0)
        tail_count = 0;
    for (; from != count && tail_count != SHOWN_TAIL_MOST; ++from)
        tail[tail_count++] = bytes[from];
}

// A write that fails (a full disk, a closed descriptor) loses its bytes; the
// display carries on, and the failure is remembered for the exit status.
// Once the reader of the pipe has gone nothing is written any more.
void deliver(const unsigned char* bytes, std::size_t count)
{
    if (count == 0)
        return;
    if (user_terminal.output_terminal)
        keep_tail(bytes, count);
    if (sink) {
        sink(sink_context, bytes, count);
        return;
    }
    if (reader_gone)
        return;
    const int result = write_standard_output(bytes, count);
    write_failed = write_failed || result != WRITE_OK;
    reader_gone = result == WRITE_NO_READER;
}

// Writes `count` bytes. A double-byte character cut by the end of them is
// held for the next write, unless `finish`: then the output waits for
// nothing more for now (a read, the end of the run) and the cut character
// is shown as such.
void emit(const unsigned char* bytes, std::size_t count, bool finish)
{
    const bool utf8 = user_terminal.output_utf8;
    const bool caret = user_terminal.output_terminal;
    if (!utf8 && !caret) {
        deliver(bytes, count);
        return;
    }
    while (count != 0) {
        const std::size_t piece = count < PIECE_SIZE ? count : PIECE_SIZE;
        deliver(converted, convert_output(converter, bytes, piece, converted, utf8, caret));
        bytes += piece;
        count -= piece;
    }
    if (finish)
        deliver(converted, finish_output(converter, converted, utf8, caret));
}

// Writes out the buffer; see emit for `finish`.
void write_pending(bool finish)
{
    const std::size_t count = pending_count;
    pending_count = 0;
    emit(pending, count, finish);
}

void put(const char* text, std::size_t count)
{
    if (count > OUTPUT_BUFFER_SIZE - pending_count) {
        write_pending(false);
        if (count > OUTPUT_BUFFER_SIZE) {
            emit(reinterpret_cast<const unsigned char*>(text), count, false);
            return;
        }
    }
    std::memcpy(pending + pending_count, text, count);
    pending_count += count;
}

void end_line()
{
    put("\n", 1);
    if (user_terminal.output_terminal)
        write_pending(false);
}

}  // namespace

void output_attach(byte_sink new_sink, void* context)
{
    out_flush();
    sink = new_sink;
    sink_context = context;
}

void out_line(const char* text)
{
    put(text, std::strlen(text));
    end_line();
}

void out_text(const char* text)
{
    put(text, std::strlen(text));
}

void out_name(const char* name)
{
    if (!user_terminal.output_utf8 || !arguments_in_user_encoding()) {
        put(name, std::strlen(name));
        return;
    }
    // The converted bytes before it go first, then the name as it is.
    write_pending(false);
    deliver(reinterpret_cast<const unsigned char*>(name), std::strlen(name));
}

void out_field(const char* format, const char* value)
{
    const char* mark = std::strstr(format, "%s");
    if (mark == nullptr) {
        out_text(format);
        return;
    }
    put(format, static_cast<std::size_t>(mark - format));
    put(value, std::strlen(value));
    const char* rest = mark + 2;
    std::size_t rest_count = std::strlen(rest);
    const bool ends_line = rest_count != 0 && rest[rest_count - 1] == '\n';
    put(rest, ends_line ? rest_count - 1 : rest_count);
    if (ends_line)
        end_line();
}

unsigned char* out_reserve(std::size_t count)
{
    if (count > OUTPUT_BUFFER_SIZE - pending_count)
        write_pending(false);
    return pending + pending_count;
}

void out_commit(const unsigned char* end)
{
    pending_count = static_cast<std::size_t>(end - pending);
    if (user_terminal.output_terminal)
        write_pending(false);
}

bool output_failed()
{
    return write_failed;
}

bool output_gone()
{
    return reader_gone;
}

void out_flush()
{
    write_pending(true);
}

shown_tail out_shown_tail()
{
    return {tail, tail_count, written_count};
}

}  // namespace qfind
