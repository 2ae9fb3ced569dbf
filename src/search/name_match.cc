// Card names against search strings, with the ASCII capitals folded.
//
// The folding is done here by hand and not with tolower: it must not depend
// on a locale, and it applies to every byte from 0x41 to 0x5A, also the
// second byte of a Shift-JIS character, so that カ (0x83 0x4A) and ニ
// (0x83 0x6A) compare equal. Nothing is decoded.
#include <cstring>

#include "search.h"

namespace qfind {
namespace {

inline unsigned fold(char c)
{
    const unsigned byte = static_cast<unsigned char>(c);
    return byte - 'A' < 26u ? byte + ('a' - 'A') : byte;
}

}  // namespace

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
