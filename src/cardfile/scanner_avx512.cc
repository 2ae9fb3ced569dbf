// The AVX-512 variant of the fast scanner: a block is one register, and its
// bits come straight from the compares. This file is built for AVX-512BW
// and BMI2; its code runs only where the processor has both, and every such
// processor has fast pext and pdep.
#include "scanner_variants.h"

#if defined(__x86_64__) && !defined(QFIND_NO_VECTOR)
#include <immintrin.h>

#include "scan_records.h"

namespace qfind::scan_detail {
namespace {

// The block's bits in one register, the bytes before compared by loads from
// one to four bytes back; each "and" of two tests is a compare under the
// mask of the other.
[[gnu::always_inline]] inline block_bits avx512_masks(const unsigned char* block)
{
    const __m512i b0 = _mm512_loadu_si512(block);
    const __m512i b1 = _mm512_loadu_si512(block - 1);
    const __m512i b2 = _mm512_loadu_si512(block - 2);
    const __m512i b3 = _mm512_loadu_si512(block - 3);
    const __m512i b4 = _mm512_loadu_si512(block - 4);
    const __m512i lf = _mm512_set1_epi8(LF);
    const __m512i dash = _mm512_set1_epi8('-');
    const __mmask64 lf0 = _mm512_cmpeq_epi8_mask(b0, lf);
    const __mmask64 lf1 = _mm512_cmpeq_epi8_mask(b1, lf);
    const __mmask64 cr1 = _mm512_cmpeq_epi8_mask(b1, _mm512_set1_epi8(CR));
    const __mmask64 dash_dash = _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(b1, dash), b2, dash);
    const __mmask64 cr_dash_dash = _mm512_mask_cmpeq_epi8_mask(_mm512_mask_cmpeq_epi8_mask(cr1, b2, dash), b3, dash);
    const __mmask64 separator =
        _mm512_mask_cmpeq_epi8_mask(dash_dash, b3, lf) | _mm512_mask_cmpeq_epi8_mask(cr_dash_dash, b4, lf);
    block_bits m{};
    m.lf = lf0;
    m.comment = _mm512_mask_cmpeq_epi8_mask(lf1, b0, _mm512_set1_epi8(COMMENT_MARK));
    m.empty = lf0 & (lf1 | _mm512_mask_cmpeq_epi8_mask(cr1, b2, lf));
    m.separator = lf0 & separator;
    m.bad = _mm512_testn_epi8_mask(b0, b0) | _mm512_cmpeq_epi8_mask(b0, _mm512_set1_epi8(CTRL_Z)) | (cr1 & ~lf0);
    return m;
}

[[gnu::always_inline]] inline std::uint64_t pack_by_pext(std::uint64_t bits, std::uint64_t places)
{
    return _pext_u64(bits, places);
}

[[gnu::always_inline]] inline unsigned select_by_pdep(std::uint64_t bits, unsigned k)
{
    return static_cast<unsigned>(_tzcnt_u64(_pdep_u64(std::uint64_t{1} << k, bits)));
}

int avx512_scan(text_stream& stream, name_test wanted, record_taker take, void* context)
{
    return scan_records<avx512_masks, pack_by_pext, select_by_pdep>(stream, wanted, take, context);
}

// fold_byte on 32 bytes, with the compares' masks.
std::uint32_t avx512_folded_pairs(const unsigned char* at, unsigned char first, unsigned char second)
{
    auto folded = [](const unsigned char* from) {
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        const __m256i capital = _mm256_and_si256(_mm256_cmpgt_epi8(b, _mm256_set1_epi8('A' - 1)),
                                                 _mm256_cmpgt_epi8(_mm256_set1_epi8('Z' + 1), b));
        return _mm256_or_si256(b, _mm256_and_si256(capital, _mm256_set1_epi8(0x20)));
    };
    const __m256i here = _mm256_cmpeq_epi8(folded(at), _mm256_set1_epi8(static_cast<char>(first)));
    const __m256i next = _mm256_cmpeq_epi8(folded(at + 1), _mm256_set1_epi8(static_cast<char>(second)));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(here, next)));
}

constexpr record_scanner AVX512{"avx512", avx512_scan, avx512_folded_pairs};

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
