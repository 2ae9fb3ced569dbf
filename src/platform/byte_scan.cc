// The scanner variants and the choice between them.
#include "platform/byte_scan.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__) && !defined(QFIND_NO_VECTOR)
#define QFIND_SCAN_X86 1
#include <immintrin.h>
#endif

namespace qfind {
namespace {

constexpr unsigned char LF = 0x0A;
constexpr unsigned char CR = 0x0D;
constexpr unsigned char CTRL_Z = 0x1A;

// ---- portable -------------------------------------------------------------

block_masks portable_masks(const unsigned char* block)
{
    block_masks m;
    for (std::size_t i = 0; i < SCAN_BLOCK; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        m.lf |= block[i] == LF ? bit : 0;
        m.cr |= block[i] == CR ? bit : 0;
        m.ctrl_z |= block[i] == CTRL_Z ? bit : 0;
        m.zero |= block[i] == 0 ? bit : 0;
    }
    return m;
}

// Reads nothing past `to`.
const unsigned char* portable_find(const unsigned char* from, const unsigned char* to)
{
    for (; from < to; ++from) {
        const unsigned char c = *from;
        if (c <= CTRL_Z && (c == LF || c == CR || c == CTRL_Z || c == 0))
            return from;
    }
    return to;
}

#if QFIND_SCAN_X86

// ---- SSE2 -----------------------------------------------------------------

inline std::uint64_t sse2_equal(const unsigned char* block, unsigned char value)
{
    const __m128i v = _mm_set1_epi8(static_cast<char>(value));
    std::uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
        bits |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, v)))} << (16 * i);
    }
    return bits;
}

block_masks sse2_masks(const unsigned char* block)
{
    return {sse2_equal(block, LF), sse2_equal(block, CR), sse2_equal(block, CTRL_Z), sse2_equal(block, 0)};
}

inline unsigned sse2_special(const unsigned char* at)
{
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(LF)), _mm_cmpeq_epi8(b, _mm_set1_epi8(CR))),
        _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(CTRL_Z)), _mm_cmpeq_epi8(b, _mm_setzero_si128())));
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

// Reads up to 15 bytes past `to`.
const unsigned char* sse2_find(const unsigned char* from, const unsigned char* to)
{
    for (; from < to; from += 16) {
        if (const unsigned bits = sse2_special(from)) {
            const unsigned char* at = from + __builtin_ctz(bits);
            return at < to ? at : to;
        }
    }
    return to;
}

// ---- AVX2 -----------------------------------------------------------------

[[gnu::target("avx2")]] inline std::uint64_t avx2_equal(const unsigned char* block, unsigned char value)
{
    const __m256i v = _mm256_set1_epi8(static_cast<char>(value));
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
    const auto low = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, v)));
    const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, v)));
    return std::uint64_t{high} << 32 | low;
}

[[gnu::target("avx2")]] block_masks avx2_masks(const unsigned char* block)
{
    return {avx2_equal(block, LF), avx2_equal(block, CR), avx2_equal(block, CTRL_Z), avx2_equal(block, 0)};
}

[[gnu::target("avx2")]] inline std::uint32_t avx2_special(const unsigned char* at)
{
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i hits = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(b, _mm256_set1_epi8(LF)), _mm256_cmpeq_epi8(b, _mm256_set1_epi8(CR))),
        _mm256_or_si256(_mm256_cmpeq_epi8(b, _mm256_set1_epi8(CTRL_Z)),
                        _mm256_cmpeq_epi8(b, _mm256_setzero_si256())));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(hits));
}

// Reads up to 31 bytes past `to`.
[[gnu::target("avx2")]] const unsigned char* avx2_find(const unsigned char* from, const unsigned char* to)
{
    for (; from < to; from += 32) {
        if (const std::uint32_t bits = avx2_special(from)) {
            const unsigned char* at = from + __builtin_ctz(bits);
            return at < to ? at : to;
        }
    }
    return to;
}

#endif  // QFIND_SCAN_X86

constexpr byte_scanner VARIANTS[SCAN_VARIANTS] = {
    {"portable", portable_masks, portable_find},
#if QFIND_SCAN_X86
    {"sse2", sse2_masks, sse2_find},
    {"avx2", avx2_masks, avx2_find},
#else
    {"sse2", portable_masks, portable_find},
    {"avx2", portable_masks, portable_find},
#endif
};

static_assert(SCAN_SLACK >= 32, "the widest variant reads up to 31 bytes past its end");

// Set on first use; nothing runs before main.
constinit const byte_scanner* in_use = nullptr;

}  // namespace

bool scanner_available(int variant)
{
    if (variant == SCAN_PORTABLE)
        return true;
#if QFIND_SCAN_X86
    if (variant == SCAN_SSE2)
        return true;
#if !defined(QFIND_NO_AVX2)
    if (variant == SCAN_AVX2) {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
    }
#endif
#endif
    return false;
}

const byte_scanner& scanner_variant(int variant)
{
    return VARIANTS[variant >= 0 && variant < SCAN_VARIANTS ? variant : SCAN_PORTABLE];
}

bool scanner_choose(int variant)
{
    if (!scanner_available(variant))
        return false;
    in_use = &VARIANTS[variant];
    return true;
}

const byte_scanner& scanner()
{
    if (in_use == nullptr) {
        int best = SCAN_AVX2;
        while (!scanner_available(best))
            --best;
        in_use = &VARIANTS[best];
    }
    return *in_use;
}

}  // namespace qfind
