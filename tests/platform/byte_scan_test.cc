#include "platform/byte_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace qfind {
namespace {

// Random blocks, thick with the bytes that matter and their neighbours:
// every variant must give the portable variant's masks and first hits.
TEST(byte_scan, variants_agree_with_the_portable_one)
{
    const byte_scanner& portable = scanner_variant(SCAN_PORTABLE);
    const unsigned char common[] = {0x0A, 0x0D, 0x1A, 0x00, 0x09, 0x0B, 0x0C, 0x0E, 0x19, 0x1B,
                                    0x8A, 0x8D, 0x9A, 0x80, 0xFF, 0x20, '#', '-', 'a'};
    std::mt19937 random(20261224);
    for (int variant = 0; variant < SCAN_VARIANTS; ++variant) {
        if (!scanner_available(variant))
            continue;
        const byte_scanner& tried = scanner_variant(variant);
        SCOPED_TRACE(tried.name);
        for (int round = 0; round < 3000; ++round) {
            unsigned char block[2 * SCAN_BLOCK + SCAN_SLACK];
            const unsigned density = 1 + random() % 64;
            for (unsigned char& b : block)
                b = random() % density == 0 ? common[random() % sizeof common] : static_cast<unsigned char>(0x21 + random() % 0xDE);
            const std::size_t at = random() % SCAN_BLOCK;
            ASSERT_EQ(portable.masks(block + at), tried.masks(block + at)) << "round " << round;
            const std::size_t to = at + random() % (SCAN_BLOCK + 1);
            ASSERT_EQ(portable.find_special(block + at, block + to), tried.find_special(block + at, block + to))
                << "round " << round << " from " << at << " to " << to;
            // The copy gives the same stop and writes the bytes before it,
            // not one byte more.
            unsigned char copied[SCAN_BLOCK + 1];
            std::memset(copied, 0xA5, sizeof copied);
            const unsigned char* stop = tried.copy_plain(block + at, block + to, copied);
            ASSERT_EQ(portable.find_special(block + at, block + to), stop) << "round " << round;
            const auto count = static_cast<std::size_t>(stop - (block + at));
            ASSERT_EQ(0, std::memcmp(copied, block + at, count)) << "round " << round;
            for (std::size_t i = count; i < sizeof copied; ++i)
                ASSERT_EQ(0xA5, copied[i]) << "round " << round << " byte " << i;
            const unsigned char value = common[random() % sizeof common];
            ASSERT_EQ(portable.folded_equal(block + at, value), tried.folded_equal(block + at, value))
                << "round " << round << " value " << int{value};
        }
    }
}

// The LF offsets before the first barrier, over runs of any length.
TEST(byte_scan, line_ends_agree_with_the_portable_one)
{
    const byte_scanner& portable = scanner_variant(SCAN_PORTABLE);
    const unsigned char common[] = {0x0A, 0x0A, 0x0A, 0x0D, 0x0D, 0x1A, 0x00, 'a', 'A', '#'};
    std::mt19937 random(20261227);
    for (int variant = 0; variant < SCAN_VARIANTS; ++variant) {
        if (!scanner_available(variant))
            continue;
        const byte_scanner& tried = scanner_variant(variant);
        SCOPED_TRACE(tried.name);
        for (int round = 0; round < 2000; ++round) {
            std::vector<unsigned char> bytes(LINE_ENDS_SIZE + SCAN_SLACK);
            // Barriers rare or frequent, so that runs end anywhere.
            const unsigned density = 1 + random() % 8;
            for (unsigned char& b : bytes) {
                const unsigned char c = common[random() % sizeof common];
                b = (c == 0x0A || random() % (density * 40) == 0) ? c : static_cast<unsigned char>('b' + random() % 20);
                if (b == 0x0D && random() % 2 == 0)
                    b = 'r';
            }
            const std::size_t size = 1 + random() % LINE_ENDS_SIZE;
            std::vector<std::uint32_t> want(LINE_ENDS_SIZE + 8), got(LINE_ENDS_SIZE + 8);
            const line_ends_found a = portable.line_ends(bytes.data(), size, want.data());
            const line_ends_found b = tried.line_ends(bytes.data(), size, got.data());
            ASSERT_EQ(a.count, b.count) << "round " << round;
            ASSERT_EQ(a.barrier, b.barrier) << "round " << round;
            want.resize(a.count);
            got.resize(b.count);
            ASSERT_EQ(want, got) << "round " << round;
        }
    }
}

// What line_ends gives, by hand: LFs before the first zero, Ctrl-Z or CR
// that is not before an LF.
TEST(byte_scan, line_ends_of_known_bytes)
{
    struct row {
        std::string bytes;
        std::vector<std::uint32_t> ends;
        bool barrier;
    };
    const row rows[] = {
        {"ab\ncd\r\n", {2, 6}, false},
        {"a\r\nb\rc\nd\n", {2}, true},
        {"a\n\x1a\n", {1}, true},
        {std::string("\n\0\n", 3), {0}, true},
        {"\r\r\n", {}, true},
        {std::string(70, 'x') + "\r\n" + std::string(60, 'y') + "\n", {71, 132}, false},
        {std::string(63, 'x') + "\r\n", {64}, false},  // the CR last in its block
    };
    for (int variant = 0; variant < SCAN_VARIANTS; ++variant) {
        if (!scanner_available(variant))
            continue;
        SCOPED_TRACE(scanner_variant(variant).name);
        for (const row& r : rows) {
            SCOPED_TRACE(::testing::PrintToString(r.bytes));
            std::vector<unsigned char> bytes(r.bytes.begin(), r.bytes.end());
            bytes.resize(bytes.size() + SCAN_SLACK, 'z');
            std::vector<std::uint32_t> ends(LINE_ENDS_SIZE + 8);
            const line_ends_found found = scanner_variant(variant).line_ends(bytes.data(), r.bytes.size(), ends.data());
            ends.resize(found.count);
            EXPECT_EQ(r.ends, ends);
            EXPECT_EQ(r.barrier, found.barrier);
        }
    }
}

TEST(byte_scan, masks_of_a_known_block)
{
    unsigned char block[SCAN_BLOCK + SCAN_SLACK];
    std::memset(block, 'x', sizeof block);
    block[0] = 0x0A;
    block[13] = 0x0D;
    block[14] = 0x0A;
    block[31] = 0x1A;
    block[32] = 0x00;
    block[63] = 0x0A;
    block[64] = 0x0D;  // past the block: in no mask
    for (int variant = 0; variant < SCAN_VARIANTS; ++variant) {
        if (!scanner_available(variant))
            continue;
        SCOPED_TRACE(scanner_variant(variant).name);
        const block_masks m = scanner_variant(variant).masks(block);
        EXPECT_EQ((1ull << 0) | (1ull << 14) | (1ull << 63), m.lf);
        EXPECT_EQ(1ull << 13, m.cr);
        EXPECT_EQ(1ull << 31, m.ctrl_z);
        EXPECT_EQ(1ull << 32, m.zero);
        EXPECT_EQ(block + 13, scanner_variant(variant).find_special(block + 1, block + 64));
        EXPECT_EQ(block + 12, scanner_variant(variant).find_special(block + 1, block + 12));
    }
}

TEST(byte_scan, the_best_variant_is_chosen)
{
    int best = SCAN_PORTABLE;
    for (int variant = 0; variant < SCAN_VARIANTS; ++variant)
        if (scanner_available(variant))
            best = variant;
    EXPECT_STREQ(scanner_variant(best).name, scanner().name);
}

}  // namespace
}  // namespace qfind
