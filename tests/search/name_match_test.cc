#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>

#include "scanner.h"
#include "search.h"

namespace qfind {
namespace {

TEST(compare_nocase, results)
{
    EXPECT_EQ(0, compare_nocase("QUIT", "quit"));
    EXPECT_EQ(0, compare_nocase("QUIT", "Quit"));
    EXPECT_EQ(0, compare_nocase("qUiT", "QUIT"));
    EXPECT_NE(0, compare_nocase("QUIT ", "QUIT"));
    EXPECT_NE(0, compare_nocase(" QUIT", "QUIT"));
    EXPECT_EQ(-1, compare_nocase("abc", "ABD"));
    EXPECT_EQ(1, compare_nocase("b", "A"));
    EXPECT_EQ(-2, compare_nocase("_", "A"));       // A folds to 0x61 before the compare
    EXPECT_EQ(-99, compare_nocase("ab", "abc"));
    EXPECT_EQ(99, compare_nocase("abc", "ab"));
    EXPECT_EQ(0, compare_nocase("", ""));
    EXPECT_EQ(255, compare_nocase("\xff", ""));     // bytes count as unsigned
    EXPECT_EQ(0x5b - 0x7b, compare_nocase("[", "{"));
    // Trail bytes fold too: カ (83 4A) equals ニ (83 6A), ア (83 41) equals ヂ (83 61).
    EXPECT_EQ(0, compare_nocase("\x83\x4a\x81\x5b\x83\x68", "\x83\x6a\x81\x5b\x83\x68"));
    EXPECT_EQ(0, compare_nocase("\x83\x41", "\x83\x61"));
    EXPECT_EQ(0, compare_nocase("\x82\x50", "\x82\x70"));   // １ equals Ｑ
    // Full-width letters and half-width katakana are not folded.
    EXPECT_NE(0, compare_nocase("\x82\x60", "\x82\x81"));   // Ａ and ａ
    EXPECT_NE(0, compare_nocase("\xb1", "\xd1"));
}

// Only A to Z fold: the letters at both ends of the range do, and their
// neighbours @ [ ` { do not, so a fold limit off by one fails here.
TEST(compare_nocase, fold_limits)
{
    struct row {
        const char* a;
        const char* b;
        int expected;
    };
    const row rows[] = {
        {"A", "a", 0},
        {"Z", "z", 0},
        {"z", "Z", 0},
        {"AZ", "az", 0},
        {"@", "`", 0x40 - 0x60},
        {"`", "@", 0x60 - 0x40},
        {"[", "{", 0x5b - 0x7b},
        {"{", "[", 0x7b - 0x5b},
        {"@", "a", 0x40 - 0x61},
        {"[", "z", 0x5b - 0x7a},
        {"`", "A", 0x60 - 0x61},
        {"{", "Z", 0x7b - 0x7a},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.a) + " " + r.b);
        EXPECT_EQ(r.expected, compare_nocase(r.a, r.b));
        EXPECT_EQ(r.expected, compare_nocase_n(r.a, r.b, 1));
    }
    EXPECT_EQ(2, match_part("xZ", "z"));
    EXPECT_EQ(0, match_part("@", "`"));
}

TEST(compare_nocase_n, results)
{
    EXPECT_EQ(0, compare_nocase_n("Hello", "HELP", 3));
    EXPECT_EQ(-4, compare_nocase_n("Hello", "HELP", 4));
    EXPECT_EQ(0, compare_nocase_n("abc", "xyz", 0));
    EXPECT_EQ(0, compare_nocase_n("ab", "AB", 10));  // both end together
    EXPECT_EQ(-99, compare_nocase_n("ab", "abc", 3));
    EXPECT_EQ(0, compare_nocase_n("Doorway", "DOOR", 4));
}

// The word-at-a-time test against compare_nocase_n, on names of bytes that
// lie at the edges of the folding (also those whose low seven bits are a
// capital, from 0xC1 up) and on every length, the differing byte anywhere.
TEST(equal_folded, agrees_with_compare_nocase_n)
{
    const unsigned char edges[] = {0x01, 0x40, 0x41, 0x4A, 0x5A, 0x5B, 0x60, 0x61, 0x7A, 0x7B,
                                   0x7F, 0x80, 0x83, 0xC1, 0xDA, 0xE1, 0xFA, 0xFF};
    std::mt19937 random(1220);
    for (int round = 0; round < 20000; ++round) {
        const std::size_t count = random() % 40;
        char name[48] = {};
        char key[48] = {};
        // The key is folded, as equal_folded takes it.
        auto folded = [](unsigned c) { return static_cast<char>(c - 'A' < 26u ? c + 0x20 : c); };
        for (std::size_t i = 0; i < count; ++i) {
            name[i] = static_cast<char>(edges[random() % std::size(edges)]);
            key[i] = folded(static_cast<unsigned char>(name[i]));
        }
        if (count != 0 && random() % 2 == 0)
            key[random() % count] = folded(edges[random() % std::size(edges)]);
        const bool want = compare_nocase_n(name, key, count) == 0;
        ASSERT_EQ(want, equal_folded(name, key, count)) << "count " << count << " round " << round;
    }
}

TEST(match_part, positions)
{
    EXPECT_EQ(6, match_part("Blue Gate", "gate"));
    EXPECT_EQ(4, match_part("Blue Gate", "E GA"));
    EXPECT_EQ(1, match_part("Blue Gate", "blue gate"));
    EXPECT_EQ(0, match_part("Blue Gate", "Blue Gates"));
    EXPECT_EQ(0, match_part("Blue Gate", "x"));
    EXPECT_EQ(2, match_part("Banana", "a"));
    EXPECT_EQ(5, match_part("Doorway", "WAY"));
    EXPECT_EQ(1, match_part("Blue Gate", ""));
    EXPECT_EQ(1, match_part("", ""));
    EXPECT_EQ(0, match_part("", "a"));
    EXPECT_EQ(3, match_part("aaab", "AB"));   // a false start before the hit
    // カード is 83 4A 81 5B 83 68: a match may start on a trail byte.
    const char* card = "\x83\x4a\x81\x5b\x83\x68";
    EXPECT_EQ(2, match_part(card, "j"));
    EXPECT_EQ(2, match_part(card, "J"));
    EXPECT_EQ(6, match_part(card, "h"));
    EXPECT_EQ(4, match_part(card, "["));
    // 宴 (89 83) straddles ラ and ン in ランナー (83 89 83 93 83 69 81 5B).
    EXPECT_EQ(2, match_part("\x83\x89\x83\x93\x83\x69\x81\x5b", "\x89\x83"));
}

// The buffer form of the three methods against the string form, which is
// their definition, with each scanner variant's folded pairs: names and
// keys of the bytes at the fold's edges, the key often cut from the name so
// that it is found, names of every length up to past a pair span.
TEST(name_matches_in, agrees_with_name_matches)
{
    std::string edges = "@AZ[\\`az{";
    for (unsigned c = 0xC1; c <= 0xFA; c += 7)
        edges += static_cast<char>(c);
    edges += "\x83\x4a\x6a";
    std::mt19937 random(20261227);
    for (int variant = 0; variant < SCAN_VARIANTS; ++variant) {
        if (!scanner_available(variant))
            continue;
        SCOPED_TRACE(scanner_variant(variant).name);
        for (int round = 0; round < 20000; ++round) {
            std::string name;
            const std::size_t length = random() % 70;
            for (std::size_t i = 0; i < length; ++i)
                name += edges[random() % edges.size()];
            std::string key;
            if (random() % 2 == 0 && !name.empty()) {
                const std::size_t from = random() % name.size();
                key = name.substr(from, random() % (name.size() - from + 1));
                for (char& c : key) {
                    if (random() % 3 == 0)
                        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c >= 'A' && c <= 'Z' ? c + 32 : c);
                }
            } else {
                for (std::size_t i = random() % 4; i > 0; --i)
                    key += edges[random() % edges.size()];
            }
            name_key k;
            prepare_key(k, key.c_str(), static_cast<int>(round % 3));
            k.folded_pairs = scanner_variant(variant).folded_pairs;
            // The name in a buffer with readable bytes after it that are no
            // part of it.
            std::string buffer = name + "\r\n" + std::string(SOURCE_SLACK, 'A');
            ASSERT_EQ(name_matches(k, name.c_str()),
                      name_matches_in(k, reinterpret_cast<const unsigned char*>(buffer.data()), name.size()))
                << "round " << round << " method " << round % 3 << " name " << ::testing::PrintToString(name)
                << " key " << ::testing::PrintToString(key);
        }
    }
}

}  // namespace
}  // namespace qfind
