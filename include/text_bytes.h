// The bytes that the card lists' text rules and Shift-JIS give meaning to,
// and the sizes that follow from a line buffer: named once, for the readers,
// the scanner, the checker and the converters.
#pragma once

#include <cstddef>

namespace qfind {

inline constexpr unsigned char LF = 0x0A;
inline constexpr unsigned char CR = 0x0D;
inline constexpr unsigned char CTRL_Z = 0x1A;  // ends the data, as on MS-DOS
inline constexpr unsigned char COMMENT_MARK = '#';  // first byte of a comment line

// A line buffer: at most 255 bytes of a line and a terminating zero byte.
inline constexpr std::size_t LINE_SIZE = 256;

// The most bytes of one delivered piece of a line: a longer line comes as
// pieces of this many bytes and the rest, each read as a line of its own.
inline constexpr std::size_t PIECE_SIZE = LINE_SIZE - 1;

// The longest line that comes whole, as one piece and its line end: a line
// of PIECE_SIZE bytes is a piece and then an empty line.
inline constexpr std::size_t LONGEST_WHOLE_LINE = PIECE_SIZE - 1;

// A lead byte of a Shift-JIS (CP932) double-byte character, and a byte that
// can follow one.
constexpr bool is_lead_byte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
constexpr bool is_trail_byte(unsigned char c)
{
    return c >= 0x40 && c <= 0xFC && c != 0x7F;
}

// The one fold of the name comparisons: the ASCII capitals A to Z to small
// letters, every other byte as it is. It is done by hand and not with
// tolower: it must not depend on a locale, and it applies to every byte from
// 0x41 to 0x5A, also the second byte of a Shift-JIS character, so that カ
// (0x83 0x4A) and ニ (0x83 0x6A) compare equal.
constexpr unsigned char fold_byte(unsigned char c)
{
    return static_cast<unsigned char>(static_cast<unsigned>(c - 'A') < 26u ? c + ('a' - 'A') : c);
}

// Bytes that can stand alone as a character of their own in UTF-8 text
// (ASCII), begin a sequence of `n` bytes, or continue one.
constexpr bool is_utf8_continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}
constexpr std::size_t utf8_sequence_length(unsigned char c)
{
    return c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
}

}  // namespace qfind
