// The fast scanner's variants, each in a source file of its own built with
// the processor features it needs, and the bit operations they share.
#pragma once

#include <bit>
#include <cstdint>

#include "scanner.h"

namespace qfind::scan_detail {

// The variants this build has, null where not; the caller has made sure
// that the processor runs them. `fast_pext`: pext and pdep take a cycle or
// so, not dozens.
const record_scanner* sse2_scanner();
const record_scanner* avx2_scanner(bool fast_pext);
const record_scanner* avx512_scanner();

// The bits of `bits` at the places of the set bits of `places`, packed low,
// as pext does, for processors where pext is slow or missing: a loop over
// the set bits of `bits`, which has few (those of empty and "--" lines).
inline std::uint64_t pack_by_bits(std::uint64_t bits, std::uint64_t places)
{
    std::uint64_t packed = 0;
    for (; bits != 0; bits &= bits - 1) {
        const std::uint64_t below = (bits & (0 - bits)) - 1;
        packed |= std::uint64_t{1} << std::popcount(places & below);
    }
    return packed;
}

// The place of the set bit of `bits` numbered `k` from 0, which must exist.
inline unsigned select_by_bits(std::uint64_t bits, unsigned k)
{
    for (; k != 0; --k)
        bits &= bits - 1;
    return static_cast<unsigned>(std::countr_zero(bits));
}

}  // namespace qfind::scan_detail
