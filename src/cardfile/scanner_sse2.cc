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

// sse2_masks in a function of its own, for the blocks that are not plain:
// where they are in line, the compiler shares their compares with those of
// sse2_plain and keeps them on the stack for every block.
[[gnu::noinline]] block_bits sse2_masks_apart(const unsigned char* block)
{
    return sse2_masks(block);
}

inline __m128i sse2_equal(const unsigned char* at, unsigned char value)
{
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
                          _mm_set1_epi8(static_cast<char>(value)));
}

inline std::uint64_t sse2_bits(__m128i bytes, int quarter)
{
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(bytes))) << (16 * quarter);
}

// The block's plain bits 16 bytes at a time, the bytes before each
// compared by loads from one and two bytes back.
[[gnu::always_inline]] inline plain_bits sse2_plain(const unsigned char* block)
{
    plain_bits p{};
    for (int i = 0; i < 4; ++i) {
        const unsigned char* at = block + 16 * i;
        const __m128i lf = sse2_equal(at, LF);
        const __m128i lf1 = sse2_equal(at - 1, LF);
        const __m128i cr1 = sse2_equal(at - 1, CR);
        const __m128i empty = _mm_or_si128(lf1, _mm_and_si128(cr1, sse2_equal(at - 2, LF)));
        const __m128i dashes = _mm_or_si128(sse2_equal(at - 1, '-'), _mm_and_si128(cr1, sse2_equal(at - 2, '-')));
        const __m128i hard =
            _mm_or_si128(_mm_or_si128(sse2_equal(at, 0), sse2_equal(at, CTRL_Z)),
                         _mm_or_si128(_mm_andnot_si128(lf, cr1), _mm_and_si128(sse2_equal(at, COMMENT_MARK), lf1)));
        p.lf |= sse2_bits(lf, i);
        p.empty |= sse2_bits(_mm_and_si128(lf, empty), i);
        p.dashes |= sse2_bits(_mm_and_si128(lf, dashes), i);
        p.hard |= sse2_bits(hard, i);
    }
    return p;
}

std::uint32_t sse2_folded_pairs(const unsigned char* at, unsigned char first, unsigned char second);

struct sse2_ops {
    [[gnu::always_inline]] static block_bits masks(const unsigned char* block) { return sse2_masks_apart(block); }
    [[gnu::always_inline]] static plain_bits plain(const unsigned char* block) { return sse2_plain(block); }
    [[gnu::always_inline]] static std::uint64_t lfs(const unsigned char* at)
    {
        std::uint64_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= sse2_bits(sse2_equal(at + 16 * i, LF), i);
        return bits;
    }
    [[gnu::always_inline]] static std::uint32_t pairs(const unsigned char* at, unsigned char first,
                                                      unsigned char second)
    {
        return sse2_folded_pairs(at, first, second);
    }
};

int sse2_scan(text_stream& stream, name_test wanted, record_taker take, void* context, const name_hint* hint)
{
    return scan_records<sse2_ops>(stream, wanted, take, context, hint);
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
