// The SSE2 variant of the fast scanner: every x86-64 processor runs it.
#include "scanner_variants.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__) && !defined(QFIND_NO_VECTOR)
#include <emmintrin.h>

#include "scan_records.h"

namespace qfind::scan_detail {
namespace {

// The bits of a compare's 16 bytes, in their quarter of a block's bits.
inline std::uint64_t sse2_bits(__m128i bytes, int quarter)
{
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(bytes))) << (16 * quarter);
}

inline std::uint64_t equal_bits(__m128i bytes, unsigned char value, int quarter)
{
    return sse2_bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(value))), quarter);
}

// The block's bits from its bytes' compares, 16 at a time, and the bytes
// before it.
[[gnu::always_inline]] inline block_bits sse2_masks(const unsigned char* block)
{
    raw_bits r{};
    for (int i = 0; i < 4; ++i) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
        r.lf |= equal_bits(b, LF, i);
        r.cr |= equal_bits(b, CR, i);
        r.dash |= equal_bits(b, '-', i);
        r.hash |= equal_bits(b, COMMENT_MARK, i);
        const __m128i stop = _mm_or_si128(_mm_cmpeq_epi8(b, _mm_setzero_si128()),
                                          _mm_cmpeq_epi8(b, _mm_set1_epi8(static_cast<char>(CTRL_Z))));
        r.stop |= sse2_bits(stop, i);
    }
    return bits_of_raw(r, block);
}

// sse2_masks in a function of its own, for the blocks that are not plain:
// where they are in line, the compiler shares their compares with those of
// sse2_plain and keeps them on the stack for every block.
[[gnu::noinline]] block_bits sse2_masks_apart(const unsigned char* block)
{
    return sse2_masks(block);
}

// What sse2_plain needs of the block before: its LF, CR and "-" bits (only
// the top two bits of each count).
struct sse2_carried {
    std::uint64_t lf;
    std::uint64_t cr;
    std::uint64_t dash;
};

// The block's plain bits from compares of its own bytes, 16 at a time: the
// look back is a shift of their bits, with the bits of the block before
// shifted in. Any "#" makes the block hard, as a zero or a Ctrl-Z does: one
// that begins no line is rare enough to leave to the closer look. The LFs
// are counted by a sum of their compares.
[[gnu::always_inline]] inline plain_bits sse2_plain(const unsigned char* block, sse2_carried& before)
{
    std::uint64_t lf = 0, cr = 0, dash = 0;
    const __m128i zero = _mm_setzero_si128();
    __m128i odd = _mm_set1_epi8(-1), lfs = zero;
    for (int i = 0; i < 4; ++i) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
        auto equal = [b](unsigned char value) { return _mm_cmpeq_epi8(b, _mm_set1_epi8(static_cast<char>(value))); };
        const __m128i is_lf = equal(LF);
        lf |= sse2_bits(is_lf, i);
        cr |= sse2_bits(equal(CR), i);
        dash |= sse2_bits(equal('-'), i);
        lfs = _mm_sub_epi8(lfs, is_lf);
        // A zero byte where the byte is a zero, a Ctrl-Z or a "#": the
        // smaller of two bytes is zero where either is.
        const __m128i not_odd = _mm_min_epu8(_mm_min_epu8(b, _mm_xor_si128(b, _mm_set1_epi8(CTRL_Z))),
                                             _mm_xor_si128(b, _mm_set1_epi8(COMMENT_MARK)));
        odd = _mm_min_epu8(odd, not_odd);
    }
    const __m128i sums = _mm_sad_epu8(lfs, zero);
    const auto count = static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_add_epi32(sums, _mm_srli_si128(sums, 8))));
    const std::uint64_t lf1 = lf << 1 | before.lf >> 63;
    const std::uint64_t lf2 = lf << 2 | before.lf >> 62;
    const std::uint64_t cr1 = cr << 1 | before.cr >> 63;
    const std::uint64_t dash1 = dash << 1 | before.dash >> 63;
    const std::uint64_t dash2 = dash << 2 | before.dash >> 62;
    before = {lf, cr, dash};
    const std::uint64_t any_odd = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(odd, zero)));
    return {lf, lf & (lf1 | (cr1 & lf2)), lf & (dash1 | (cr1 & dash2)), any_odd | (cr1 & ~lf), count};
}

// folded_pairs 16 bytes at a time, from the two bytes and their fold masks
// in every byte of a register.
struct sse2_pair_key {
    __m128i first, first_fold, second, second_fold;
};

[[gnu::always_inline]] inline sse2_pair_key sse2_key(unsigned char first, unsigned char second)
{
    auto all = [](unsigned char value) { return _mm_set1_epi8(static_cast<char>(value)); };
    return {all(first), all(fold_mask(first)), all(second), all(fold_mask(second))};
}

[[gnu::always_inline]] inline std::uint32_t sse2_pairs(const unsigned char* at, const sse2_pair_key& key)
{
    auto same = [](const unsigned char* from, __m128i folded, __m128i fold) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        return _mm_cmpeq_epi8(_mm_or_si128(b, fold), folded);
    };
    std::uint32_t bits = 0;
    for (int i = 0; i < 2; ++i) {
        const __m128i pairs = _mm_and_si128(same(at + 16 * i, key.first, key.first_fold),
                                            same(at + 16 * i + 1, key.second, key.second_fold));
        bits |= static_cast<std::uint32_t>(_mm_movemask_epi8(pairs)) << (16 * i);
    }
    return bits;
}

struct sse2_ops {
    [[gnu::always_inline]] static block_bits masks(const unsigned char* block) { return sse2_masks_apart(block); }
    using carried = sse2_carried;
    [[gnu::always_inline]] static carried carried_before(const unsigned char* block)
    {
        auto last_two = [block](unsigned char value) {
            return std::uint64_t{block[-1] == value} << 63 | std::uint64_t{block[-2] == value} << 62;
        };
        return {last_two(LF), last_two(CR), last_two('-')};
    }
    [[gnu::always_inline]] static plain_bits plain(const unsigned char* block, carried& before)
    {
        return sse2_plain(block, before);
    }
    [[gnu::always_inline]] static std::uint64_t lfs(const unsigned char* at)
    {
        std::uint64_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= equal_bits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * i)), LF, i);
        return bits;
    }
    using pair_key = sse2_pair_key;
    [[gnu::always_inline]] static pair_key key(unsigned char first, unsigned char second)
    {
        return sse2_key(first, second);
    }
    [[gnu::always_inline]] static std::uint32_t pairs(const unsigned char* at, const pair_key& key)
    {
        return sse2_pairs(at, key);
    }
};

int sse2_scan(text_stream& stream, name_test wanted, record_taker take, void* context, const name_hint* hint)
{
    return scan_records<sse2_ops>(stream, wanted, take, context, hint);
}

std::uint32_t sse2_folded_pairs(const unsigned char* at, unsigned char first, unsigned char second)
{
    return sse2_pairs(at, sse2_key(first, second));
}

constexpr record_scanner SSE2{"sse2", sse2_scan, sse2_folded_pairs};

}  // namespace

const record_scanner* sse2_scanner()
{
    return &SSE2;
}

}  // namespace qfind::scan_detail

#else

namespace qfind::scan_detail {

const record_scanner* sse2_scanner()
{
    return nullptr;
}

}  // namespace qfind::scan_detail

#endif
