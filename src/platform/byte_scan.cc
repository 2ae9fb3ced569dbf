// The scanner variants and the choice between them.
#include "platform/byte_scan.h"

#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__) && !defined(QFIND_NO_VECTOR)
#define QFIND_SCAN_X86 1
#include <immintrin.h>
#endif

namespace qfind {
namespace {

constexpr unsigned char LF = 0x0A;
constexpr unsigned char CR = 0x0D;
constexpr unsigned char CTRL_Z = 0x1A;

// ---- portable -------------------------------------------------------------

block_masks portable_masks(const unsigned char* block)
{
    block_masks m;
    for (std::size_t i = 0; i < SCAN_BLOCK; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        m.lf |= block[i] == LF ? bit : 0;
        m.cr |= block[i] == CR ? bit : 0;
        m.ctrl_z |= block[i] == CTRL_Z ? bit : 0;
        m.zero |= block[i] == 0 ? bit : 0;
    }
    return m;
}

// The barrier bits of a block from its masks and the byte after it.
inline std::uint64_t barrier_of(const block_masks& m, unsigned char after)
{
    const std::uint64_t lf_next = m.lf >> 1 | (after == LF ? std::uint64_t{1} << 63 : 0);
    return m.zero | m.ctrl_z | (m.cr & ~lf_next);
}

// The offsets of the set bits of `bits`, each plus `base`, written to
// `into`; `count` is how many there are. Four are written at a time
// whatever the count: a block of card text holds two LFs or so, and four
// cover most blocks without a branch while writing half as much as eight.
[[gnu::always_inline]] inline void flatten(std::uint64_t bits, std::size_t count, std::uint32_t base,
                                           std::uint32_t* into)
{
    std::size_t at = 0;
    do {
        for (std::size_t i = 0; i < 4; ++i) {
            into[at + i] = base + static_cast<std::uint32_t>(__builtin_ctzll(bits | std::uint64_t{1} << 63));
            bits &= bits - 1;
        }
        at += 4;
    } while (at < count);
}

// Without the popcnt instruction, which SSE2 alone does not promise.
inline std::size_t bit_count(std::uint64_t x)
{
    x = x - ((x >> 1) & 0x5555555555555555u);
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<std::size_t>((x * 0x0101010101010101u) >> 56);
}

// The LFs of one block before its first barrier, cut at `room` bytes.
// True when a barrier stops the scan here.
[[gnu::always_inline]] inline std::uint64_t kept_ends(std::uint64_t bits, std::uint64_t barrier, std::size_t room,
                                                      bool& stopped)
{
    if (room < SCAN_BLOCK) {
        const std::uint64_t inside = (std::uint64_t{1} << room) - 1;
        bits &= inside;
        barrier &= inside;
    }
    stopped = barrier != 0;
    return stopped ? bits & ((barrier & (0 - barrier)) - 1) : bits;
}

// line_ends for the variants without popcnt, over their own masks.
template <block_masks (*masks)(const unsigned char*)>
line_ends_found counted_line_ends(const unsigned char* from, std::size_t size, std::uint32_t* ends)
{
    line_ends_found found;
    for (std::size_t at = 0; at < size && !found.barrier; at += SCAN_BLOCK) {
        const block_masks m = masks(from + at);
        const std::uint64_t bits = kept_ends(m.lf, barrier_of(m, from[at + SCAN_BLOCK]), size - at, found.barrier);
        const std::size_t count = bit_count(bits);
        flatten(bits, count, static_cast<std::uint32_t>(at), ends + found.count);
        found.count += count;
    }
    return found;
}

std::uint64_t portable_folded_equal(const unsigned char* block, unsigned char value)
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < SCAN_BLOCK; ++i) {
        const unsigned c = block[i];
        const unsigned folded = c - 'A' < 26u ? c + ('a' - 'A') : c;
        bits |= folded == value ? std::uint64_t{1} << i : 0;
    }
    return bits;
}

// Reads nothing past `to`.
const unsigned char* portable_find(const unsigned char* from, const unsigned char* to)
{
    for (; from < to; ++from) {
        const unsigned char c = *from;
        if (c <= CTRL_Z && (c == LF || c == CR || c == CTRL_Z || c == 0))
            return from;
    }
    return to;
}

// copy_plain without vector code: the two steps, find and copy.
const unsigned char* portable_copy(const unsigned char* from, const unsigned char* to, unsigned char* into)
{
    const unsigned char* stop = portable_find(from, to);
    std::memcpy(into, from, static_cast<std::size_t>(stop - from));
    return stop;
}

#if QFIND_SCAN_X86

// Copies the `count` bytes (under 32) at `from` with at most two moves of a
// fixed size that overlap, writing no byte past `into + count`. A copy of a
// variable count, as short as a line's, would otherwise become a string
// instruction with a costly start on some processors.
inline void copy_short(unsigned char* into, const unsigned char* from, std::size_t count)
{
    if (count >= 16) {
        std::memcpy(into, from, 16);
        std::memcpy(into + count - 16, from + count - 16, 16);
    } else if (count >= 8) {
        std::memcpy(into, from, 8);
        std::memcpy(into + count - 8, from + count - 8, 8);
    } else if (count >= 4) {
        std::memcpy(into, from, 4);
        std::memcpy(into + count - 4, from + count - 4, 4);
    } else if (count >= 2) {
        std::memcpy(into, from, 2);
        std::memcpy(into + count - 2, from + count - 2, 2);
    } else if (count == 1) {
        *into = *from;
    }
}


// ---- SSE2 -----------------------------------------------------------------

block_masks sse2_masks(const unsigned char* block)
{
    block_masks m;
    for (int i = 0; i < 4; ++i) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
        auto bits = [&b, i](char value) {
            const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8(value))));
            return std::uint64_t{mask} << (16 * i);
        };
        m.lf |= bits(LF);
        m.cr |= bits(CR);
        m.ctrl_z |= bits(CTRL_Z);
        m.zero |= bits(0);
    }
    return m;
}

std::uint64_t sse2_folded_equal(const unsigned char* block, unsigned char value)
{
    const __m128i small = _mm_set1_epi8(0x20);
    const __m128i want = _mm_set1_epi8(static_cast<char>(value));
    std::uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
        const __m128i t = _mm_sub_epi8(b, _mm_set1_epi8('A'));
        const __m128i capital = _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(25)), t);
        const __m128i folded = _mm_add_epi8(b, _mm_and_si128(capital, small));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(folded, want)));
        bits |= std::uint64_t{mask} << (16 * i);
    }
    return bits;
}

inline unsigned sse2_special(const unsigned char* at)
{
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(LF)), _mm_cmpeq_epi8(b, _mm_set1_epi8(CR))),
        _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(CTRL_Z)), _mm_cmpeq_epi8(b, _mm_setzero_si128())));
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

// Reads up to 15 bytes past `to`.
const unsigned char* sse2_find(const unsigned char* from, const unsigned char* to)
{
    for (; from < to; from += 16) {
        if (const unsigned bits = sse2_special(from)) {
            const unsigned char* at = from + __builtin_ctz(bits);
            return at < to ? at : to;
        }
    }
    return to;
}

// Reads up to 15 bytes past `to`; writes only the bytes copied.
const unsigned char* sse2_copy(const unsigned char* from, const unsigned char* to, unsigned char* into)
{
    for (; from < to; from += 16, into += 16) {
        const unsigned bits = sse2_special(from);
        const auto left = static_cast<std::size_t>(to - from);
        if (bits == 0 && left >= 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(into), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
            continue;
        }
        const std::size_t at = bits != 0 ? static_cast<std::size_t>(__builtin_ctz(bits)) : 16;
        const std::size_t count = at < left ? at : left;
        copy_short(into, from, count);
        return from + count;
    }
    return to;
}

// ---- AVX2 -----------------------------------------------------------------

[[gnu::target("avx2")]] inline std::uint64_t avx2_equal(const unsigned char* block, unsigned char value)
{
    const __m256i v = _mm256_set1_epi8(static_cast<char>(value));
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
    const auto low = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, v)));
    const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, v)));
    return std::uint64_t{high} << 32 | low;
}

[[gnu::target("avx2")]] inline block_masks avx2_masks(const unsigned char* block)
{
    return {avx2_equal(block, LF), avx2_equal(block, CR), avx2_equal(block, CTRL_Z), avx2_equal(block, 0)};
}

[[gnu::target("avx2")]] std::uint64_t avx2_folded_equal(const unsigned char* block, unsigned char value)
{
    const __m256i small = _mm256_set1_epi8(0x20);
    const __m256i want = _mm256_set1_epi8(static_cast<char>(value));
    std::uint64_t bits = 0;
    for (int i = 0; i < 2; ++i) {
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * i));
        const __m256i t = _mm256_sub_epi8(b, _mm256_set1_epi8('A'));
        const __m256i capital = _mm256_cmpeq_epi8(_mm256_min_epu8(t, _mm256_set1_epi8(25)), t);
        const __m256i folded = _mm256_add_epi8(b, _mm256_and_si256(capital, small));
        const auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(folded, want)));
        bits |= std::uint64_t{mask} << (32 * i);
    }
    return bits;
}

// The LF mask of a block and its barrier mask (barrier_of), the barrier
// found with vector compares: a CR is compared with the byte after it in
// place, so the block costs two mask moves per 32 bytes instead of four.
// Reads the byte after the block.
[[gnu::target("avx2")]] inline std::uint64_t avx2_lf_barrier(const unsigned char* block, std::uint64_t& barrier)
{
    std::uint64_t lf = 0;
    barrier = 0;
    for (int i = 0; i < 2; ++i) {
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * i));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * i + 1));
        const __m256i rare = _mm256_or_si256(_mm256_cmpeq_epi8(b, _mm256_setzero_si256()),
                                             _mm256_cmpeq_epi8(b, _mm256_set1_epi8(CTRL_Z)));
        const __m256i stray_cr = _mm256_andnot_si256(_mm256_cmpeq_epi8(next, _mm256_set1_epi8(LF)),
                                                     _mm256_cmpeq_epi8(b, _mm256_set1_epi8(CR)));
        const auto lf_bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, _mm256_set1_epi8(LF))));
        const auto barrier_bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(rare, stray_cr)));
        lf |= std::uint64_t{lf_bits} << (32 * i);
        barrier |= std::uint64_t{barrier_bits} << (32 * i);
    }
    return lf;
}

// Every processor with AVX2 has popcnt and the BMI1 bit instructions too.
[[gnu::target("avx2,popcnt,bmi")]] line_ends_found avx2_line_ends(const unsigned char* from, std::size_t size,
                                                                  std::uint32_t* ends)
{
    line_ends_found found;
    for (std::size_t at = 0; at < size && !found.barrier; at += SCAN_BLOCK) {
        std::uint64_t barrier = 0;
        const std::uint64_t lf = avx2_lf_barrier(from + at, barrier);
        const std::uint64_t bits = kept_ends(lf, barrier, size - at, found.barrier);
        const auto count = static_cast<std::size_t>(__builtin_popcountll(bits));
        flatten(bits, count, static_cast<std::uint32_t>(at), ends + found.count);
        found.count += count;
    }
    return found;
}

[[gnu::target("avx2")]] inline std::uint32_t avx2_special(const unsigned char* at)
{
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i hits = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(b, _mm256_set1_epi8(LF)), _mm256_cmpeq_epi8(b, _mm256_set1_epi8(CR))),
        _mm256_or_si256(_mm256_cmpeq_epi8(b, _mm256_set1_epi8(CTRL_Z)),
                        _mm256_cmpeq_epi8(b, _mm256_setzero_si256())));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(hits));
}

// Reads up to 31 bytes past `to`.
[[gnu::target("avx2")]] const unsigned char* avx2_find(const unsigned char* from, const unsigned char* to)
{
    for (; from < to; from += 32) {
        if (const std::uint32_t bits = avx2_special(from)) {
            const unsigned char* at = from + __builtin_ctz(bits);
            return at < to ? at : to;
        }
    }
    return to;
}

// Reads up to 31 bytes past `to`; writes only the bytes copied.
[[gnu::target("avx2")]] const unsigned char* avx2_copy(const unsigned char* from, const unsigned char* to,
                                                       unsigned char* into)
{
    for (; from < to; from += 32, into += 32) {
        const std::uint32_t bits = avx2_special(from);
        const auto left = static_cast<std::size_t>(to - from);
        if (bits == 0 && left >= 32) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(into),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
            continue;
        }
        const std::size_t at = bits != 0 ? static_cast<std::size_t>(__builtin_ctz(bits)) : 32;
        const std::size_t count = at < left ? at : left;
        copy_short(into, from, count);
        return from + count;
    }
    return to;
}

#endif  // QFIND_SCAN_X86

constexpr byte_scanner VARIANTS[SCAN_VARIANTS] = {
    {"portable", portable_masks, portable_find, portable_copy, counted_line_ends<portable_masks>, portable_folded_equal},
#if QFIND_SCAN_X86
    {"sse2", sse2_masks, sse2_find, sse2_copy, counted_line_ends<sse2_masks>, sse2_folded_equal},
    {"avx2", avx2_masks, avx2_find, avx2_copy, avx2_line_ends, avx2_folded_equal},
#else
    {"sse2", portable_masks, portable_find, portable_copy, counted_line_ends<portable_masks>, portable_folded_equal},
    {"avx2", portable_masks, portable_find, portable_copy, counted_line_ends<portable_masks>, portable_folded_equal},
#endif
};

// A block begun before the end of the bytes, and the byte after it, lie
// within the slack; the widest find_special reads 31 bytes past its end.
static_assert(SCAN_SLACK >= SCAN_BLOCK, "the slack holds a block and the byte after it");

}  // namespace

// Set on first use; nothing runs before main.
constinit const byte_scanner* scanner_in_use = nullptr;

bool scanner_available(int variant)
{
    if (variant == SCAN_PORTABLE)
        return true;
#if QFIND_SCAN_X86
    if (variant == SCAN_SSE2)
        return true;
#if !defined(QFIND_NO_AVX2)
    if (variant == SCAN_AVX2) {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi");
    }
#endif
#endif
    return false;
}

const byte_scanner& scanner_variant(int variant)
{
    return VARIANTS[variant >= 0 && variant < SCAN_VARIANTS ? variant : SCAN_PORTABLE];
}

bool scanner_choose(int variant)
{
    if (!scanner_available(variant))
        return false;
    scanner_in_use = &VARIANTS[variant];
    return true;
}

const byte_scanner& scanner_start()
{
    int best = SCAN_AVX2;
    while (!scanner_available(best))
        --best;
    scanner_in_use = &VARIANTS[best];
    return *scanner_in_use;
}

}  // namespace qfind
