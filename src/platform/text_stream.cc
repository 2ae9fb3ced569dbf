// The MS-DOS text byte source over our own buffer. The common case, an
// ordinary byte in a filled buffer, is handled inline in the header; here are
// the refills, the CR and Ctrl-Z rules and the bulk line copy.
#include "platform/text_stream.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(QFIND_NO_VECTOR)
#include <emmintrin.h>
#endif

#include "platform/output.h"
#include "platform/system.h"
#include "platform/terminal.h"

namespace qfind {
namespace {

constexpr unsigned char CR = 0x0D;
constexpr unsigned char LF = 0x0A;
constexpr unsigned char CTRL_Z = 0x1A;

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

// Asks the supply for up to `capacity` bytes at `into`. End and failure set
// the indicators.
long supply_bytes(text_stream& stream, unsigned char* into, std::size_t capacity)
{
    if (stream.flushes_output)
        out_flush();
    long got = stream.supply ? stream.supply(stream.context, into, capacity) : 0;
    if (got > static_cast<long>(capacity))
        got = static_cast<long>(capacity);
    if (got == 0)
        stream.end_of_file = true;
    else if (got < 0)
        stream.error = true;
    return got;
}

int refill(text_stream& stream)
{
    stream.next = stream.limit = stream.buffer;
    if (stream.ended) {
        stream.end_of_file = true;
        return STREAM_END;
    }
    const long got = supply_bytes(stream, stream.buffer, sizeof stream.buffer);
    if (got == 0)
        return STREAM_END;
    if (got < 0)
        return STREAM_ERROR;
    stream.limit = stream.buffer + got;
    return 0;
}

// The next raw byte, before any text rule.
int raw_getc(text_stream& stream)
{
    if (stream.next == stream.limit) {
        const int status = refill(stream);
        if (status != 0)
            return status;
    }
    return *stream.next++;
}

bool is_special(unsigned char c)
{
    return c == LF || c == CR || c == CTRL_Z || c == 0;
}

#if defined(__SSE2__) && !defined(QFIND_NO_VECTOR)
// One bit for each byte of `block` that is 0x1A or below: all four bytes
// that matter are, and text holds few others.
inline unsigned low_bytes(__m128i block)
{
    const __m128i ctrl_z = _mm_set1_epi8(static_cast<char>(CTRL_Z));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(block, ctrl_z), block)));
}
#endif

// Copies the bytes of [from, to) to `into` up to the first byte of 0x1A or
// below and returns where that byte is, or `to` when there is none. The copy
// goes in blocks, so up to 64 bytes from the returned point on may be written
// too, never further than `to - from` bytes from `into`. For a plain line
// only its line end is such a byte. Short lines, the most common
// ones, are settled by the first block of 16 bytes. Without `store` it only
// looks, and `into` is not used.
template <bool store>
const unsigned char* copy_to_low(const unsigned char* from, const unsigned char* to, unsigned char* into)
{
#if defined(__SSE2__) && !defined(QFIND_NO_VECTOR)
    if (to - from >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        if constexpr (store)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(into), block);
        if (const unsigned low = low_bytes(block))
            return from + __builtin_ctz(low);
        from += 16;
        if constexpr (store)
            into += 16;
    }
    while (to - from >= 64) {
        const auto* in = reinterpret_cast<const __m128i*>(from);
        auto* out = reinterpret_cast<__m128i*>(into);
        const __m128i a = _mm_loadu_si128(in);
        const __m128i b = _mm_loadu_si128(in + 1);
        const __m128i c = _mm_loadu_si128(in + 2);
        const __m128i d = _mm_loadu_si128(in + 3);
        if constexpr (store) {
            _mm_storeu_si128(out, a);
            _mm_storeu_si128(out + 1, b);
            _mm_storeu_si128(out + 2, c);
            _mm_storeu_si128(out + 3, d);
        }
        const std::uint64_t low = low_bytes(a) | std::uint64_t{low_bytes(b)} << 16 |
                                  std::uint64_t{low_bytes(c)} << 32 | std::uint64_t{low_bytes(d)} << 48;
        if (low != 0)
            return from + __builtin_ctzll(low);
        from += 64;
        if constexpr (store)
            into += 64;
    }
#endif
    for (; from != to; ++from) {
        if (*from <= CTRL_Z)
            return from;
        if constexpr (store)
            *into++ = *from;
    }
    return to;
}

// As copy_to_low, but goes on past the low bytes that the text rules pass
// unchanged (a tab, say) and stops only at LF, CR, Ctrl-Z or zero.
const unsigned char* copy_to_special(const unsigned char* from, const unsigned char* to, unsigned char* into)
{
    for (;;) {
        const unsigned char* at = copy_to_low<true>(from, to, into);
        if (at == to || is_special(*at))
            return at;
        const auto run = static_cast<std::size_t>(at - from);
        into[run] = *at;
        from = at + 1;
        into += run + 1;
    }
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
    stream.ended = false;
    stream.fd = -1;
    stream.supply = supply;
    stream.context = context;
    stream.lines_ended = stream.line_begin = 0;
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
        stream_attach(stdin_stream, closed ? read_closed : read_user_input, &stdin_descriptor);
        stdin_stream.terminal = !closed && user_terminal.input_terminal;
        stdin_stream.flushes_output = true;
    }
    return stdin_stream;
}

int stream_getc_slow(text_stream& stream)
{
    int c = raw_getc(stream);
    // The byte after a CR is taken as it is, so CR CR LF leaves one CR.
    if (c == CR)
        c = raw_getc(stream);
    if (c == CTRL_Z) {
        // A list or a command file ends at its end mark, as it does under
        // MS-DOS, so the bytes after it can never change what it means. A
        // user at a terminal may go on typing after it.
        if (!stream.terminal) {
            stream.ended = true;
            stream.next = stream.limit;
        }
        stream.end_of_file = true;
        return STREAM_END;
    }
    return c;
}

line_bytes stream_read_line_bytes(text_stream& stream, unsigned char* into, std::size_t capacity)
{
    line_bytes got;
    while (got.stored < capacity) {
        const std::size_t room = capacity - got.stored;
        const std::size_t buffered = static_cast<std::size_t>(stream.limit - stream.next);
        if (buffered != 0) {
            const unsigned char* from = stream.next;
            const unsigned char* to = from + (room < buffered ? room : buffered);
            const unsigned char* stop = copy_to_special(from, to, into + got.stored);
            got.stored += static_cast<std::size_t>(stop - from);
            stream.next = stop;
            if (stop == to)
                continue;
            const unsigned char c = *stop;
            // CR LF, the line end of every card list, is taken here as the
            // rules take it: the CR is dropped and the LF after it stored.
            if (c == LF || (c == CR && stop + 1 != stream.limit && stop[1] == LF)) {
                into[got.stored++] = LF;
                stream.next = c == LF ? stop + 1 : stop + 2;
                return got;
            }
            if (c == 0) {
                into[got.stored++] = 0;
                ++stream.next;
                got.has_zero = true;
                continue;
            }
        }
        // A refill, a CR or a Ctrl-Z: one byte through the full rules.
        const int c = stream_getc_slow(stream);
        if (c < 0) {
            got.result = c;
            return got;
        }
        into[got.stored++] = static_cast<unsigned char>(c);
        if (c == 0)
            got.has_zero = true;
        if (c == LF)
            return got;
    }
    return got;
}

namespace {

template <bool store>
long take_plain_line(text_stream& stream, unsigned char* into, std::size_t capacity)
{
    if (static_cast<std::size_t>(stream.limit - stream.next) <= capacity)
        return -1;
    const unsigned char* stop = copy_to_low<store>(stream.next, stream.next + capacity, into);
    const auto run = static_cast<std::size_t>(stop - stream.next);
    // More than `capacity` bytes are buffered, so the byte after a CR found
    // within them is buffered too.
    if (run == capacity || !(*stop == LF || (*stop == CR && stop[1] == LF)))
        return -1;
    stream.next = *stop == LF ? stop + 1 : stop + 2;
    return static_cast<long>(run);
}

}  // namespace

long stream_take_plain_line(text_stream& stream, unsigned char* into, std::size_t capacity)
{
    return take_plain_line<true>(stream, into, capacity);
}

long stream_skip_plain_line(text_stream& stream, std::size_t capacity)
{
    return take_plain_line<false>(stream, nullptr, capacity);
}

int stream_answer(text_stream& stream)
{
    if (stream.terminal)
        return stream_getc(stream);

    // Look without taking: what stream_getc would give, left in the buffer.
    if (stream.next == stream.limit) {
        const int status = refill(stream);
        if (status != 0)
            return status;
    }
    if (*stream.next == CR && stream.next + 1 == stream.limit) {
        // The byte after the CR decides; keep the CR and fetch what follows.
        stream.buffer[0] = CR;
        stream.next = stream.buffer;
        stream.limit = stream.buffer + 1;
        const long got = supply_bytes(stream, stream.buffer + 1, sizeof stream.buffer - 1);
        if (got == 0)
            return STREAM_END;
        if (got < 0)
            return STREAM_ERROR;
        stream.limit += got;
    }
    const unsigned char c = *stream.next == CR ? stream.next[1] : *stream.next;
    return c == CTRL_Z ? STREAM_END : c;
}

void stream_reset(text_stream& stream)
{
    stream.end_of_file = false;
    stream.error = false;
    if (!stream.terminal || stream.next == stream.limit)
        return;
    // A terminal delivers one typed line a read. If the answer was not
    // already its line end, drop the rest of that line, its LF included.
    if (stream.next != stream.buffer && stream.next[-1] == LF)
        return;
    const void* lf = std::memchr(stream.next, LF, static_cast<std::size_t>(stream.limit - stream.next));
    stream.next = lf ? static_cast<const unsigned char*>(lf) + 1 : stream.limit;
}

}  // namespace qfind
