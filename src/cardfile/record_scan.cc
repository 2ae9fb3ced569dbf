// The fast scanner's choice of variant, and its portable variant, which
// every build has and the tests run everywhere.
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) && !defined(QFIND_NO_VECTOR)
#define QFIND_SCAN_X86 1
#if __has_include(<sys/platform/x86.h>)
// The C library's header spells its answers in C's _Bool, which clang does
// not take in C++.
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#define QFIND_LIBC_CPU_FEATURES 1
#else
#include <cpuid.h>
#endif
#endif

#include "scan_records.h"
#include "scanner_variants.h"

namespace qfind {
namespace scan_detail {

namespace {

// ---- portable -------------------------------------------------------------

// One byte at a time, with the four bytes before it.
[[gnu::always_inline]] inline block_bits portable_masks(const unsigned char* block)
{
    block_bits m{};
    for (std::size_t i = 0; i < SCAN_BLOCK; ++i) {
        const unsigned char* b = block + i;
        const std::uint64_t bit = std::uint64_t{1} << i;
        const bool lf = b[0] == LF;
        const bool after_cr = b[-1] == CR;
        m.lf |= lf ? bit : 0;
        m.comment |= b[0] == COMMENT_MARK && b[-1] == LF ? bit : 0;
        m.empty |= lf && (b[-1] == LF || (after_cr && b[-2] == LF)) ? bit : 0;
        m.separator |= lf && ((b[-1] == '-' && b[-2] == '-' && b[-3] == LF) ||
                              (after_cr && b[-2] == '-' && b[-3] == '-' && b[-4] == LF))
                           ? bit
                           : 0;
        m.bad |= b[0] == 0 || b[0] == CTRL_Z || (after_cr && !lf) ? bit : 0;
    }
    return m;
}

std::uint32_t portable_folded_pairs(const unsigned char* at, unsigned char first, unsigned char second);

struct portable_ops {
    static block_bits masks(const unsigned char* block) { return portable_masks(block); }
    using carried = nothing_carried;
    static carried carried_before(const unsigned char*) { return {}; }
    static plain_bits plain(const unsigned char* block, carried&)
    {
        const block_bits m = portable_masks(block);
        return {m.lf, m.empty, m.separator, m.comment | m.bad, count_bits(m.lf)};
    }
    static std::uint64_t lfs(const unsigned char* at)
    {
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < SCAN_BLOCK; ++i)
            bits |= std::uint64_t{at[i] == LF} << i;
        return bits;
    }
    struct pair_key {
        unsigned char first, second;
    };
    static pair_key key(unsigned char first, unsigned char second) { return {first, second}; }
    static std::uint32_t pairs(const unsigned char* at, const pair_key& key)
    {
        return portable_folded_pairs(at, key.first, key.second);
    }
};

int portable_scan(text_stream& stream, name_test wanted, record_taker take, void* context, const name_hint* hint)
{
    return scan_records<portable_ops>(stream, wanted, take, context, hint);
}

std::uint32_t portable_folded_pairs(const unsigned char* at, unsigned char first, unsigned char second)
{
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < PAIR_SPAN; ++i)
        bits |= fold_byte(at[i]) == first && fold_byte(at[i + 1]) == second ? std::uint32_t{1} << i : 0;
    return bits;
}

constexpr record_scanner PORTABLE{"portable", portable_scan, portable_folded_pairs};

// What QFIND_SCANNER may name, by variant number.
constexpr const char* VARIANT_NAMES[SCAN_VARIANTS] = {"portable", "sse2", "avx2", "avx512"};

#if QFIND_SCAN_X86
// Whether the processor has what the AVX2 and the AVX-512 variants are
// built for, and the system saves the registers they use.
struct vector_features {
    bool avx2;    // with BMI1, BMI2, POPCNT and LZCNT
    bool avx512;  // AVX-512F and AVX-512BW as well
};

vector_features features_of_processor()
{
#if QFIND_LIBC_CPU_FEATURES
    // The C library asked the processor as the program started. Asking it
    // again costs a trap to the host for each question on a virtual
    // machine, some microseconds each, and that shows in the start-up time.
    const bool avx2 = CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(BMI1) && CPU_FEATURE_ACTIVE(BMI2) &&
                      CPU_FEATURE_ACTIVE(POPCNT) && CPU_FEATURE_ACTIVE(LZCNT);
    return {avx2, avx2 && CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512BW)};
#else
    __builtin_cpu_init();
    // LZCNT, which not every compiler's __builtin_cpu_supports can name.
    unsigned a = 0, b = 0, c = 0, d = 0;
    const bool lzcnt = __get_cpuid(0x80000001, &a, &b, &c, &d) && (c & (1u << 5)) != 0;
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                      __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt") && lzcnt;
    return {avx2, avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")};
#endif
}
#endif

const record_scanner* variant_of(int variant)
{
#if QFIND_SCAN_X86
    const vector_features has = features_of_processor();
    switch (variant) {
    case SCAN_SSE2:
        return sse2_scanner();
    case SCAN_AVX2:
        return has.avx2 ? avx2_scanner() : nullptr;
    case SCAN_AVX512:
        return has.avx512 ? avx512_scanner() : nullptr;
    default:
        break;
    }
#endif
    return variant == SCAN_PORTABLE ? &PORTABLE : nullptr;
}

}  // namespace
}  // namespace scan_detail

constinit const record_scanner* scanner_in_use = nullptr;

bool scanner_available(int variant)
{
    return scan_detail::variant_of(variant) != nullptr;
}

const record_scanner& scanner_variant(int variant)
{
    return *scan_detail::variant_of(variant);
}

int scanner_best()
{
    for (int variant = SCAN_VARIANTS - 1; variant > SCAN_PORTABLE; --variant) {
        if (scanner_available(variant))
            return variant;
    }
    return SCAN_PORTABLE;
}

bool scanner_choose(int variant)
{
    if (!scanner_available(variant))
        return false;
    scanner_in_use = &scanner_variant(variant);
    return true;
}

const record_scanner& scanner_start()
{
    int variant = scanner_best();
    if (const char* asked = std::getenv("QFIND_SCANNER")) {
        for (int v = 0; v < SCAN_VARIANTS; ++v) {
            if (std::strcmp(asked, scan_detail::VARIANT_NAMES[v]) == 0 && scanner_available(v))
                variant = v;
        }
    }
    scanner_choose(variant);
    return *scanner_in_use;
}

}  // namespace qfind
