// The AVX-512 variant of the fast scanner: a block is one register, and its
// bits come straight from the compares. This file is built for AVX-512BW
// and the AVX2 variant's features; its code runs only where the processor
// has them all.
#include "scanner_variants.h"

#if defined(__x86_64__) && !defined(QFIND_NO_VECTOR)
#include <immintrin.h>

#include "scan_records.h"

namespace qfind::scan_detail {
namespace {

// The block's bits in one register, the bytes before compared by loads from
// one to four bytes back; each "and" of two tests is a compare under the
// mask of the other, and the masks are combined where they stand.
[[gnu::always_inline]] inline block_bits avx512_masks(const unsigned char* block)
{
    const __m512i lf = _mm512_set1_epi8(LF);
    const __m512i dash = _mm512_set1_epi8('-');
    const __m512i b0 = _mm512_loadu_si512(block);
    const __m512i b1 = _mm512_loadu_si512(block - 1);
    const __m512i b2 = _mm512_loadu_si512(block - 2);
    const __m512i b3 = _mm512_loadu_si512(block - 3);
    const __mmask64 lf0 = _mm512_cmpeq_epi8_mask(b0, lf);
    const __mmask64 lf1 = _mm512_cmpeq_epi8_mask(b1, lf);
    const __mmask64 cr1 = _mm512_cmpeq_epi8_mask(b1, _mm512_set1_epi8(CR));
    const __mmask64 dash_dash = _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(b1, dash), b2, dash);
    const __mmask64 cr_dash_dash = _mm512_mask_cmpeq_epi8_mask(_mm512_mask_cmpeq_epi8_mask(cr1, b2, dash), b3, dash);
    const __mmask64 separator = _kor_mask64(_mm512_mask_cmpeq_epi8_mask(dash_dash, b3, lf),
                                            _mm512_mask_cmpeq_epi8_mask(cr_dash_dash, _mm512_loadu_si512(block - 4), lf));
    const __mmask64 empty = _kand_mask64(lf0, _kor_mask64(lf1, _mm512_mask_cmpeq_epi8_mask(cr1, b2, lf)));
    const __mmask64 bad = _kor_mask64(_kor_mask64(_mm512_testn_epi8_mask(b0, b0),
                                                  _mm512_cmpeq_epi8_mask(b0, _mm512_set1_epi8(CTRL_Z))),
                                      _kandn_mask64(lf0, cr1));
    block_bits m{};
    m.lf = _cvtmask64_u64(lf0);
    m.comment = _cvtmask64_u64(_mm512_mask_cmpeq_epi8_mask(lf1, b0, _mm512_set1_epi8(COMMENT_MARK)));
    m.empty = _cvtmask64_u64(empty);
    m.separator = _cvtmask64_u64(_kand_mask64(lf0, separator));
    m.bad = _cvtmask64_u64(bad);
    return m;
}

// The block's plain bits, with no compare to a mask until the end: each
// test leaves a zero byte where it holds (a byte's xor with a value is zero
// where they are equal; the smaller of two bytes is zero where either test
// holds, the larger where both do), and one test for zero gives its bits.
[[gnu::always_inline]] inline plain_bits avx512_plain(const unsigned char* block)
{
    const __m512i lf = _mm512_set1_epi8(LF);
    const __m512i dash = _mm512_set1_epi8('-');
    __m512i b0 = _mm512_loadu_si512(block);
    __m512i b1 = _mm512_loadu_si512(block - 1);
    __m512i b2 = _mm512_loadu_si512(block - 2);
    // Each load once: left to itself, the compiler loads the bytes again
    // for each test that reads them, and the loads that cross a cache line
    // cost more than the tests.
    asm("" : "+v"(b0), "+v"(b1), "+v"(b2));
    const __m512i not_lf = _mm512_xor_si512(b0, lf);
    const __m512i not_lf1 = _mm512_xor_si512(b1, lf);
    const __m512i not_cr1 = _mm512_xor_si512(b1, _mm512_set1_epi8(CR));
    // 0xF6: the first operand's bits, or the other two's xor.
    const __m512i empty =
        _mm512_max_epu8(not_lf, _mm512_min_epu8(not_lf1, _mm512_ternarylogic_epi32(not_cr1, b2, lf, 0xF6)));
    const __m512i dashes = _mm512_max_epu8(
        not_lf, _mm512_min_epu8(_mm512_xor_si512(b1, dash), _mm512_ternarylogic_epi32(not_cr1, b2, dash, 0xF6)));
    // After a CR, a byte that is no LF: where not_lf is zero, the
    // subtraction leaves a one.
    const __m512i after_lone_cr = _mm512_or_si512(not_cr1, _mm512_subs_epu8(_mm512_set1_epi8(1), not_lf));
    const __m512i comment = _mm512_max_epu8(not_lf1, _mm512_xor_si512(b0, _mm512_set1_epi8(COMMENT_MARK)));
    const __m512i hard = _mm512_min_epu8(_mm512_min_epu8(b0, _mm512_xor_si512(b0, _mm512_set1_epi8(CTRL_Z))),
                                         _mm512_min_epu8(after_lone_cr, comment));
    const std::uint64_t lfs = _cvtmask64_u64(_mm512_cmpeq_epi8_mask(b0, lf));
    plain_bits p = {lfs, _cvtmask64_u64(_mm512_testn_epi8_mask(empty, empty)),
            _cvtmask64_u64(_mm512_testn_epi8_mask(dashes, dashes)), _cvtmask64_u64(_mm512_testn_epi8_mask(hard, hard)),
            0};
    p.lfs = count_bits(lfs);
    return p;
}

struct avx512_ops {
    [[gnu::always_inline]] static block_bits masks(const unsigned char* block) { return avx512_masks(block); }
    using carried = nothing_carried;
    [[gnu::always_inline]] static carried carried_before(const unsigned char*) { return {}; }
    [[gnu::always_inline]] static plain_bits plain(const unsigned char* block, carried&) { return avx512_plain(block); }
    [[gnu::always_inline]] static std::uint64_t lfs(const unsigned char* at)
    {
        return _cvtmask64_u64(_mm512_cmpeq_epi8_mask(_mm512_loadu_si512(at), _mm512_set1_epi8(LF)));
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

int avx512_scan(text_stream& stream, name_test wanted, record_taker take, void* context, const name_hint* hint)
{
    return scan_records<avx512_ops>(stream, wanted, take, context, hint);
}

constexpr record_scanner AVX512{"avx512", avx512_scan, avx2_folded_pairs};

}  // namespace

const record_scanner* avx512_scanner()
{
    return &AVX512;
}

}  // namespace qfind::scan_detail

#else

namespace qfind::scan_detail {

const record_scanner* avx512_scanner()
{
    return nullptr;
}

}  // namespace qfind::scan_detail

#endif
