// The SSE2 variant of the fast scanner: every x86-64 processor runs it.
#include "scanner_variants.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__) && !defined(QFIND_NO_VECTOR)
#include <emmintrin.h>

#include "scan_records.h"

namespace qfind::scan_detail {
namespace {

inline std::uint64_t equal_bits(__m128i bytes, unsigned char value, int quarter)
{
    const __m128i same = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(value)));
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(same))) << (16 * quarter);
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
        r.stop |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(stop))) << (16 * i);
    }
    return bits_of_raw(r, block);
}

// sse2_masks in a function of its own, for the blocks that are not quiet:
// where they are in line, the compiler shares their compares with those of
// sse2_own and keeps them on the stack for every block.
[[gnu::noinline]] block_bits sse2_masks_apart(const unsigned char* block)
{
    return sse2_masks(block);
}

// The block's own bits, 16 bytes at a time.
[[gnu::always_inline]] inline own_bits sse2_own(const unsigned char* block)
{
    own_bits own{};
    for (int i = 0; i < 4; ++i) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
        const __m128i odd = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, _mm_setzero_si128()),
                                                      _mm_cmpeq_epi8(b, _mm_set1_epi8(static_cast<char>(CTRL_Z)))),
                                         _mm_cmpeq_epi8(b, _mm_set1_epi8(static_cast<char>(COMMENT_MARK))));
        own.lf |= equal_bits(b, LF, i);
        own.cr |= equal_bits(b, CR, i);
        own.dash |= equal_bits(b, '-', i);
        own.odd |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(odd))) << (16 * i);
    }
    return own;
}

std::uint32_t sse2_folded_pairs(const unsigned char* at, unsigned char first, unsigned char second);

int sse2_scan(text_stream& stream, name_test wanted, record_taker take, void* context, const name_hint* hint)
{
    return scan_records<sse2_masks_apart, sse2_own, sse2_folded_pairs>(stream, wanted, take, context, hint);
}

// fold_byte on 16 bytes: the capitals are the bytes above 0x40 and below
// 0x5B as signed bytes, so no byte from 0x80 up is one.
inline __m128i sse2_folded(const unsigned char* at)
{
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i capital = _mm_and_si128(_mm_cmpgt_epi8(b, _mm_set1_epi8('A' - 1)),
                                          _mm_cmplt_epi8(b, _mm_set1_epi8('Z' + 1)));
    return _mm_or_si128(b, _mm_and_si128(capital, _mm_set1_epi8(0x20)));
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
