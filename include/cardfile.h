// Card list files: MS-DOS text lines with comment lines skipped, and card
// records. Used by the prompt loop (for standard input) and the card search.
#pragma once

#include <cstddef>

#include "platform/text_stream.h"

namespace qfind {

// Results of read_line and read_card.
inline constexpr int READ_OK = 0;      // a line or a record was read
inline constexpr int READ_END = 1;     // the input ended first
inline constexpr int READ_ERROR = -1;  // a read failed, or a record was malformed

// A line buffer: at most 255 bytes of a line and a terminating zero byte.
inline constexpr std::size_t LINE_SIZE = 256;

inline constexpr std::size_t NAME_SIZE = 256;
inline constexpr std::size_t TYPE_SIZE = 256;
inline constexpr std::size_t TEXT_LINES = 5;
inline constexpr std::size_t TEXT_SIZE = 256;
inline constexpr std::size_t AFTER_TEXT_SIZE = 256;
inline constexpr std::size_t ILLUSTRATOR_SIZE = 80;
inline constexpr std::size_t RARITY_SIZE = 16;

// One card. Every field holds a zero-terminated byte string, exactly as read,
// and every byte after that string is zero; the text slots in use come first.
struct card_record {
    char name[NAME_SIZE];
    char type[TYPE_SIZE];
    char text[TEXT_LINES][TEXT_SIZE];
    char after_text[AFTER_TEXT_SIZE];
    char illustrator[ILLUSTRATOR_SIZE];
    char rarity[RARITY_SIZE];
};
static_assert(sizeof(card_record) == 2144, "card_record is six fields in 2144 bytes, no gaps");

// Reads the next line that is not a comment line (first byte "#") into `line`,
// a LINE_SIZE buffer, zero-terminated and without its LF. A line of more than
// 254 bytes comes as pieces of 255 bytes and the rest, each treated as a line
// of its own. READ_OK: a line was delivered. READ_END: the input ended first.
// READ_ERROR: a read failed (the part of a line read before it is lost).
// Which of the last two is decided by the end-of-file indicator alone.
int read_line(text_stream& stream, char* line);

// The same, and on READ_OK also the length of the delivered line.
int read_line(text_stream& stream, char* line, std::size_t& length);

// The same, and also how far into `line` the call may have written, whatever
// its result: the bytes from `written` on (written <= LINE_SIZE) are as they
// were. Bytes after the zero that ends the line may hold anything.
int read_line(text_stream& stream, char* line, std::size_t& length, std::size_t& written);

// Reads a line as read_line does and gives the same result and length, but
// stores it nowhere.
int skip_line(text_stream& stream, std::size_t& length);

// The physical line number, counted from 1, on which the line (or 255-byte
// piece) that the last read_line call on `stream` delivered began: every LF
// byte taken from the file counts, comment lines included; a lone CR or a
// Ctrl-Z ends no line. 0 before the first line.
std::size_t line_number(const text_stream& stream);

// The places of a record's lines, in file order, and the walk through them
// that both the card reader and the checker follow.
inline constexpr int PLACE_MALFORMED = -1;   // the separator line was not "--"
inline constexpr int PLACE_NAME = 0;
inline constexpr int PLACE_TYPE = 1;
inline constexpr int PLACE_TEXT = 2;         // text slot k is PLACE_TEXT + k, k = 0..4
inline constexpr int PLACE_AFTER_TEXT = 7;
inline constexpr int PLACE_ILLUSTRATOR = 8;
inline constexpr int PLACE_RARITY = 9;
inline constexpr int PLACE_SEPARATOR = 10;
inline constexpr int PLACE_DONE = 11;        // the record is complete

// The place of the line that follows `line` (`length` bytes, as read_line
// delivered it) read for `place`: an empty line in a text slot ends the text
// block and the next line is the after-text line; after the fifth text slot
// comes the after-text line; after the separator place comes PLACE_DONE when
// the line is exactly "--", PLACE_MALFORMED otherwise.
int next_place(int place, const char* line, std::size_t length);

// Reads the next card of a card list into `card`. READ_OK: a whole record up
// to its separator line "--" was read. READ_END: the file ended before the
// record was complete. READ_ERROR: a read failed, or the line in the
// separator's place was not "--". Whatever the result, `card` holds the
// fields read so far and zeros elsewhere. `card` must hold zeros or what an
// earlier call left in it: only the bytes that call wrote are cleared.
int read_card(text_stream& stream, card_record& card);

// read_card in two steps, so that a search can look at the name before the
// rest of the record is stored: read_card_name reads the name line into
// `card` (READ_OK, or what read_card would give with only that line read),
// then read_card_rest reads the rest of the record into `card`, giving what
// read_card would have. skip_card_rest instead reads and checks the rest
// without storing it, with the same result and leaving the stream where
// read_card_rest would; `card` then holds the name and the other fields of
// an earlier record, each still a string followed by zeros.
int read_card_name(text_stream& stream, card_record& card);
int read_card_rest(text_stream& stream, card_record& card);
int skip_card_rest(text_stream& stream);

}  // namespace qfind
