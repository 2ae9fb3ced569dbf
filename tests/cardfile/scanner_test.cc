// The fast scanner's variants: which one is chosen, and the name test's
// folded pairs of each against a fold written out here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "scanner.h"

#if defined(__x86_64__) && !defined(QFIND_NO_VECTOR)
#include <cpuid.h>
#endif

namespace qfind {
namespace {

// The best variant, from the processor's own answers to cpuid and the
// registers the system saves, not from the scanner's choice.
int best_by_cpuid()
{
#if defined(__x86_64__) && !defined(QFIND_NO_VECTOR)
    unsigned a = 0, b = 0, c = 0, d = 0;
    __get_cpuid(1, &a, &b, &c, &d);
    const bool popcnt = (c >> 23 & 1) != 0;
    unsigned long long saved = 0;
    if ((c >> 27 & 1) != 0) {  // the system uses xsave: xgetbv tells what it saves
        unsigned low = 0, high = 0;
        __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        saved = static_cast<unsigned long long>(high) << 32 | low;
    }
    __get_cpuid(0x80000001, &a, &b, &c, &d);
    const bool lzcnt = (c >> 5 & 1) != 0;
    __get_cpuid_count(7, 0, &a, &b, &c, &d);
    const bool avx2 =
        (b >> 5 & 1) != 0 && (b >> 3 & 1) != 0 && (b >> 8 & 1) != 0 && popcnt && lzcnt && (saved & 0x6) == 0x6;
    const bool avx512 = avx2 && (b >> 16 & 1) != 0 && (b >> 30 & 1) != 0 && (saved & 0xE6) == 0xE6;
    return avx512 ? SCAN_AVX512 : avx2 ? SCAN_AVX2 : SCAN_SSE2;
#else
    return SCAN_PORTABLE;
#endif
}

const char* const NAMES[SCAN_VARIANTS] = {"portable", "sse2", "avx2", "avx512"};

// Sets QFIND_SCANNER for this process, or with null removes it.
void set_scanner_variable(const char* value)
{
#if defined(_WIN32)
    _putenv_s("QFIND_SCANNER", value != nullptr ? value : "");
#else
    if (value != nullptr)
        ::setenv("QFIND_SCANNER", value, 1);
    else
        ::unsetenv("QFIND_SCANNER");
#endif
}

TEST(scanner, the_best_variant_is_the_processors)
{
    EXPECT_EQ(best_by_cpuid(), scanner_best());
    for (int variant = 0; variant < SCAN_VARIANTS; ++variant)
        EXPECT_EQ(variant <= best_by_cpuid() || variant == SCAN_PORTABLE, scanner_available(variant)) << variant;
    EXPECT_STREQ(NAMES[scanner_best()], scanner_variant(scanner_best()).name);
}

// QFIND_SCANNER forces an available variant; any other value gives the best.
TEST(scanner, chosen_by_the_environment)
{
    const int best = scanner_best();
    for (int variant = 0; variant < SCAN_VARIANTS; ++variant) {
        set_scanner_variable(NAMES[variant]);
        EXPECT_STREQ(scanner_available(variant) ? NAMES[variant] : NAMES[best], scanner_start().name);
    }
    for (const char* other : {"", "bogus", "AVX2", "avx2 "}) {
        set_scanner_variable(other);
        EXPECT_STREQ(NAMES[best], scanner_start().name) << '"' << other << '"';
    }
    set_scanner_variable(nullptr);
    EXPECT_STREQ(NAMES[best], scanner_start().name);
}

// Every variant's folded_pairs against a fold written out here, over the
// bytes at the fold's edges: the capitals' neighbours, and the bytes from
// 0xC1 to 0xFA, whose low seven bits are capitals and small letters.
TEST(scanner, folded_pairs_fold_only_the_capitals)
{
    std::vector<unsigned char> edges = {'@', 'A', 'B', 'Y', 'Z', '[', '\\', '`', 'a', 'z', '{', 0x00, 0x7F, 0x80, 0xFF};
    for (unsigned c = 0xC1; c <= 0xFA; ++c)
        edges.push_back(static_cast<unsigned char>(c));
    auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
    std::mt19937 random(20261221);
    for (int variant = 0; variant < SCAN_VARIANTS; ++variant) {
        if (!scanner_available(variant))
            continue;
        SCOPED_TRACE(NAMES[variant]);
        const record_scanner& tried = scanner_variant(variant);
        for (int round = 0; round < 4000; ++round) {
            unsigned char bytes[PAIR_SPAN + 1];
            for (unsigned char& b : bytes)
                b = edges[random() % edges.size()];
            const unsigned char first = fold(edges[random() % edges.size()]);
            const unsigned char second = fold(edges[random() % edges.size()]);
            std::uint32_t want = 0;
            for (std::size_t i = 0; i < PAIR_SPAN; ++i)
                want |= fold(bytes[i]) == first && fold(bytes[i + 1]) == second ? std::uint32_t{1} << i : 0;
            ASSERT_EQ(want, tried.folded_pairs(bytes, first, second)) << "round " << round;
        }
    }
}

}  // namespace
}  // namespace qfind
