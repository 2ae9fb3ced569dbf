// The AVX2 variant of the fast scanner. This file is built for AVX2, BMI1,
// BMI2, LZCNT and POPCNT; its code runs only where the processor has them
// all.
#include "scanner_variants.h"

#if defined(__x86_64__) && !defined(QFIND_NO_VECTOR)
#include <immintrin.h>

#include "scan_records.h"

namespace qfind::scan_detail {
namespace {

// The load needs no alignment, so callers can pass block - 1 to block - 4 as well as the block
// itself. A byte that matches becomes 0xFF, any other 0.
inline __m256i equal(const unsigned char* at, unsigned char value)
{
    return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)),
                             _mm256_set1_epi8(static_cast<char>(value)));
}

inline std::uint64_t bits_of(__m256i bytes, int half)
{
    // The mask goes through unsigned before it is widened: with byte 31 matched, the int is
    // negative, and widening it directly would set bits 32 to 63 too, which the OR with the other
    // half could not clear.
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(bytes))) << (32 * half);
}

// The block's bits 32 bytes at a time, the bytes before each compared by
// loads from one to four bytes back.
[[gnu::always_inline]] inline block_bits avx2_masks(const unsigned char* block)
{
    block_bits m{};
    for (int i = 0; i < 2; ++i) {
        const unsigned char* at = block + 32 * i;
        const __m256i lf = equal(at, LF);
        const __m256i lf1 = equal(at - 1, LF);
        const __m256i cr1 = equal(at - 1, CR);
        const __m256i dash2 = equal(at - 2, '-');
        const __m256i dash_dash = _mm256_and_si256(equal(at - 1, '-'), dash2);
        const __m256i empty = _mm256_or_si256(lf1, _mm256_and_si256(cr1, equal(at - 2, LF)));
        // The two ways to end a "--" line: LF - - right before the LF, or LF - - CR. In the
        // second, the dashes stand two and three bytes back and the earlier LF four, which is why
        // four bytes before the block must be readable.
        const __m256i separator = _mm256_or_si256(
            _mm256_and_si256(dash_dash, equal(at - 3, LF)),
            _mm256_and_si256(_mm256_and_si256(cr1, dash2), _mm256_and_si256(equal(at - 3, '-'), equal(at - 4, LF))));
        // The andnot inverts its first operand, so this part is "after a CR and not an LF". The
        // bit falls on the byte after the CR: a lone CR at byte 63 shows up as bit 0 of the next
        // block.
        const __m256i bad =
            _mm256_or_si256(_mm256_or_si256(equal(at, 0), equal(at, CTRL_Z)), _mm256_andnot_si256(lf, cr1));
        m.lf |= bits_of(lf, i);
        m.comment |= bits_of(_mm256_and_si256(equal(at, COMMENT_MARK), lf1), i);
        m.empty |= bits_of(_mm256_and_si256(lf, empty), i);
        m.separator |= bits_of(_mm256_and_si256(lf, separator), i);
        m.bad |= bits_of(bad, i);
    }
    return m;
}

// The block's plain bits 32 bytes at a time, the bytes before each
// compared by loads from one and two bytes back.
[[gnu::always_inline]] inline plain_bits avx2_plain(const unsigned char* block)
{
    plain_bits p{};
    for (int i = 0; i < 2; ++i) {
        const unsigned char* at = block + 32 * i;
        const __m256i lf = equal(at, LF);
        const __m256i lf1 = equal(at - 1, LF);
        const __m256i cr1 = equal(at - 1, CR);
        const __m256i empty = _mm256_or_si256(lf1, _mm256_and_si256(cr1, equal(at - 2, LF)));
        // Looser than a separator test: the LF of "a-" gets a bit as well. That saves the loads
        // three and four bytes back, and settle_kept sorts such lines out with ends_separator.
        const __m256i dashes = _mm256_or_si256(equal(at - 1, '-'), _mm256_and_si256(cr1, equal(at - 2, '-')));
        // plain_blocks only asks whether this is zero, so the causes can share one mask; the block
        // is then looked at again through masks.
        const __m256i hard = _mm256_or_si256(_mm256_or_si256(equal(at, 0), equal(at, CTRL_Z)),
                                             _mm256_or_si256(_mm256_andnot_si256(lf, cr1),
                                                             _mm256_and_si256(equal(at, COMMENT_MARK), lf1)));
        p.lf |= bits_of(lf, i);
        p.empty |= bits_of(_mm256_and_si256(lf, empty), i);
        p.dashes |= bits_of(_mm256_and_si256(lf, dashes), i);
        p.hard |= bits_of(hard, i);
    }
    p.lfs = count_bits(p.lf);
    return p;
}

struct avx2_ops {
    [[gnu::always_inline]] static block_bits masks(const unsigned char* block) { return avx2_masks(block); }
    using carried = nothing_carried;
    // Nothing to carry: the bytes before a block are loaded again from where they stand.
    // plain_blocks starts after the first block, so they are there.
    [[gnu::always_inline]] static carried carried_before(const unsigned char*) { return {}; }
    [[gnu::always_inline]] static plain_bits plain(const unsigned char* block, carried&) { return avx2_plain(block); }
    [[gnu::always_inline]] static std::uint64_t lfs(const unsigned char* at)
    {
        // With no look back, this can start at any line's first byte, even the scan's own.
        return bits_of(equal(at, LF), 0) | bits_of(equal(at + 32, LF), 1);
    }
    using pair_key = avx2_pair_key;
    [[gnu::always_inline]] static pair_key key(unsigned char first, unsigned char second)
    {
        return avx2_key(first, second);
    }
    [[gnu::always_inline]] static std::uint32_t pairs(const unsigned char* at, const pair_key& key)
    {
        return avx2_pairs(at, key);
    }
};

int avx2_scan(text_stream& stream, name_test wanted, record_taker take, void* context, const name_hint* hint)
{
    return scan_records<avx2_ops>(stream, wanted, take, context, hint);
}

constexpr record_scanner AVX2{"avx2", avx2_scan, avx2_folded_pairs};

}  // namespace

const record_scanner* avx2_scanner()
{
    return &AVX2;
}

}  // namespace qfind::scan_detail

#else

namespace qfind::scan_detail {

// Built without the vector code, the variant is reported as a null pointer.
const record_scanner* avx2_scanner()
{
    return nullptr;
}

}  // namespace qfind::scan_detail

#endif
