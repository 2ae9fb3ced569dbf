// Text streams: a byte source with the line reader's state over it, for the
// card lists and for standard input.
#include "cardfile.h"
#include "platform/line_editor.h"
#include "platform/output.h"
#include "platform/system.h"
#include "platform/terminal.h"

namespace qfind {
namespace {

void clear_reader(text_stream& stream)
{
    stream.terminal = false;
    stream.ended = false;
    stream.lines_taken = 0;
    stream.line_number = 0;
    stream.column = 0;
    stream.listener = nullptr;
    stream.listen_context = nullptr;
}

// Standard input that was closed before the program started: every read
// fails, as reading descriptor 0 would have, even after a card list has been
// opened and given that descriptor number.
long read_closed(void*, unsigned char*, std::size_t)
{
    return -1;
}

// Standard input as the user sees it: what was written so far is on the
// screen before the program waits for what is typed next.
long read_standard_input(void* context, unsigned char* into, std::size_t capacity)
{
    out_flush();
    return read_user_input(context, into, capacity);
}

// Zero-initialised, so that nothing runs before main; set up on first use.
constinit text_stream stdin_stream;
constinit int stdin_descriptor = 0;

}  // namespace

bool stream_open(text_stream& stream, const char* name)
{
    clear_reader(stream);
    return source_open(stream.bytes, name);
}

void stream_close(text_stream& stream)
{
    source_close(stream.bytes);
}

void stream_attach(text_stream& stream, byte_supply supply, void* context)
{
    clear_reader(stream);
    source_attach(stream.bytes, supply, context);
}

text_stream& standard_input()
{
    if (stdin_stream.bytes.supply == nullptr) {
        const bool closed = !prepare_standard_input();
        // At a UTF-8 terminal the line editor supplies what is typed.
        const byte_supply typed = line_editor_wanted() ? read_edited_input : read_standard_input;
        stream_attach(stdin_stream, closed ? read_closed : typed, &stdin_descriptor);
        stdin_stream.terminal = !closed && user_terminal.input_terminal;
    }
    return stdin_stream;
}

}  // namespace qfind
