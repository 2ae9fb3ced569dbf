// Buffered standard output. Lines are copied into one large buffer and leave
// in few writes; a terminal gets each line as soon as it is complete.
#include "platform/output.h"

#include <cstring>

#include "platform/system.h"

namespace qfind {
namespace {

constexpr std::size_t OUTPUT_BUFFER_SIZE = 64 * 1024;

// Zero-initialised, so that nothing runs before main.
constinit unsigned char pending[OUTPUT_BUFFER_SIZE];
constinit std::size_t pending_count = 0;
constinit byte_sink sink = nullptr;
constinit void* sink_context = nullptr;
constinit bool line_at_a_time = false;
constinit bool write_failed = false;
constinit bool reader_gone = false;

// A write that fails (a full disk, a closed descriptor) loses its bytes; the
// display carries on, and the failure is remembered for the exit status.
// Once the reader of the pipe has gone nothing is written any more.
void emit(const unsigned char* bytes, std::size_t count)
{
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

void put(const char* text, std::size_t count)
{
    if (count > OUTPUT_BUFFER_SIZE - pending_count) {
        out_flush();
        if (count > OUTPUT_BUFFER_SIZE) {
            emit(reinterpret_cast<const unsigned char*>(text), count);
            return;
        }
    }
    std::memcpy(pending + pending_count, text, count);
    pending_count += count;
}

void end_line()
{
    put("\n", 1);
    if (line_at_a_time)
        out_flush();
}

}  // namespace

void output_attach(byte_sink new_sink, void* context)
{
    out_flush();
    sink = new_sink;
    sink_context = context;
}

void output_set_terminal(bool terminal)
{
    line_at_a_time = terminal;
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
    if (pending_count == 0)
        return;
    const std::size_t count = pending_count;
    pending_count = 0;
    emit(pending, count);
}

}  // namespace qfind
