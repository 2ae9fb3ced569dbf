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

// The block's own bits, from one load.
[[gnu::always_inline]] inline own_bits avx512_own(const unsigned char* block)
{
    const __m512i b = _mm512_loadu_si512(block);
    const __mmask64 odd = _kor_mask64(_kor_mask64(_mm512_testn_epi8_mask(b, b),
                                                  _mm512_cmpeq_epi8_mask(b, _mm512_set1_epi8(CTRL_Z))),
                                      _mm512_cmpeq_epi8_mask(b, _mm512_set1_epi8(COMMENT_MARK)));
    return {_cvtmask64_u64(_mm512_cmpeq_epi8_mask(b, _mm512_set1_epi8(LF))),
            _cvtmask64_u64(_mm512_cmpeq_epi8_mask(b, _mm512_set1_epi8(CR))),
            _cvtmask64_u64(_mm512_cmpeq_epi8_mask(b, _mm512_set1_epi8('-'))), _cvtmask64_u64(odd)};
}

int avx512_scan(text_stream& stream, name_test wanted, record_taker take, void* context, const name_hint* hint)
{
    return scan_records<avx512_masks, avx512_own, avx2_folded_pairs>(stream, wanted, take, context, hint);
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
