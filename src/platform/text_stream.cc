// The byte source over our own buffer: opening, attaching and refilling.
#include "platform/text_stream.h"

#include <cstring>

#include "platform/line_editor.h"
#include "platform/output.h"
#include "platform/system.h"
#include "platform/terminal.h"

namespace qfind {
namespace {

long read_from_descriptor(void* context, unsigned char* into, std::size_t capacity)
{
    return read_descriptor(*static_cast<const int*>(context), into, capacity);
}

// Standard input that was closed before the program started: every read
// fails, as reading descriptor 0 would have, even after a card list has been
// opened and given that descriptor number.
long read_closed(void*, unsigned char*, std::size_t)
{
    return -1;
}

}  // namespace

bool stream_open(text_stream& stream, const char* name)
{
    const int fd = open_for_reading(name);
    if (fd < 0)
        return false;
    stream_attach(stream, read_from_descriptor, &stream.fd);
    stream.fd = fd;
    return true;
}

void stream_close(text_stream& stream)
{
    if (stream.fd >= 0)
        close_descriptor(stream.fd);
    stream.fd = -1;
    stream.supply = nullptr;
    stream.next = stream.limit = nullptr;
}

void stream_attach(text_stream& stream, byte_supply supply, void* context)
{
    stream.next = stream.limit = nullptr;
    stream.end_of_file = false;
    stream.error = false;
    stream.terminal = false;
    stream.flushes_output = false;
    stream.fd = -1;
    stream.supply = supply;
    stream.context = context;
    stream.ended = false;
    stream.lines_taken = 0;
    stream.line_number = 0;
}

namespace {
// Zero-initialised, so that nothing runs before main; set up on first use.
constinit text_stream stdin_stream;
constinit int stdin_descriptor = 0;
}  // namespace

text_stream& standard_input()
{
    if (stdin_stream.supply == nullptr) {
        const bool closed = !prepare_standard_input();
        const byte_supply typed = line_editor_wanted() ? read_edited_input : read_user_input;
        stream_attach(stdin_stream, closed ? read_closed : typed, &stdin_descriptor);
        stdin_stream.terminal = !closed && user_terminal.input_terminal;
        stdin_stream.flushes_output = true;
    }
    return stdin_stream;
}

long stream_refill(text_stream& stream)
{
    const auto kept = static_cast<std::size_t>(stream.limit - stream.next);
    if (kept != 0 && stream.next != stream.buffer)
        std::memmove(stream.buffer, stream.next, kept);
    stream.next = stream.buffer;
    stream.limit = stream.buffer + kept;
    if (stream.flushes_output)
        out_flush();
    const std::size_t room = STREAM_BUFFER_SIZE - kept;
    long got = stream.supply ? stream.supply(stream.context, stream.buffer + kept, room) : 0;
    if (got > static_cast<long>(room))
        got = static_cast<long>(room);
    if (got == 0)
        stream.end_of_file = true;
    else if (got < 0)
        stream.error = true;
    else
        stream.limit += got;
    return got < 0 ? -1 : got;
}

void stream_reset(text_stream& stream)
{
    stream.end_of_file = false;
    stream.error = false;
}

}  // namespace qfind
