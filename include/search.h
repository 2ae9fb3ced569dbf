// Searching a card list: the case-blind name comparisons, the three match
// methods, the search over one card list and the display of a found card.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cardfile.h"

namespace qfind {

// Match methods, chosen by the first letter of the method word.
inline constexpr int MATCH_EXACT = 0;   // A: the whole name
inline constexpr int MATCH_PREFIX = 1;  // F: the start of the name
inline constexpr int MATCH_PART = 2;    // P: anywhere in the name

// Compares two zero-terminated byte strings with the ASCII capitals A-Z
// folded to small letters, byte by byte (so also the second byte of a
// Shift-JIS character). 0 when equal over their whole length; otherwise the
// folded byte of `a` minus that of `b` at the first difference, as unsigned
// values (-255 to 255).
int compare_nocase(const char* a, const char* b);

// As compare_nocase, but looks at no more than `count` bytes: 0 when count is
// 0 or the first `count` bytes are equal after folding.
int compare_nocase_n(const char* a, const char* b, std::size_t count);

// The 1-based byte position of the first occurrence of `key` in `name`,
// compared with ASCII case folded, or 0 when it occurs nowhere. Offsets move
// by one byte, so an occurrence may begin inside a double-byte character.
int match_part(const char* name, const char* key);

// match_part over the `length` bytes at `name`, which hold no zero byte,
// for a key of `key_length` bytes: the fast scanner's names are no strings.
int match_part_in(const char* name, std::size_t length, const char* key, std::size_t key_length);

// Whether the `count` bytes at `name` equal the `count` bytes at `folded`
// once the ASCII capitals of `name` are folded (`folded` holds none). Eight
// bytes are compared at a time: both may be read up to 7 bytes past their
// `count` bytes, which must be readable.
bool equal_folded(const char* name, const char* folded, std::size_t count);

// A search key, prepared once for a search by prepare_key: the key, its
// method, and what the fast ways to compare need of it.
struct name_key {
    const char* key;
    std::size_t length;
    int method;
    // The key's first two bytes, folded, and the scanner's search for them.
    unsigned char first;
    unsigned char second;
    std::uint32_t (*folded_pairs)(const unsigned char* at, unsigned char first, unsigned char second);
    // The key folded, with room for equal_folded to read past it; only for
    // a key no longer than a line.
    bool has_folded;
    char folded[LINE_SIZE + 8];
};
void prepare_key(name_key& prepared, const char* key, int method);

// What every name that the key matches holds, for the fast scanner.
name_hint hint_of(const name_key& key);

// Whether the zero-terminated `name` matches the key by its method: the
// definition of the three methods (compare_nocase for MATCH_EXACT,
// compare_nocase_n over the key's length for MATCH_PREFIX, match_part for
// MATCH_PART).
bool name_matches(const name_key& key, const char* name);

// The same answer for the `length` bytes at `name`, which hold no zero
// byte and have SOURCE_SLACK readable bytes after them: a name where it
// stands in a stream's buffer.
bool name_matches_in(const name_key& key, const unsigned char* name, std::size_t length);

// Searches the open card list `file` from where it stands for cards whose
// name matches `key` by `method`, showing each hit at once (with
// show_card_view where the fast scanner passed over it, else show_card).
// 0: the file ended, the user stopped at the pager, or the reader of the
// output has gone. -1: a record could not be read (a read failed or the
// record was malformed), or there was no memory for the search; the hits
// before it have been shown. Prints nothing of its own.
int search_cards(text_stream& file, const char* key, int method);

// Prints `card` as its block of labelled lines and, when standard output is
// a terminal, asks whether to go on. 0: go on. 1: the user asked to stop.
int show_card(const card_record& card);

// show_card for a card whose fields are seen where they stand.
int show_card_view(const card_view& card);

// The pager's answer from `in` (standard input): what take_byte gives. At a
// terminal the byte is taken and the rest of its typed line dropped; other
// input is only looked at, so that the prompt loop still reads the whole
// line. Both indicators are cleared afterwards.
int pager_answer(text_stream& in);

}  // namespace qfind
