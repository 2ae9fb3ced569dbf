// Card names against search strings, with the ASCII capitals folded.
//
// The folding is done here by hand and not with tolower: it must not depend
// on a locale, and it applies to every byte from 0x41 to 0x5A, also the
// second byte of a Shift-JIS character, so that カ (0x83 0x4A) and ニ
// (0x83 0x6A) compare equal. Nothing is decoded.
#include <bit>
#include <cstdint>
#include <cstring>

#include "search.h"

namespace qfind {
namespace {

inline unsigned fold(char c)
{
    const unsigned byte = static_cast<unsigned char>(c);
    return byte - 'A' < 26u ? byte + ('a' - 'A') : byte;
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

}  // namespace qfind
