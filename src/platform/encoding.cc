// The two converters of the user's boundary, over tables that the system's
// converter filled. They work a byte at a time: what passes here is a typed
// line, a screen of output or a script, never a card list.
#include "platform/encoding.h"

#include <cstring>

#include "platform/system.h"
#include "platform/terminal.h"

namespace qfind {
namespace {

constinit code_tables tables = {};
constinit int tables_state = 0;  // 0 not tried, 1 filled, -1 not to be had

// What encode_character said of each character asked so far: 0 not asked,
// LACKING when the table lacks it (no code has 0xFF as its lead).
constinit std::uint16_t to_cp932[0x10000] = {};
constexpr std::uint16_t LACKING = 0xFFFF;

// One byte that is no lead, or a lead and a trail: 0 for anything else.
std::uint16_t asked_code(std::uint16_t character)
{
    unsigned char bytes[ENCODED_SIZE] = {};
    const int stored = encode_character(character, bytes);
    if (stored == 1 && !is_lead_byte(bytes[0]))
        return bytes[0];
    if (stored == 2 && is_lead_byte(bytes[0]) && is_trail_byte(bytes[1]))
        return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
    return 0;
}

std::uint16_t code_of(std::uint16_t character)
{
    if (to_cp932[character] == 0) {
        // The two wave dashes that input methods give are one character
        // of the card lists; a converter that knows only one of them gives
        // it to the other too.
        std::uint16_t code = asked_code(character);
        if (code == 0 && character == 0x301C)
            code = asked_code(0xFF5E);
        to_cp932[character] = code != 0 ? code : LACKING;
    }
    return to_cp932[character] == LACKING ? 0 : to_cp932[character];
}

constexpr std::uint16_t REPLACEMENT = 0xFFFD;
constexpr unsigned char LF = 0x0A;
constexpr unsigned char TAB = 0x09;
constexpr unsigned char DEL = 0x7F;

unsigned char* put_utf8(unsigned char* out, std::uint16_t c)
{
    if (c < 0x80) {
        *out++ = static_cast<unsigned char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<unsigned char>(0xC0 | c >> 6);
        *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<unsigned char>(0xE0 | c >> 12);
        *out++ = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
        *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
    return out;
}

// A byte shown on its own. With `caret` a control byte is shown visibly,
// as cat -v shows it: a terminal that takes 8-bit controls reads 0x9B as
// CSI and 0x9D as OSC, as it reads ESC [ and ESC ].
unsigned char* put_single(unsigned char* out, unsigned char c, bool caret)
{
    if (caret && c >= 0x80 && c < 0xA0) {
        *out++ = 'M';
        *out++ = '-';
        *out++ = '^';
        *out++ = static_cast<unsigned char>(c - 0x80 + 0x40);
    } else if (caret && ((c < 0x20 && c != LF && c != TAB) || c == DEL)) {
        *out++ = '^';
        *out++ = c == DEL ? '?' : static_cast<unsigned char>(c + 0x40);
    } else {
        *out++ = c;
    }
    return out;
}

unsigned char* put_code(unsigned char* out, std::uint16_t code)
{
    if (code == 0) {
        *out++ = UNKNOWN_BYTE;
    } else if (code < 0x100) {
        *out++ = static_cast<unsigned char>(code);
    } else {
        *out++ = static_cast<unsigned char>(code >> 8);
        *out++ = static_cast<unsigned char>(code & 0xFF);
    }
    return out;
}

bool is_continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// A sequence that begins with a byte above 0x7F: the length its first byte
// calls for (0 when no sequence begins so), and how many of its bytes, the
// first included, are as a well-formed sequence has them. The range of the
// second byte rules out overlong forms, surrogates and values past U+10FFFF.
struct utf8_piece {
    std::size_t length = 0;
    std::size_t good = 1;
};

utf8_piece measure_utf8(const unsigned char* in, std::size_t count)
{
    utf8_piece piece;
    const unsigned char c = in[0];
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        piece.length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        piece.length = 3;
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        piece.length = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    }
    while (piece.good < piece.length && piece.good < count) {
        const unsigned char next = in[piece.good];
        if (piece.good == 1 ? next < low || next > high : !is_continuation(next))
            break;
        ++piece.good;
    }
    return piece;
}

// The character of a well-formed sequence of two or three bytes.
std::uint16_t character_of(const unsigned char* in, std::size_t length)
{
    if (length == 2)
        return static_cast<std::uint16_t>((in[0] & 0x1F) << 6 | (in[1] & 0x3F));
    return static_cast<std::uint16_t>((in[0] & 0x0F) << 12 | (in[1] & 0x3F) << 6 | (in[2] & 0x3F));
}

}  // namespace

bool load_code_tables()
{
    if (tables_state == 0) {
        tables_state = fill_code_tables(tables) ? 1 : -1;
        // Of the single bytes above 0x7F only the half-width katakana are
        // text; some converters give the others (0x80, 0xA0, 0xFD-0xFF)
        // characters of their own, which no card list means.
        for (unsigned c = 0x80; c < 0x100; ++c) {
            if (c < 0xA1 || c > 0xDF)
                tables.from_single[c - 0x80] = 0;
        }
    }
    return tables_state == 1;
}

std::size_t convert_output(output_converter& converter, const unsigned char* in, std::size_t count,
                           unsigned char* out, bool utf8, bool caret)
{
    unsigned char* const start = out;
    const unsigned char* const end = in + count;
    if (!utf8 && !caret) {
        std::memcpy(out, in, count);
        return count;
    }
    unsigned char lead = converter.held_lead;
    for (; in != end; ++in) {
        const unsigned char c = *in;
        if (lead != 0) {
            const unsigned char first = lead;
            lead = 0;
            if (is_trail_byte(c) && !utf8) {
                *out++ = first;
                *out++ = c;
                continue;
            }
            if (is_trail_byte(c)) {
                const std::uint16_t character = tables.from_pair[first - 0x80][c];
                out = put_utf8(out, character != 0 ? character : REPLACEMENT);
                continue;
            }
            // No trail: the lead alone is the bad byte, and this byte is
            // taken on its own.
            out = utf8 ? put_utf8(out, REPLACEMENT) : put_single(out, first, caret);
        }
        if (is_lead_byte(c)) {
            lead = c;
        } else if (c < 0x80 || !utf8) {
            out = put_single(out, c, caret);
        } else {
            const std::uint16_t character = tables.from_single[c - 0x80];
            out = put_utf8(out, character != 0 ? character : REPLACEMENT);
        }
    }
    converter.held_lead = lead;
    return static_cast<std::size_t>(out - start);
}

std::size_t finish_output(output_converter& converter, unsigned char* out, bool utf8, bool caret)
{
    const unsigned char lead = converter.held_lead;
    if (lead == 0)
        return 0;
    converter.held_lead = 0;
    const unsigned char* const end = utf8 ? put_utf8(out, REPLACEMENT) : put_single(out, lead, caret);
    return static_cast<std::size_t>(end - out);
}

input_step convert_input(const unsigned char* in, std::size_t count, unsigned char* out, bool at_end)
{
    input_step step;
    std::size_t at = 0;
    while (at < count) {
        const unsigned char c = in[at];
        if (c < 0x80) {
            out[step.stored++] = c;
            ++at;
            continue;
        }
        const utf8_piece piece = measure_utf8(in + at, count - at);
        if (piece.good < piece.length && at + piece.good == count && !at_end)
            break;  // cut by the end of this read: held for the next
        if (piece.good < piece.length || piece.length == 0) {
            out[step.stored++] = UNKNOWN_BYTE;
            at += piece.good;
            continue;
        }
        const std::uint16_t code = piece.length == 4 ? 0 : code_of(character_of(in + at, piece.length));
        // Every byte of the sequence has been read before any is written,
        // and one or two bytes replace two to four, so `out` may be `in`.
        at += piece.length;
        step.stored = static_cast<std::size_t>(put_code(out + step.stored, code) - out);
    }
    step.taken = at;
    return step;
}

long read_converted(void* context, unsigned char* into, std::size_t capacity)
{
    auto& converter = *static_cast<input_converter*>(context);
    for (;;) {
        if (converter.end_pending) {
            converter.end_pending = false;
            return 0;
        }
        const std::size_t held = converter.held_count;
        std::memcpy(into, converter.held, held);
        const long got = converter.raw(converter.raw_context, into + held, capacity - held);
        if (got < 0)
            return -1;
        const std::size_t total = held + static_cast<std::size_t>(got);
        if (total == 0)
            return 0;
        const bool at_end = got == 0;
        const input_step step = convert_input(into, total, into, at_end);
        converter.held_count = total - step.taken;
        std::memcpy(converter.held, into + step.taken, converter.held_count);
        // The end was met after a cut character: its stand-in now, the end
        // at the next read, as the raw supply would have given it.
        if (at_end) {
            converter.end_pending = true;
            return static_cast<long>(step.stored);
        }
        if (step.stored != 0)
            return static_cast<long>(step.stored);
    }
}

bool convert_argument(char* argument)
{
    auto* bytes = reinterpret_cast<unsigned char*>(argument);
    const std::size_t length = std::strlen(argument);
    bool high = false;
    for (std::size_t at = 0; at < length;) {
        if (bytes[at] < 0x80) {
            ++at;
            continue;
        }
        const utf8_piece piece = measure_utf8(bytes + at, length - at);
        // Four bytes are a character beyond U+FFFF, which Shift-JIS lacks.
        if (piece.length == 0 || piece.good < piece.length || piece.length == 4)
            return false;
        if (code_of(character_of(bytes + at, piece.length)) == 0)
            return false;
        high = true;
        at += piece.length;
    }
    if (!high)
        return false;
    convert_unicode_argument(argument);
    return true;
}

void convert_unicode_argument(char* argument)
{
    auto* bytes = reinterpret_cast<unsigned char*>(argument);
    const input_step step = convert_input(bytes, std::strlen(argument), bytes, true);
    bytes[step.stored] = 0;
}

namespace {

long read_from_descriptor(void* context, unsigned char* into, std::size_t capacity)
{
    return read_descriptor(*static_cast<const int*>(context), into, capacity);
}

constinit input_converter user_input = {};
constinit bool ended_bare = false;

}  // namespace

long read_user_input(void* context, unsigned char* into, std::size_t capacity)
{
    long got = 0;
    if (!user_terminal.input_utf8) {
        got = read_from_descriptor(context, into, capacity);
    } else {
        user_input.raw = read_from_descriptor;
        user_input.raw_context = context;
        got = read_converted(&user_input, into, capacity);
    }
    ended_bare = got == 0;
    return got;
}

bool user_input_ended_bare()
{
    return ended_bare;
}

}  // namespace qfind
