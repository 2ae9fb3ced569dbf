// Conversion between the program's Shift-JIS (the table of code page 932,
// in which files made on MS-DOS and Windows are written) and the user's
// UTF-8. Only the user's side of standard input, standard output and the
// arguments is converted; card lists never are. The tables come from the
// system's own converter, filled once at start-up, and only when something
// is to be converted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text_bytes.h"

#include "platform/byte_source.h"

namespace qfind {

// Code page 932 to characters as the system's converter gives it. A zero
// entry is a code the table lacks.
struct code_tables {
    std::uint16_t from_pair[128][256];  // [lead - 0x80][trail]: the character of a pair
    std::uint16_t from_single[128];     // [byte - 0x80]: the character of one byte
};

// Fills `tables` (all zero on entry) from the system's converter: false
// when the converter cannot be opened. One source file per system.
bool fill_code_tables(code_tables& tables);

// Stores in `bytes` (room for ENCODED_SIZE) the code page 932 bytes of
// `character` as the system's converter gives them, and returns how many:
// 0 when the table lacks it. Asked once for each character that is typed,
// since few are.
inline constexpr std::size_t ENCODED_SIZE = 4;
int encode_character(std::uint16_t character, unsigned char* bytes);

// Fills the program's tables on the first call; false, then and on every
// later call, when the converter could not be had. Nothing below may be
// used before it has returned true.
bool load_code_tables();


// ---- Output: Shift-JIS to UTF-8 -------------------------------------------

// A lead byte that ended the previous piece of output, waiting for its
// trail; 0 when none is held.
struct output_converter {
    unsigned char held_lead = 0;
};

// At most this many bytes come out for each byte in, plus this many for a
// lead byte held from before.
inline constexpr std::size_t OUTPUT_GROWTH = 4;

// Converts `count` bytes of output into `out` (room for OUTPUT_GROWTH *
// (count + 1) bytes) and returns how many it stored. With `utf8` the bytes
// are converted: a byte below 0x80 passes as it is, a pair or a single byte
// becomes its character, and every byte the table cannot place becomes one
// U+FFFD (a lead byte followed by no trail byte, which is then taken on its
// own, so that a line end after a cut character is never lost). Without it
// the bytes stay Shift-JIS. A lead byte at the end is held for the next
// call, when there is anything to decide (`utf8` or `caret`). With `caret`
// (a terminal) no byte that a terminal could take as a control comes out
// on its own: the bytes below 0x20 other than LF and tab, and 0x7F, are
// shown as caret and letter (ESC as "^[", CR as "^M", DEL as "^?"), and,
// unconverted, each byte in 0x80-0x9F that is no part of a double-byte
// character as "M-" and its caret form (0x9B as "M-^["), as cat -v shows
// them; no trail byte is one of them, so double-byte characters pass whole.
std::size_t convert_output(output_converter& converter, const unsigned char* in, std::size_t count,
                           unsigned char* out, bool utf8, bool caret);

// Ends the output for now, with the `utf8` and `caret` of the calls before:
// a held lead byte is shown alone (U+FFFD when converted), stored in `out`
// (room for OUTPUT_GROWTH bytes). Returns how many bytes were stored.
std::size_t finish_output(output_converter& converter, unsigned char* out, bool utf8, bool caret);

// ---- Input: UTF-8 to Shift-JIS --------------------------------------------

// The byte that stands for a character that code page 932 lacks and for
// each piece of text that is no UTF-8. It never occurs in Shift-JIS text and
// is no blank, quote, comma, "#" or Ctrl-Z, so it can only make a search
// find nothing.
inline constexpr unsigned char UNKNOWN_BYTE = 0xFF;

struct input_step {
    std::size_t stored = 0;  // bytes stored
    std::size_t taken = 0;   // bytes of the input taken
};

// Converts `count` bytes of UTF-8 from `in` into `out`, which may be `in`
// itself: never more bytes come out than go in. A character the table lacks,
// a character beyond U+FFFF and each piece of malformed UTF-8 become one
// UNKNOWN_BYTE. A character cut at the end is left untaken, unless
// `at_end`, when it becomes UNKNOWN_BYTE.
input_step convert_input(const unsigned char* in, std::size_t count, unsigned char* out, bool at_end);

// A supply of UTF-8 bytes read through a converter: the start of a character
// cut between two reads is held for the next.
struct input_converter {
    byte_supply raw = nullptr;  // where the UTF-8 comes from
    void* raw_context = nullptr;
    unsigned char held[3] = {};
    std::size_t held_count = 0;
    bool end_pending = false;   // the data ended after the last bytes given
};

// A byte_supply over an input_converter (the context): reads from its raw
// supply and gives the converted bytes. A read that delivers only part of a
// character reads again, so that no count of 0 is given but at the end of
// the data. `capacity` must be at least 4.
long read_converted(void* context, unsigned char* into, std::size_t capacity);

// Takes a zero-ended `argument` from a UTF-8 shell: converted in place when
// it is valid UTF-8, holds a byte above 0x7F and every character of it has
// a code page 932 form; otherwise left as its bytes, since converted it
// could never match. So Shift-JIS from a script keeps its bytes where it is
// no UTF-8 or names a character that Shift-JIS lacks, but the Shift-JIS
// that is also UTF-8 for a character Shift-JIS has (C2 B1, half-width
// katakana, is "±") is taken as that character. True when it was converted.
bool convert_argument(char* argument);

// Converts in place a zero-ended `argument` that is surely UTF-8 (from a
// wide command line): a character that code page 932 lacks becomes one
// UNKNOWN_BYTE, as typed input does.
void convert_unicode_argument(char* argument);

}  // namespace qfind
