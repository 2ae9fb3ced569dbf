// The CP932 test of whole lines, 64 bytes at a time: every byte of a list is
// tested, so this is the one test that must keep pace with the reader.
//
// A run of bytes that can be lead bytes (0x81-0x9F, 0xE0-0xFC) always begins
// at a character boundary, because the byte before it cannot lead. Inside
// the run lead and trail bytes alternate, and such bytes are all valid
// trail bytes, so only the byte after a run is in doubt: after a run of odd
// length it is the trail byte of the run's last character, after a run of
// even length (or none) a character of one byte. Which runs are odd is
// found for 64 bytes at once with carrying adds, without walking the line.
#include <cstdint>
#include <cstring>

#include "cardfile.h"
#include "check_internal.h"

#if defined(__SSE2__) && !defined(QFIND_NO_VECTOR)
#include <emmintrin.h>
#endif

namespace qfind {

#if defined(__SSE2__) && !defined(QFIND_NO_VECTOR)
namespace {

// Bytes in [low, high], as a vector of 0xFF and 0x00 bytes.
inline __m128i in_range(__m128i bytes, unsigned char low, unsigned char high)
{
    const __m128i shifted = _mm_sub_epi8(bytes, _mm_set1_epi8(static_cast<char>(low)));
    return _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8(static_cast<char>(high - low))), shifted);
}

inline std::uint64_t bits(__m128i mask, std::size_t part)
{
    return std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(mask))} << (16 * part);
}

struct classes {
    std::uint64_t lead = 0;        // can be a lead byte
    std::uint64_t bad_single = 0;  // no lead and no character of one byte: 0x80, 0xA0, 0xFD-0xFF
    std::uint64_t bad_trail = 0;   // no lead and no trail byte: below 0x40, 0x7F, 0xFD-0xFF
};

// Adds the classes of the 16 bytes of part `part` of a block to `got`.
inline void classify_part(__m128i bytes, std::size_t part, classes& got)
{
    const __m128i below_40 = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x3F)), bytes);
    const __m128i delete_byte = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F));
    if (_mm_movemask_epi8(bytes) == 0) {
        got.bad_trail |= bits(_mm_or_si128(below_40, delete_byte), part);
        return;
    }
    const __m128i lead = _mm_or_si128(in_range(bytes, 0x81, 0x9F), in_range(bytes, 0xE0, 0xFC));
    const __m128i top = in_range(bytes, 0xFD, 0xFF);
    const __m128i high = _mm_cmplt_epi8(bytes, _mm_setzero_si128());
    const __m128i good_high = _mm_or_si128(lead, in_range(bytes, 0xA1, 0xDF));
    got.lead |= bits(lead, part);
    got.bad_single |= bits(_mm_andnot_si128(good_high, high), part);
    got.bad_trail |= bits(_mm_or_si128(_mm_or_si128(below_40, delete_byte), top), part);
}

// The classes of the first `parts` 16-byte parts of `block`; the parts not
// looked at count as letters.
classes classify(const unsigned char* block, std::size_t parts)
{
    classes got;
    for (std::size_t part = 0; part < parts; ++part)
        classify_part(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part)), part, got);
    return got;
}

// The positions right after a run of odd length of the bits of `run`;
// `carry` tells whether a run of odd length ended the last block and is
// updated for the next.
std::uint64_t after_odd_runs(std::uint64_t run, std::uint64_t& carry)
{
    constexpr std::uint64_t EVEN = 0x5555555555555555ull;
    constexpr std::uint64_t ODD = ~EVEN;
    const std::uint64_t starts = run & ~(run << 1);
    const std::uint64_t even_mask = EVEN ^ carry;
    const std::uint64_t even_starts = starts & even_mask;
    const std::uint64_t odd_starts = starts & ~even_mask;
    const std::uint64_t even_carries = run + even_starts;
    std::uint64_t odd_carries = 0;
    const bool overflow = __builtin_add_overflow(run, odd_starts, &odd_carries);
    odd_carries |= carry;
    carry = overflow ? 1 : 0;
    return (even_carries & ~run & ODD) | (odd_carries & ~run & EVEN);
}

}  // namespace

bool cp932_line_valid(const unsigned char* line, std::size_t length)
{
    // The zero after the line takes part: after a run of odd length it
    // stands where a trail byte is missing.
    const std::size_t end = length + 1;
    std::uint64_t carry = 0;
    for (std::size_t at = 0; at < end; at += 64) {
        const std::size_t left = end - at;
        const classes got = classify(line + at, left >= 64 ? 4 : (left + 15) / 16);
        const std::uint64_t odd = after_odd_runs(got.lead, carry);
        std::uint64_t bad = (odd & got.bad_trail) | (~odd & got.bad_single);
        if (end - at < 64)
            bad &= (std::uint64_t{1} << (end - at)) - 1;
        if (bad != 0)
            return false;
    }
    return true;
}

static_assert(LINE_SIZE % 64 == 0, "the blocks of a line never leave its buffer");

#else

bool cp932_line_valid(const unsigned char* line, std::size_t length)
{
    return cp932_invalid_at(line, length) == length;
}

#endif

}  // namespace qfind
