#include "platform/byte_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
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
            const unsigned char first = common[random() % sizeof common];
            const unsigned char second = common[random() % sizeof common];
            ASSERT_EQ(portable.folded_pairs(block + at, first, second), tried.folded_pairs(block + at, first, second))
                << "round " << round << " pair " << int{first} << " " << int{second};
        }
    }
}

// mark_lines by hand, a byte at a time, over all the bytes at once.
struct marking {
    std::vector<std::uint32_t> ends;
    std::size_t size = 0;
    bool barrier = false;
    std::size_t line_feeds = 0;
    bool operator==(const marking&) const = default;
};

void PrintTo(const marking& m, std::ostream* os)
{
    *os << ::testing::PrintToString(m.ends) << " size " << m.size << (m.barrier ? " barrier" : "") << " LFs "
        << m.line_feeds;
}

marking mark_by_hand(const std::vector<unsigned char>& bytes, std::size_t size, std::size_t longest)
{
    marking m;
    m.size = size;
    std::size_t start = 0;  // where the line under way began
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = bytes[i];
        const bool stray_cr = c == 0x0D && bytes[i + 1] != 0x0A;
        const bool too_long = c == 0x0A && i - start > longest;
        if (c == 0x00 || c == 0x1A || stray_cr || too_long) {
            m.size = i;
            m.barrier = true;
            break;
        }
        if (c != 0x0A)
            continue;
        ++m.line_feeds;
        if (bytes[start] != '#')
            m.ends.push_back(static_cast<std::uint32_t>(i));
        start = i + 1;
    }
    return m;
}

// The bytes marked in calls of every size the record scanner makes (whole
// blocks, the last one cut anywhere), one state carried through them.
marking mark_in_calls(const byte_scanner& scanner, const std::vector<unsigned char>& bytes, std::size_t size,
                      std::size_t longest, std::mt19937& random)
{
    marking m;
    line_marks state;
    std::vector<std::uint32_t> ends(MARK_SIZE + MARK_SPARE);
    std::size_t at = 0;
    while (at < size) {
        const std::size_t blocks = 1 + random() % (MARK_SIZE / SCAN_BLOCK);
        const std::size_t take = std::min(blocks * SCAN_BLOCK, size - at);
        const lines_marked found =
            scanner.mark_lines(bytes.data() + at, take, state, longest, static_cast<std::uint32_t>(at), ends.data());
        m.ends.insert(m.ends.end(), ends.begin(), ends.begin() + static_cast<long>(found.count));
        at += found.size;
        if (found.barrier) {
            m.barrier = true;
            break;
        }
    }
    m.size = at;
    m.line_feeds = state.line_feeds;
    return m;
}

// Runs of bytes thick with what the marking cares about, and now and then
// a long line, in every variant against the marking by hand.
TEST(byte_scan, mark_lines_as_by_hand)
{
    const unsigned char common[] = {0x0A, 0x0A, 0x0A, 0x0D, 0x0D, 0x1A, 0x00, '#', '#', 'a', 0x81, 0x0A};
    std::mt19937 random(20261227);
    for (int round = 0; round < 3000; ++round) {
        const std::size_t size = 1 + random() % (3 * MARK_SIZE);
        std::vector<unsigned char> bytes(size + SCAN_SLACK);
        // Barriers rare or frequent, so that runs end anywhere; CR mostly
        // before an LF.
        const unsigned density = 1 + random() % 40;
        const unsigned line = 2 + random() % 300;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            unsigned char b = static_cast<unsigned char>('b' + random() % 20);
            if (random() % line == 0)
                b = 0x0A;
            else if (random() % (density * 30) == 0)
                b = common[random() % sizeof common];
            if (b == 0x0A && random() % 2 == 0 && i > 0 && bytes[i - 1] != 0x0A)
                bytes[i - 1] = 0x0D;
            bytes[i] = b;
        }
        const std::size_t longest = random() % 2 ? 254 : SCAN_BLOCK + random() % 100;
        const marking want = mark_by_hand(bytes, size, longest);
        for (int variant = 0; variant < SCAN_VARIANTS; ++variant) {
            if (!scanner_available(variant))
                continue;
            SCOPED_TRACE(scanner_variant(variant).name);
            ASSERT_EQ(want, mark_in_calls(scanner_variant(variant), bytes, size, longest, random)) << "round " << round;
        }
    }
}

// The cases that matter, each by hand.
TEST(byte_scan, mark_lines_of_known_bytes)
{
    struct row {
        std::string bytes;
        std::vector<std::uint32_t> ends;
        std::size_t size;  // bytes marked
        bool barrier;
    };
    const std::string x63(63, 'x');
    const row rows[] = {
        {"ab\ncd\r\n", {2, 6}, 7, false},
        {"#c\nname\r\n#\r\n\r\n", {8, 13}, 14, false},              // comment lines left out, an empty line kept
        {"a#b\n#", {3}, 5, false},                                  // "#" inside a line begins nothing
        {"a\r\nb\rc\nd\n", {2}, 4, true},                           // a CR before no LF
        {"\r\r\n", {}, 0, true},
        {"a\n\x1a\n", {1}, 2, true},
        {std::string("\n\0\n", 3), {0}, 1, true},
        {x63 + "\r\n" + "y\n", {64, 66}, 67, false},                // the CR last in its block
        {"#" + x63 + std::string(64, 'c') + "\nz\n", {130}, 131, false},  // a comment line over three blocks
        {std::string(254, 'L') + "\nz\n", {254, 256}, 257, false},  // the longest plain line
        {std::string(255, 'L') + "\nz\n", {}, 255, true},           // one byte more
        {std::string(254, 'L') + "\r\nz\n", {}, 255, true},         // its CR counted
    };
    for (int variant = 0; variant < SCAN_VARIANTS; ++variant) {
        if (!scanner_available(variant))
            continue;
        SCOPED_TRACE(scanner_variant(variant).name);
        for (const row& r : rows) {
            SCOPED_TRACE(::testing::PrintToString(r.bytes));
            std::vector<unsigned char> bytes(r.bytes.begin(), r.bytes.end());
            bytes.resize(bytes.size() + SCAN_SLACK, 'z');
            std::mt19937 random(1);
            const marking got = mark_in_calls(scanner_variant(variant), bytes, r.bytes.size(), 254, random);
            EXPECT_EQ(r.ends, got.ends);
            EXPECT_EQ(r.size, got.size);
            EXPECT_EQ(r.barrier, got.barrier);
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
