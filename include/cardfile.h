// Card list files: MS-DOS text lines with comment lines skipped, and card
// records. Used by the prompt loop (for standard input) and the card search.
#pragma once

#include <cstddef>

#include "platform/byte_source.h"
#include "text_bytes.h"

namespace qfind {

// Results of read_line and read_card.
inline constexpr int READ_OK = 0;      // a line or a record was read
inline constexpr int READ_END = 1;     // the input ended first
inline constexpr int READ_ERROR = -1;  // a read failed, or a record was malformed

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

// What the text rules did to a file's bytes, told to a listener (the
// checker); a search sets none. `line` is the physical line (from 1, every
// LF counts), `column` the byte offset in it (from 0, every raw byte counts,
// the CRs that the rules drop too).
inline constexpr int TOLD_LONE_CR = 1;   // a CR not before an LF, at `column`, was dropped, and the byte after it taken as it is (CR CR LF leaves one CR)
inline constexpr int TOLD_HIDDEN = 2;    // a zero byte at `column` ended the delivered line (or piece); `count` bytes after it in that piece were not delivered
inline constexpr int TOLD_PIECE = 3;     // the line is cut: a piece of 255 bytes ends before `column`, and what follows is delivered as a line of its own
inline constexpr int TOLD_CTRL_Z = 4;    // a Ctrl-Z at `column` ended the data; `count` bytes after it had already been read (the reader reads no more of them)
inline constexpr int TOLD_COMMENT = 5;   // a comment line (or piece) starting at `column` was skipped; `count` is its length in bytes
inline constexpr int TOLD_LINE_END = 6;  // the physical line ends: `column` bytes before its line end; `count` 2 for CR LF, 1 for a lone LF, 0 for the end of the data without an LF
struct text_event {
    int what;
    std::size_t line;
    std::size_t column;
    std::size_t count;
};
using text_listener = void (*)(void* context, const text_event& event);

// A text stream: a byte source and the line reader's state over it.
struct text_stream {
    byte_source bytes;
    bool terminal = false;        // typed at a terminal: a Ctrl-Z ends only what was typed so far
    bool ended = false;           // a Ctrl-Z ended this data for good
    std::size_t lines_taken = 0;  // LF bytes taken so far
    std::size_t line_number = 0;  // where the last delivered line began
    std::size_t column = 0;       // raw bytes of the physical line under way taken so far
    text_listener listener = nullptr;
    void* listen_context = nullptr;
};

// Opens the card list `name` (one of the program's fixed names) for
// reading, with the reader's state cleared. False, with nothing open, when
// it cannot be opened.
bool stream_open(text_stream& stream, const char* name);

// Closes what stream_open opened. Safe on a stream that holds nothing.
void stream_close(text_stream& stream);

// Makes `stream` read from `supply`, with nothing buffered and everything
// else cleared (no listener, no terminal).
void stream_attach(text_stream& stream, byte_supply supply, void* context);

// The process's standard input, attached to descriptor 0 on first use. It
// writes out pending standard output before it waits for more bytes, and
// knows whether it is a terminal.
text_stream& standard_input();

// Clears both indicators of the stream's source.
inline void stream_reset(text_stream& stream)
{
    source_reset(stream.bytes);
}

// Makes `listener` hear every event of the reads of `stream` from now on
// (null: none). Events come in file order, during the read_line or
// read_card call that takes those bytes, before it returns.
void listen_to_text(text_stream& stream, text_listener listener, void* context);

// Results of the byte-level reads besides a byte value 0..255.
inline constexpr int STREAM_END = -1;
inline constexpr int STREAM_ERROR = -2;

// The MS-DOS text rules, all applied by the line reader: a CR byte is dropped
// and the byte after it is taken in its place without being tested for CR
// again (CR LF gives LF, CR CR LF gives CR LF); a Ctrl-Z byte ends the input.
// On a stream that is not a terminal a Ctrl-Z ends the data for good: every
// later read gives the end, also after stream_reset. On a terminal it ends
// only the input typed so far, and the bytes after it are read next.

// Takes one byte through the text rules: 0..255, or STREAM_END (the data
// ended or a Ctrl-Z was met; the end-of-file indicator is set) or
// STREAM_ERROR (a read failed; the error indicator is set).
int take_byte(text_stream& stream);

// What take_byte would give, left in the stream for the next read (a Ctrl-Z
// looked at sets no indicator).
int peek_byte(text_stream& stream);

// Drops the rest of the line whose bytes the source has already delivered,
// its LF included, without reading more: after a terminal's answer byte, the
// rest of what was typed on that line. Nothing when the last byte taken was
// an LF.
void drop_delivered_line(text_stream& stream);

// Reads the next line that is not a comment line (first byte "#") into `line`,
// a LINE_SIZE buffer, zero-terminated and without its LF; nothing after that
// zero is written (after READ_END or READ_ERROR `line` may hold part of a
// line). A line of more than 254 bytes comes as pieces of 255
// bytes and the rest, each treated as a line of its own; a zero byte ends the
// delivered line there. READ_OK: a line was delivered. READ_END: the input
// ended first. READ_ERROR: a read failed (the part of a line read before it
// is lost). Which of the last two is decided by the end-of-file indicator
// alone.
int read_line(text_stream& stream, char* line);

// The same, and on READ_OK also the length of the delivered line.
int read_line(text_stream& stream, char* line, std::size_t& length);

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
// separator's place was not "--". Whatever the result and whatever `card`
// held before, it holds the fields read so far and zeros elsewhere. A field
// keeps the first (its size - 1) bytes of its line.
int read_card(text_stream& stream, card_record& card);

// read_card in two steps, so that a search can look at the name before the
// rest of the record is stored: read_card_name reads the name line into
// card.name as read_line does (READ_OK, or what read_card would give with
// only that line read), touching nothing else. Then read_card_rest reads the
// rest of the record and gives what read_card would have, with `card` as
// read_card leaves it; or skip_card_rest reads and checks the rest without
// storing it, with the same result and leaving the stream where
// read_card_rest would.
int read_card_name(text_stream& stream, card_record& card);
int read_card_rest(text_stream& stream, card_record& card);
int skip_card_rest(text_stream& stream);

// read_card_rest for a search that reads many records into one: the same
// result and the same record, but it clears only what earlier records wrote
// instead of the whole record. Precondition: `card` was last filled by
// read_card, read_card_rest or read_card_rest_reusing (or is all zeros),
// and nothing but read_card_name calls has written it since, so that each
// field but the name holds a string and zeros after it.
int read_card_rest_reusing(text_stream& stream, card_record& card);

// For the fast scanner beside the exact reader (scanner.h): decides whether
// a record whose name is the `length` bytes at `name` is wanted. The name is
// no string: it stands in the stream's buffer, with its line end and at
// least SOURCE_SLACK readable bytes after it.
using name_test = bool (*)(void* context, const unsigned char* name, std::size_t length);

// What every name that a name_test wants holds, at the least, so that the
// fast scanner can pass over the records whose names lack it without
// asking: from `shortest` to `shortest` + `spread` bytes (0: exactly
// `shortest`) and, by `pair`, the bytes `first` and `second` side by side
// once the ASCII capitals are folded to small letters, at the name's start
// or anywhere. The hint made by default holds for every name. The scanner
// may ask about any record all the same.
enum pair_test : unsigned char { NO_PAIR, PAIR_AT_START, PAIR_ANYWHERE };

struct name_hint {
    std::size_t shortest = 0;
    std::size_t spread = ~std::size_t{0};
    pair_test pair = NO_PAIR;
    unsigned char first = 0;
    unsigned char second = 0;
};

// A wanted record as the fast scanner hands it on: its fields where they
// stand in the stream's buffer, by place (PLACE_NAME to PLACE_RARITY).
// Each is the bytes that read_card would store in that field of a
// card_record, cut as it cuts them, and holds no zero byte; only the first
// `text_lines` text slots are in use. At least VIEW_SLACK bytes from each
// field's first byte may be read, whatever its length.
inline constexpr std::size_t VIEW_SLACK = 32;
struct field_view {
    const char* bytes;
    std::size_t length;
};
struct card_view {
    field_view fields[PLACE_SEPARATOR];
    std::size_t text_lines;
};

// What the fast scanner does with a wanted record it has passed over: true
// to go on, false to end the search there.
using record_taker = bool (*)(void* context, const card_view& card);


}  // namespace qfind
