// The scanner variants and the choice between them.
#include "platform/byte_scan.h"
#include "text_bytes.h"

#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__) && !defined(QFIND_NO_VECTOR)
#define QFIND_SCAN_X86 1
#include <immintrin.h>
#endif

namespace qfind {
namespace {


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

// The offsets of the set bits of `bits`, each plus `base`, written to
// `into`; `count` is how many there are. Four are written at a time
// whatever the count, two to a store: a block of card text holds two LFs
// or so, and four cover most blocks without a branch.
[[gnu::always_inline]] inline void flatten(std::uint64_t bits, std::size_t count, std::uint32_t base,
                                           std::uint32_t* into)
{
    const auto next = [&bits] {
        const auto offset = static_cast<std::uint64_t>(__builtin_ctzll(bits | std::uint64_t{1} << 63));
        bits &= bits - 1;
        return offset;
    };
    const std::uint64_t bases = std::uint64_t{base} << 32 | base;
    std::size_t at = 0;
    do {
        const std::uint64_t first = next();
        const std::uint64_t second = next();
        const std::uint64_t third = next();
        const std::uint64_t fourth = next();
        const std::uint64_t pairs[2] = {(first | second << 32) + bases, (third | fourth << 32) + bases};
        std::memcpy(into + at, pairs, sizeof pairs);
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

// ---- line marks, the same for every variant --------------------------------

// Where the line under way stands: line_marks without the LF count, which
// the marking loop keeps apart (the ends it writes, and comment lines' LFs).
struct line_place {
    bool line_start;
    bool in_comment;
    std::size_t run;
};

// What the marking of one block the exact way leaves.
struct exact_marked {
    line_place place;
    std::size_t count = 0;     // ends written
    std::size_t comments = 0;  // LFs of comment lines, not written
    std::size_t marked = 0;    // bytes marked: SCAN_BLOCK, or fewer where it stops
    bool barrier = false;
};

// A block that holds anything but plain lines, or the last block of the
// bytes, marked bit by bit from its LF, CR, "#" and zero-or-Ctrl-Z masks,
// `room` of its bytes counted (`lf_after`: the byte after the block is an
// LF). The place is passed by value, so that the fast loops that call it
// keep their own in registers.
[[gnu::noinline]] exact_marked exact_block(line_place place, std::uint64_t lf, std::uint64_t cr, std::uint64_t hash,
                                           std::uint64_t rare, bool lf_after, std::size_t room, std::size_t longest,
                                           std::uint32_t base, std::uint32_t* ends)
{
    exact_marked out;
    // A comment line begins with "#" where a line begins. Added to the bits
    // of the bytes that are no LF, its first bit carries up to the first LF
    // after it, which the sum alone then holds; a comment line still under
    // way at the end of the block carries out of it, into the next block.
    const std::uint64_t starts = lf << 1 | std::uint64_t{place.line_start};
    std::uint64_t sum = 0;
    const bool carried = __builtin_add_overflow(~lf, starts & hash, &sum);
    const bool carried_on = __builtin_add_overflow(sum, std::uint64_t{place.in_comment}, &sum);
    const std::uint64_t comment_lfs = sum & lf;
    place.in_comment = carried || carried_on;

    const std::uint64_t lf_next = lf >> 1 | std::uint64_t{lf_after} << 63;
    std::uint64_t barrier = rare | (cr & ~lf_next);
    // Only a block's first LF can end a line begun in an earlier block.
    if (lf != 0) {
        if (place.run + static_cast<std::size_t>(__builtin_ctzll(lf)) > longest)
            barrier |= lf & (0 - lf);
        place.run = static_cast<std::size_t>(__builtin_clzll(lf));
    } else {
        place.run += SCAN_BLOCK;
    }
    out.marked = SCAN_BLOCK;
    if (room < SCAN_BLOCK) {
        out.marked = room;
        const std::uint64_t inside = (std::uint64_t{1} << room) - 1;
        lf &= inside;
        barrier &= inside;
    }
    if (barrier != 0) {
        out.marked = static_cast<std::size_t>(__builtin_ctzll(barrier));
        out.barrier = true;
        lf &= (barrier & (0 - barrier)) - 1;
    }
    const std::uint64_t kept = lf & ~comment_lfs;
    out.count = bit_count(kept);
    out.comments = bit_count(lf & comment_lfs);
    flatten(kept, out.count, base, ends);
    place.line_start = (lf >> 63) != 0;
    out.place = place;
    return out;
}

// The way most blocks take: plain lines only, no comment line and no
// barrier byte. False, with nothing done, when the block holds the end of
// a line too long, which the exact way then marks.
template <bool POPCNT>
[[gnu::always_inline]] inline bool plain_block(line_place& place, std::uint64_t lf, std::size_t longest,
                                               std::uint32_t base, std::uint32_t*& out)
{
    if (lf == 0) {
        place.run += SCAN_BLOCK;
        place.line_start = false;
        return true;
    }
    if (place.run + static_cast<std::size_t>(__builtin_ctzll(lf)) > longest) [[unlikely]]
        return false;
    place.run = static_cast<std::size_t>(__builtin_clzll(lf));
    std::size_t count = 0;
    if constexpr (POPCNT)
        count = static_cast<std::size_t>(__builtin_popcountll(lf));
    else
        count = bit_count(lf);
    flatten(lf, count, base, out);
    out += count;
    place.line_start = (lf >> 63) != 0;
    return true;
}

// The masks the exact way needs besides the LF mask.
struct exact_masks {
    std::uint64_t cr;
    std::uint64_t hash;
    std::uint64_t rare;  // zero and Ctrl-Z
};

// The exact way's masks from a variant's block masks and its test for one
// byte value.
template <block_masks (*MASKS)(const unsigned char*), std::uint64_t (*EQUAL)(const unsigned char*, unsigned char)>
exact_masks exact_of(const unsigned char* block)
{
    const block_masks m = MASKS(block);
    return {m.cr, EQUAL(block, '#'), m.zero | m.ctrl_z};
}

// mark_lines of every variant: PLAIN gives a block's LF mask and whether
// anything in it sends it the exact way, EXACT the exact way's other masks.
// The AVX2 variant flattens this into a function built for AVX2, so that
// its vector code is inlined there.
template <std::uint64_t (*PLAIN)(const unsigned char*, std::uint64_t&), exact_masks (*EXACT)(const unsigned char*),
          bool POPCNT>
[[gnu::always_inline]] inline lines_marked mark_with_plain_way(const unsigned char* from, std::size_t size,
                                                              line_marks& marks, std::size_t longest,
                                                              std::uint32_t base, std::uint32_t* ends)
{
    line_place place{marks.line_start, marks.in_comment, marks.run};
    std::uint32_t* out = ends;
    std::size_t comments = 0;
    lines_marked found{0, size, false};
    for (std::size_t at = 0; at < size; at += SCAN_BLOCK) {
        const unsigned char* block = from + at;
        std::uint64_t odd = 0;
        const std::uint64_t lf = PLAIN(block, odd);
        const auto offset = base + static_cast<std::uint32_t>(at);
        const std::size_t room = size - at;
        if (odd == 0 && !place.in_comment && room >= SCAN_BLOCK &&
            plain_block<POPCNT>(place, lf, longest, offset, out)) [[likely]]
            continue;
        const exact_masks m = EXACT(block);
        const exact_marked e = exact_block(place, lf, m.cr, m.hash, m.rare, block[SCAN_BLOCK] == LF,
                                           room < SCAN_BLOCK ? room : SCAN_BLOCK, longest, offset, out);
        place = e.place;
        out += e.count;
        comments += e.comments;
        if (e.marked != SCAN_BLOCK) {
            found.size = at + e.marked;
            found.barrier = e.barrier;
            break;
        }
    }
    found.count = static_cast<std::size_t>(out - ends);
    marks.line_start = place.line_start;
    marks.in_comment = place.in_comment;
    marks.run = place.run;
    marks.line_feeds += found.count + comments;
    return found;
}

std::uint64_t portable_equal(const unsigned char* block, unsigned char value)
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < SCAN_BLOCK; ++i)
        bits |= block[i] == value ? std::uint64_t{1} << i : 0;
    return bits;
}

// The plain way without vector code: the byte loops of the masks.
std::uint64_t portable_plain(const unsigned char* block, std::uint64_t& odd)
{
    const block_masks m = portable_masks(block);
    const std::uint64_t lf_next = m.lf >> 1 | std::uint64_t{block[SCAN_BLOCK] == LF} << 63;
    odd = m.zero | m.ctrl_z | (m.cr & ~lf_next) | portable_equal(block, '#');
    return m.lf;
}

lines_marked portable_mark_lines(const unsigned char* from, std::size_t size, line_marks& marks, std::size_t longest,
                                 std::uint32_t base, std::uint32_t* ends)
{
    return mark_with_plain_way<portable_plain, exact_of<portable_masks, portable_equal>, false>(
        from, size, marks, longest, base, ends);
}

inline unsigned fold(unsigned c)
{
    return c - 'A' < 26u ? c + ('a' - 'A') : c;
}

std::uint32_t portable_folded_pairs(const unsigned char* at, unsigned char first, unsigned char second)
{
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < PAIR_SPAN; ++i)
        bits |= fold(at[i]) == first && fold(at[i + 1]) == second ? std::uint32_t{1} << i : 0;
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

std::uint64_t sse2_equal(const unsigned char* block, unsigned char value)
{
    const __m128i want = _mm_set1_epi8(static_cast<char>(value));
    std::uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
        bits |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, want)))} << (16 * i);
    }
    return bits;
}

// The 16 bytes at `at` with the ASCII capitals folded to small letters.
inline __m128i sse2_folded(const unsigned char* at)
{
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i t = _mm_sub_epi8(b, _mm_set1_epi8('A'));
    const __m128i capital = _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(25)), t);
    return _mm_add_epi8(b, _mm_and_si128(capital, _mm_set1_epi8(0x20)));
}

std::uint32_t sse2_folded_pairs(const unsigned char* at, unsigned char first, unsigned char second)
{
    const __m128i one = _mm_set1_epi8(static_cast<char>(first));
    const __m128i two = _mm_set1_epi8(static_cast<char>(second));
    std::uint32_t bits = 0;
    for (int i = 0; i < 2; ++i) {
        const __m128i here = _mm_cmpeq_epi8(sse2_folded(at + 16 * i), one);
        const __m128i next = _mm_cmpeq_epi8(sse2_folded(at + 16 * i + 1), two);
        bits |= static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_and_si128(here, next))) << (16 * i);
    }
    return bits;
}

// The way most blocks take: the LF mask, and the bits that send a block
// the exact way (zero, Ctrl-Z, a CR not before an LF, and "#", which
// may begin a comment line).
// Reads the byte after the block.
inline std::uint64_t sse2_plain(const unsigned char* block, std::uint64_t& odd)
{
    std::uint64_t lf = 0;
    odd = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i + 1));
        const __m128i is_lf = _mm_cmpeq_epi8(b, _mm_set1_epi8(LF));
        const __m128i rare = _mm_or_si128(_mm_cmpeq_epi8(b, _mm_setzero_si128()), _mm_cmpeq_epi8(b, _mm_set1_epi8(CTRL_Z)));
        const __m128i stray_cr =
            _mm_andnot_si128(_mm_cmpeq_epi8(next, _mm_set1_epi8(LF)), _mm_cmpeq_epi8(b, _mm_set1_epi8(CR)));
        const __m128i comment = _mm_cmpeq_epi8(b, _mm_set1_epi8('#'));
        const __m128i odd_bytes = _mm_or_si128(_mm_or_si128(rare, stray_cr), comment);
        lf |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(is_lf))} << (16 * i);
        odd |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(odd_bytes))} << (16 * i);
    }
    return lf;
}

lines_marked sse2_mark_lines(const unsigned char* from, std::size_t size, line_marks& marks, std::size_t longest,
                             std::uint32_t base, std::uint32_t* ends)
{
    return mark_with_plain_way<sse2_plain, exact_of<sse2_masks, sse2_equal>, false>(
        from, size, marks, longest, base, ends);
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

// The 32 bytes at `at` with the ASCII capitals folded to small letters.
[[gnu::target("avx2")]] inline __m256i avx2_folded(const unsigned char* at)
{
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i t = _mm256_sub_epi8(b, _mm256_set1_epi8('A'));
    const __m256i capital = _mm256_cmpeq_epi8(_mm256_min_epu8(t, _mm256_set1_epi8(25)), t);
    return _mm256_add_epi8(b, _mm256_and_si256(capital, _mm256_set1_epi8(0x20)));
}

[[gnu::target("avx2")]] std::uint32_t avx2_folded_pairs(const unsigned char* at, unsigned char first,
                                                        unsigned char second)
{
    const __m256i here = _mm256_cmpeq_epi8(avx2_folded(at), _mm256_set1_epi8(static_cast<char>(first)));
    const __m256i next = _mm256_cmpeq_epi8(avx2_folded(at + 1), _mm256_set1_epi8(static_cast<char>(second)));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(here, next)));
}

// sse2_plain, 32 bytes at a time, with a table for the rare bytes: a byte
// below 0x80 picks by its low four bits the one byte of zero, Ctrl-Z and
// "#" (or a byte that cannot match) that has them and equals it or not; a
// byte from 0x80 up picks zero and does not.
[[gnu::target("avx2")]] inline std::uint64_t avx2_plain(const unsigned char* block, std::uint64_t& odd)
{
    const __m256i rare_of_low_bits = _mm256_setr_epi8(0x00, 0x00, 0x03, '#', 0x05, 0x04, 0x07, 0x06, 0x09, 0x08,
                                                      CTRL_Z, 0x0A, 0x0D, 0x0C, 0x0F, 0x0E, 0x00, 0x00, 0x03, '#',
                                                      0x05, 0x04, 0x07, 0x06, 0x09, 0x08, CTRL_Z, 0x0A, 0x0D, 0x0C,
                                                      0x0F, 0x0E);
    std::uint64_t lf = 0;
    odd = 0;
    for (int i = 0; i < 2; ++i) {
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * i));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * i + 1));
        const __m256i stray_cr = _mm256_andnot_si256(_mm256_cmpeq_epi8(next, _mm256_set1_epi8(LF)),
                                                     _mm256_cmpeq_epi8(b, _mm256_set1_epi8(CR)));
        const __m256i rare = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(rare_of_low_bits, b), b);
        const __m256i is_lf = _mm256_cmpeq_epi8(b, _mm256_set1_epi8(LF));
        lf |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(is_lf))} << (32 * i);
        odd |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(rare, stray_cr)))}
               << (32 * i);
    }
    return lf;
}

[[gnu::target("avx2")]] inline exact_masks avx2_exact(const unsigned char* block)
{
    return {avx2_equal(block, CR), avx2_equal(block, '#'), avx2_equal(block, 0) | avx2_equal(block, CTRL_Z)};
}

// Every processor with AVX2 has popcnt and the BMI1 bit instructions too.
[[gnu::target("avx2,popcnt,bmi"), gnu::flatten]] lines_marked avx2_mark_lines(const unsigned char* from,
                                                                              std::size_t size, line_marks& marks,
                                                                              std::size_t longest, std::uint32_t base,
                                                                              std::uint32_t* ends)
{
    return mark_with_plain_way<avx2_plain, avx2_exact, true>(from, size, marks, longest, base, ends);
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
    {"portable", portable_masks, portable_find, portable_copy, portable_mark_lines, portable_folded_pairs},
#if QFIND_SCAN_X86
    {"sse2", sse2_masks, sse2_find, sse2_copy, sse2_mark_lines, sse2_folded_pairs},
    {"avx2", avx2_masks, avx2_find, avx2_copy, avx2_mark_lines, avx2_folded_pairs},
#else
    {"sse2", portable_masks, portable_find, portable_copy, portable_mark_lines, portable_folded_pairs},
    {"avx2", portable_masks, portable_find, portable_copy, portable_mark_lines, portable_folded_pairs},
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
