// Diagnostic lines, and the tests qfind-check makes on the bytes of a line:
// CP932 and UTF-8 structure, and showing card data without garbling a
// terminal. Nothing here converts: the bytes of a valid Shift-JIS character
// go out as they are, and the output layer brings them to the user.
#include <cstring>

#include "check_internal.h"
#include "text_bytes.h"

namespace qfind {
namespace {

// The structure of CP932: one-byte characters are ASCII and the half-width
// katakana; a double-byte character is a lead byte and a trail byte
// (text_bytes.h). No table of characters is needed to tell a broken byte
// sequence.
bool is_single(unsigned char c)
{
    return c < 0x80 || (c >= 0xA1 && c <= 0xDF);
}

void add_bytes(text_line& line, const char* bytes, std::size_t count)
{
    // One byte is kept for the zero that ends the line.
    const std::size_t room = text_line::SIZE - 1 - line.count;
    if (count > room)
        count = room;
    std::memcpy(line.bytes + line.count, bytes, count);
    line.count += count;
    line.bytes[line.count] = 0;
}

void add_escape(text_line& line, unsigned char c)
{
    constexpr char HEX[] = "0123456789ABCDEF";
    const char escape[4] = {'\\', 'x', HEX[c >> 4], HEX[c & 15]};
    add_bytes(line, escape, sizeof escape);
}

}  // namespace

namespace {

// The rooms of the lines under way, taken and given back in turn.
constexpr std::size_t LINES_UNDER_WAY = 6;
constinit char line_rooms[LINES_UNDER_WAY + 1][text_line::SIZE] = {};
constinit std::size_t rooms_taken = 0;

}  // namespace

text_line::text_line()
{
    // Past the rooms kept apart, the lines share the last one: what they
    // hold may mix, but nothing is written outside it.
    bytes = line_rooms[rooms_taken < LINES_UNDER_WAY ? rooms_taken : LINES_UNDER_WAY];
    ++rooms_taken;
}

text_line::~text_line()
{
    --rooms_taken;
}

void add_text(text_line& line, const char* text)
{
    add_bytes(line, text, std::strlen(text));
}

void add_number(text_line& line, std::size_t number)
{
    char digits[24];
    std::size_t at = sizeof digits;
    do {
        digits[--at] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    add_bytes(line, digits + at, sizeof digits - at);
}

void add_shown(text_line& line, const char* text, std::size_t count, bool cut)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    add_bytes(line, "\"", 1);
    std::size_t at = 0;
    if (cut && count != 0)
        add_escape(line, bytes[at++]);
    for (; at < count; ++at) {
        const unsigned char c = bytes[at];
        if (is_lead_byte(c) && at + 1 < count && is_trail_byte(bytes[at + 1])) {
            add_bytes(line, text + at, 2);
            ++at;
        } else if (c == '\\') {
            add_bytes(line, "\\\\", 2);
        } else if ((c >= 0x20 && c < 0x7F) || (c >= 0xA1 && c <= 0xDF)) {
            add_bytes(line, text + at, 1);
        } else {
            add_escape(line, c);
        }
    }
    add_bytes(line, "\"", 1);
}

std::size_t cp932_invalid_at(const unsigned char* bytes, std::size_t count)
{
    for (std::size_t at = 0; at < count; ++at) {
        const unsigned char c = bytes[at];
        if (c < 0x80)
            continue;
        if (is_lead_byte(c)) {
            if (at + 1 == count || !is_trail_byte(bytes[at + 1]))
                return at;
            ++at;
        } else if (!is_single(c)) {
            return at;
        }
    }
    return count;
}

bool cut_inside_character(const unsigned char* bytes, std::size_t keep)
{
    std::size_t at = 0;
    while (at + 1 < keep)
        at += is_lead_byte(bytes[at]) && is_trail_byte(bytes[at + 1]) ? std::size_t{2} : std::size_t{1};
    return at + 1 == keep && is_lead_byte(bytes[at]) && is_trail_byte(bytes[at + 1]);
}

bool looks_like_utf8(const unsigned char* bytes, std::size_t count)
{
    bool multi = false;
    for (std::size_t at = 0; at < count;) {
        const unsigned char c = bytes[at];
        std::size_t size = 1;
        unsigned low = 0x80, high = 0xBF;  // range of the second byte
        if (c < 0x80)
            size = 1;
        else if (c >= 0xC2 && c <= 0xDF)
            size = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            size = 3;
            if (c == 0xE0)
                low = 0xA0;
            if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            size = 4;
            if (c == 0xF0)
                low = 0x90;
            if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (size > count - at)
            return false;
        for (std::size_t k = 1; k < size; ++k) {
            const unsigned char next = bytes[at + k];
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return false;
        }
        multi = multi || size > 1;
        at += size;
    }
    return multi;
}

}  // namespace qfind
