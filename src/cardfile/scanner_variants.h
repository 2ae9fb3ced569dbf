// The fast scanner's variants, each in a source file of its own built with
// the processor features it needs, and the bit operations they share.
#pragma once

#include <bit>
#include <cstdint>

#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include "scan_records.h"
#include "scanner.h"

namespace qfind::scan_detail {

// The variants this build has, null where not; the caller has made sure
// that the processor runs them.
const record_scanner* sse2_scanner();
const record_scanner* avx2_scanner();
const record_scanner* avx512_scanner();

// What follows is built into each variant's file with that variant's
// processor features: it has internal linkage, so that no copy of it built
// for one variant can stand in for another's.
namespace {

// The byte that folded_pairs ors into each byte it compares with `folded`,
// a byte with the capitals folded: where `folded` is a letter, 0x20, which
// makes a capital its small letter (and where `folded` is a capital, no
// byte so ored can be it: every one has 0x20 set); else nothing.
constexpr unsigned char fold_mask(unsigned char folded)
{
    return static_cast<unsigned>((folded | 0x20) - 'a') < 26u ? 0x20 : 0;
}

#if defined(__AVX2__)
// folded_pairs 32 bytes at a time, from the two bytes and their fold masks
// in every byte of a register.
struct avx2_pair_key {
    __m256i first, first_fold, second, second_fold;
};

[[gnu::always_inline]] inline avx2_pair_key avx2_key(unsigned char first, unsigned char second)
{
    auto all = [](unsigned char value) { return _mm256_set1_epi8(static_cast<char>(value)); };
    return {all(first), all(fold_mask(first)), all(second), all(fold_mask(second))};
}

[[gnu::always_inline]] inline std::uint32_t avx2_pairs(const unsigned char* at, const avx2_pair_key& key)
{
    auto same = [](const unsigned char* from, __m256i folded, __m256i fold) {
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        return _mm256_cmpeq_epi8(_mm256_or_si256(b, fold), folded);
    };
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_and_si256(same(at, key.first, key.first_fold), same(at + 1, key.second, key.second_fold))));
}

inline std::uint32_t avx2_folded_pairs(const unsigned char* at, unsigned char first, unsigned char second)
{
    return avx2_pairs(at, avx2_key(first, second));
}
#endif

// One bit a byte for the bytes of a block that the text rules look at, as
// the compares of a variant give them.
struct raw_bits {
    std::uint64_t lf;
    std::uint64_t cr;
    std::uint64_t dash;
    std::uint64_t hash;
    std::uint64_t stop;  // zero or Ctrl-Z
};

// The block's bits from its raw bits and the LOOK_BACK bytes before it,
// which are read here a byte at a time: the look back is a shift of the
// raw bits, with the bits of those bytes shifted in.
[[gnu::always_inline]] inline block_bits bits_of_raw(const raw_bits& r, const unsigned char* block)
{
    // Bit k: the byte k + 1 places before the block.
    auto before = [block](unsigned char value) {
        return std::uint64_t{block[-1] == value} | std::uint64_t{block[-2] == value} << 1 |
               std::uint64_t{block[-3] == value} << 2 | std::uint64_t{block[-4] == value} << 3;
    };
    const std::uint64_t lf_before = before(LF);
    const std::uint64_t dash_before = before('-');
    const std::uint64_t lf1 = r.lf << 1 | (lf_before & 1);
    const std::uint64_t lf2 = r.lf << 2 | (lf_before & 1) << 1 | (lf_before >> 1 & 1);
    const std::uint64_t lf3 = r.lf << 3 | (lf_before & 1) << 2 | (lf_before >> 1 & 1) << 1 | (lf_before >> 2 & 1);
    const std::uint64_t lf4 = r.lf << 4 | (lf_before & 1) << 3 | (lf_before >> 1 & 1) << 2 |
                              (lf_before >> 2 & 1) << 1 | (lf_before >> 3 & 1);
    const std::uint64_t cr1 = r.cr << 1 | std::uint64_t{block[-1] == CR};
    const std::uint64_t dash1 = r.dash << 1 | (dash_before & 1);
    const std::uint64_t dash2 = r.dash << 2 | (dash_before & 1) << 1 | (dash_before >> 1 & 1);
    const std::uint64_t dash3 =
        r.dash << 3 | (dash_before & 1) << 2 | (dash_before >> 1 & 1) << 1 | (dash_before >> 2 & 1);
    block_bits m{};
    m.lf = r.lf;
    m.comment = r.hash & lf1;
    m.empty = r.lf & (lf1 | (cr1 & lf2));
    m.separator = r.lf & ((dash1 & dash2 & lf3) | (cr1 & dash2 & dash3 & lf4));
    m.bad = r.stop | (cr1 & ~r.lf);
    return m;
}

}  // namespace
}  // namespace qfind::scan_detail
