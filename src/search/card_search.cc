// One search over one card list.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/output.h"
#include "platform/byte_scan.h"
#include "search.h"

namespace qfind {
namespace {

bool is_hit(const char* name, const char* key, std::size_t key_length, int method)
{
    switch (method) {
    case MATCH_EXACT:
        return compare_nocase(name, key) == 0;
    case MATCH_PREFIX:
        return compare_nocase_n(name, key, key_length) == 0;
    case MATCH_PART:
        return match_part(name, key) != 0;
    default:
        return false;
    }
}

constexpr std::size_t MOST_PAUSE = 64;

inline unsigned char folded(char c)
{
    const unsigned byte = static_cast<unsigned char>(c);
    return static_cast<unsigned char>(byte - 'A' < 26u ? byte + ('a' - 'A') : byte);
}

// What the fast scanner's name test needs, set once for a search.
struct wanted_key {
    const char* key;
    std::size_t key_length;
    int method;
    // The key's first two bytes, folded, and the scanner's test for them.
    unsigned char first;
    unsigned char second;
    std::uint32_t (*folded_pairs)(const unsigned char*, unsigned char, unsigned char);
    // The key folded, with room for equal_folded to read past it; only
    // for a key no longer than a line.
    bool has_folded;
    char folded_key[LINE_SIZE + 8];
};

wanted_key wanted_of(const char* key, std::size_t key_length, int method)
{
    wanted_key w{key, key_length, method, 0, 0, scanner().folded_pairs, key_length < LINE_SIZE, {}};
    if (key_length > 1) {
        w.first = folded(key[0]);
        w.second = folded(key[1]);
    }
    if (w.has_folded) {
        for (std::size_t i = 0; i < key_length; ++i)
            w.folded_key[i] = static_cast<char>(folded(key[i]));
    }
    return w;
}

// Whether the `count` bytes at `name`, which the buffer has room after,
// equal the key's bytes from `from` on, folded.
bool equal_key(const char* name, const wanted_key& w, std::size_t from, std::size_t count)
{
    return w.has_folded ? equal_folded(name, w.folded_key + from, count)
                        : compare_nocase_n(name, w.key + from, count) == 0;
}

// Whether the key stands in the name: only where the key's first two
// bytes, folded, stand side by side is it compared. Most names of a list
// hold no such place.
bool holds_key(const unsigned char* name, std::size_t length, const wanted_key& w)
{
    const auto* bytes = reinterpret_cast<const char*>(name);
    if (w.key_length < 2)
        return match_part_in(bytes, length, w.key, w.key_length) != 0;
    // Places 0 .. length - key_length may start the key.
    const std::size_t starts = length - w.key_length + 1;
    for (std::size_t at = 0; at < starts; at += PAIR_SPAN) {
        std::uint32_t bits = w.folded_pairs(name + at, w.first, w.second);
        if (starts - at < PAIR_SPAN)
            bits &= (std::uint32_t{1} << (starts - at)) - 1;
        for (; bits != 0; bits &= bits - 1) {
            const std::size_t place = at + static_cast<std::size_t>(__builtin_ctz(bits));
            if (equal_key(bytes + place + 2, w, 2, w.key_length - 2))
                return true;
        }
    }
    return false;
}

bool is_wanted(void* context, const unsigned char* name, std::size_t length)
{
    const auto& w = *static_cast<const wanted_key*>(context);
    const auto* bytes = reinterpret_cast<const char*>(name);
    // The name holds no zero byte: the comparisons need no copy of it as
    // a string, and what its length settles is settled first.
    switch (w.method) {
    case MATCH_EXACT:
        return length == w.key_length && equal_key(bytes, w, 0, length);
    case MATCH_PREFIX:
        return length >= w.key_length && equal_key(bytes, w, 0, w.key_length);
    case MATCH_PART:
        return length >= w.key_length && holds_key(name, length, w);
    default:
        return false;
    }
}

// Whether the search goes on after a hit was shown (`shown`, what the
// display gave): not when the user ended it at the pager, nor when the
// reader of the output has gone, so that a list is not read on for nothing.
bool goes_on(int shown)
{
    return shown != 1 && !output_gone();
}

bool show_hit(void*, const card_view& card)
{
    return goes_on(show_card_view(card));
}

}  // namespace

int search_cards(text_stream& file, const char* key, int method)
{
    const std::size_t key_length = std::strlen(key);
    // One record for the whole search, released on every way out; it starts
    // all zeros, as read_card_rest_reusing needs.
    const std::unique_ptr<card_record, decltype(&std::free)> card(
        static_cast<card_record*>(std::calloc(1, sizeof(card_record))), &std::free);
    if (!card)
        return -1;
    // The end-of-file test comes before each read: a last line without a
    // line end has already met the end, and another read would wait on a
    // terminal or start again after a Ctrl-Z.
    wanted_key wanted = wanted_of(key, key_length, method);
    // Records left to the exact reader before the fast scanner is tried
    // again, and how many the next time it skips nothing.
    std::size_t pause = 0;
    std::size_t backoff = 1;
    while (!file.bytes.end_of_file) {
        // Most records need no exact reading: the fast scanner passes over
        // them in the buffer and reads and shows the hits among them. It
        // stops before a record it cannot settle, or at the end of the
        // buffered bytes; the exact reader takes that record. Where such
        // records follow each other the scanner would stop at once every
        // time, so it rests for a while after each such stop.
        if (pause == 0) {
            const unsigned char* before = file.bytes.next;
            if (scan_plain_records(file, is_wanted, show_hit, &wanted))
                break;
            if (file.bytes.next == before) {
                pause = backoff;
                backoff = backoff < MOST_PAUSE ? 2 * backoff : MOST_PAUSE;
            } else {
                backoff = 1;
            }
        } else {
            --pause;
        }
        // The name decides whether the rest of the record is stored or only
        // read and checked; either way the record is read whole before a
        // hit is shown.
        int result = read_card_name(file, *card);
        const bool hit = result == READ_OK && is_hit(card->name, key, key_length, method);
        if (result == READ_OK)
            result = hit ? read_card_rest_reusing(file, *card) : skip_card_rest(file);
        if (result == READ_ERROR)
            return -1;
        if (result == READ_END)
            break;
        if (hit && !goes_on(show_card(*card)))
            break;
    }
    return 0;
}

}  // namespace qfind
