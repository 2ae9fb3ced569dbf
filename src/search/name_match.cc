// Card names against search strings, with the ASCII capitals folded by
// fold_byte (text_bytes.h): the three match methods, for a name that is a
// string and for a name where it stands in a stream's buffer. The fold's
// vector twins, folded_pairs, are the scanner's (scanner.h). Nothing is
// decoded.
#include <bit>
#include <cstdint>
#include <cstring>

#include "scanner.h"
#include "search.h"

namespace qfind {
namespace {

inline unsigned fold(char c)
{
    return fold_byte(static_cast<unsigned char>(c));
}

// fold for the eight bytes of a word at once: in each byte from 0x41 to
// 0x5A, and in no other, bit 5 is set. No sum carries into the next byte.
inline std::uint64_t fold_word(std::uint64_t word)
{
    constexpr std::uint64_t ONES = 0x0101010101010101u;
    const std::uint64_t low = word & (0x7F * ONES);
    const std::uint64_t from_a = low + (0x80 - 'A') * ONES;     // bit 7: at least "A"
    const std::uint64_t past_z = low + (0x80 - 'Z' - 1) * ONES;  // bit 7: above "Z"
    const std::uint64_t capital = from_a & ~past_z & ~word & (0x80 * ONES);
    return word | capital >> 2;
}

inline std::uint64_t word_at(const char* at)
{
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

}  // namespace

bool equal_folded(const char* name, const char* folded, std::size_t count)
{
    for (std::size_t at = 0; at < count; at += 8) {
        std::uint64_t differ = fold_word(word_at(name + at)) ^ word_at(folded + at);
        if (count - at < 8) {
            // Only the bytes before `count`: the low ones in memory order.
            const std::size_t bits = 8 * (count - at);
            differ &= std::endian::native == std::endian::little ? (std::uint64_t{1} << bits) - 1
                                                                 : ~(~std::uint64_t{0} >> bits);
        }
        if (differ != 0)
            return false;
    }
    return true;
}

int compare_nocase(const char* a, const char* b)
{
    // Both strings end at a zero byte, where the comparison stops at the latest.
    return compare_nocase_n(a, b, static_cast<std::size_t>(-1));
}

int compare_nocase_n(const char* a, const char* b, std::size_t count)
{
    for (; count != 0; --count, ++a, ++b) {
        const unsigned x = fold(*a);
        const unsigned y = fold(*b);
        if (x != y)
            return static_cast<int>(x) - static_cast<int>(y);
        if (x == 0)
            return 0;
    }
    return 0;
}

int match_part(const char* name, const char* key)
{
    return match_part_in(name, std::strlen(name), key, std::strlen(key));
}

int match_part_in(const char* name, std::size_t n, const char* key, std::size_t k)
{
    if (k > n)
        return 0;
    if (k == 0)
        return 1;
    // The same test as compare_nocase_n (name + i, key, k) == 0 at each
    // offset, with the first byte looked at before anything else.
    const unsigned first = fold(key[0]);
    const char* const last = name + (n - k);
    for (const char* at = name; at <= last; ++at) {
        if (fold(*at) != first)
            continue;
        std::size_t j = 1;
        while (j < k && fold(at[j]) == fold(key[j]))
            ++j;
        if (j == k)
            return static_cast<int>(at - name + 1);
    }
    return 0;
}

namespace {

// Whether the `count` bytes at `name`, which the buffer has room after,
// equal the key's bytes from `from` on, folded.
bool equal_key(const char* name, const name_key& k, std::size_t from, std::size_t count)
{
    return k.has_folded ? equal_folded(name, k.folded + from, count) : compare_nocase_n(name, k.key + from, count) == 0;
}

// Whether the key stands in the name: only where the key's first two
// bytes, folded, stand side by side is it compared. Most names of a list
// hold no such place.
bool holds_key(const unsigned char* name, std::size_t length, const name_key& k)
{
    const auto* bytes = reinterpret_cast<const char*>(name);
    if (k.length < 2)
        return match_part_in(bytes, length, k.key, k.length) != 0;
    // Places 0 .. length - key length may start the key.
    const std::size_t starts = length - k.length + 1;
    for (std::size_t at = 0; at < starts; at += PAIR_SPAN) {
        std::uint32_t bits = k.folded_pairs(name + at, k.first, k.second);
        if (starts - at < PAIR_SPAN)
            bits &= (std::uint32_t{1} << (starts - at)) - 1;
        for (; bits != 0; bits &= bits - 1) {
            const std::size_t place = at + static_cast<std::size_t>(std::countr_zero(bits));
            if (equal_key(bytes + place + 2, k, 2, k.length - 2))
                return true;
        }
    }
    return false;
}

}  // namespace

void prepare_key(name_key& k, const char* key, int method)
{
    k.key = key;
    k.length = std::strlen(key);
    k.method = method;
    k.first = k.length > 1 ? fold_byte(static_cast<unsigned char>(key[0])) : 0;
    k.second = k.length > 1 ? fold_byte(static_cast<unsigned char>(key[1])) : 0;
    k.folded_pairs = scanner().folded_pairs;
    k.has_folded = k.length < LINE_SIZE;
    std::memset(k.folded, 0, sizeof k.folded);
    if (k.has_folded) {
        for (std::size_t i = 0; i < k.length; ++i)
            k.folded[i] = static_cast<char>(fold_byte(static_cast<unsigned char>(key[i])));
    }
}

name_hint hint_of(const name_key& k)
{
    name_hint hint;
    hint.shortest = k.length;
    hint.spread = k.method == MATCH_EXACT ? 0 : ~std::size_t{0} - k.length;
    hint.pair = k.length < 2 ? NO_PAIR : k.method == MATCH_PART ? PAIR_ANYWHERE : PAIR_AT_START;
    hint.first = k.first;
    hint.second = k.second;
    return hint;
}

bool name_matches(const name_key& k, const char* name)
{
    switch (k.method) {
    case MATCH_EXACT:
        return compare_nocase(name, k.key) == 0;
    case MATCH_PREFIX:
        return compare_nocase_n(name, k.key, k.length) == 0;
    case MATCH_PART:
        return match_part(name, k.key) != 0;
    default:
        return false;
    }
}

bool name_matches_in(const name_key& k, const unsigned char* name, std::size_t length)
{
    const auto* bytes = reinterpret_cast<const char*>(name);
    // The name holds no zero byte: what its length settles is settled first.
    switch (k.method) {
    case MATCH_EXACT:
        return length == k.length && equal_key(bytes, k, 0, length);
    case MATCH_PREFIX:
        return length >= k.length && equal_key(bytes, k, 0, k.length);
    case MATCH_PART:
        return length >= k.length && holds_key(name, length, k);
    default:
        return false;
    }
}

}  // namespace qfind
