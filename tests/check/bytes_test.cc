// The byte tests of qfind-check: CP932 structure (the line-at-a-time test
// against the byte-at-a-time one), cut characters, the UTF-8 guess, and
// how card data is shown.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "../../src/check/check_internal.h"
#include "cardfile.h"

namespace qfind {
namespace {

struct bytes_case {
    const char* bytes;
    std::size_t count;
    std::size_t invalid_at;  // count when all are valid
};

TEST(check_bytes, cp932_structure)
{
    const bytes_case cases[] = {
        {"plain ASCII \t", 13, 13},
        {"\x83Q\x81[\x83g", 6, 6},            // ゲート
        {"\xB1\xB2\xDF", 3, 3},               // half-width katakana
        {"ab\x82", 3, 2},                     // a lead byte at the end
        {"\x82 x", 3, 0},                     // a lead byte before a blank
        {"\x82\x7F", 2, 0},                   // 0x7F is no trail byte
        {"\x81\x80", 2, 2},                   // 0x80 is a trail byte
        {"\x80", 1, 0},
        {"a\xA0", 2, 1},
        {"\xFD", 1, 0},
        {"\x88\xEA\xFF", 3, 2},
        {"\x81\x81\x81", 3, 2},               // a run of lead bytes of odd length
        {"\x81\x81\x81\x81", 4, 4},
        {"\x81\x81\x81\x40", 4, 4},           // the run's last lead takes 0x40
        {"\xE0\xFC\xFC\x20", 4, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes, c.count)));
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes);
        EXPECT_EQ(c.invalid_at, cp932_invalid_at(bytes, c.count));
        unsigned char line[LINE_SIZE] = {};
        std::memcpy(line, c.bytes, c.count);
        EXPECT_EQ(c.invalid_at == c.count, cp932_line_valid(line, c.count));
    }
}

// The line-at-a-time test takes 64 bytes at once; random lines of the bytes
// that matter, across every length, must get the answer of the plain walk.
TEST(check_bytes, cp932_blocks_agree_with_the_walk)
{
    const unsigned char alphabet[] = {0x20, 0x41, 0x7F, 0x80, 0x81, 0x9F, 0xA0, 0xA1, 0xDF, 0xE0, 0xFC, 0xFD, 0x0D};
    std::mt19937 random(13);
    for (int round = 0; round < 20000; ++round) {
        unsigned char line[LINE_SIZE] = {};
        const std::size_t length = random() % LINE_SIZE;
        for (std::size_t i = 0; i < length; ++i)
            line[i] = random() % 4 == 0 ? alphabet[random() % sizeof alphabet] : 0x82;
        const bool valid = cp932_invalid_at(line, length) == length;
        ASSERT_EQ(valid, cp932_line_valid(line, length))
            << testing::PrintToString(std::string(reinterpret_cast<char*>(line), length));
    }
}

// Whether the bytes kept of a line end inside a double-byte character, its
// characters counted from the line's start (a lead byte may also be the
// trail byte of the character before it).
TEST(check_bytes, cut_inside_character)
{
    EXPECT_TRUE(cut_inside_character(reinterpret_cast<const unsigned char*>("ab\x89\xE6"), 3));
    EXPECT_FALSE(cut_inside_character(reinterpret_cast<const unsigned char*>("a\x89\xE6" "b"), 3));
    // 0x89 here is the trail byte of the first character, not a lead.
    EXPECT_FALSE(cut_inside_character(reinterpret_cast<const unsigned char*>("\x89\x89\xE6"), 2));
    EXPECT_TRUE(cut_inside_character(reinterpret_cast<const unsigned char*>("\x89\x89\x89\xE6"), 3));
}

TEST(check_bytes, utf8_guess)
{
    const auto guess = [](const char* s) {
        return looks_like_utf8(reinterpret_cast<const unsigned char*>(s), std::strlen(s));
    };
    EXPECT_TRUE(guess("\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\x88"));  // ゲート in UTF-8
    EXPECT_FALSE(guess("plain"));                                // no character of more than one byte
    EXPECT_FALSE(guess("\x83Q\x81[\x83g"));                      // Shift-JIS
    EXPECT_FALSE(guess("\xE3\x82"));                             // cut short
    EXPECT_FALSE(guess("\xC0\xAF"));                             // overlong
    EXPECT_FALSE(guess("\xED\xA0\x80"));                         // a surrogate
}

TEST(check_bytes, shown)
{
    const struct {
        const char* bytes;
        std::size_t count;
        bool cut;
        const char* shown;
    } cases[] = {
        {"Gate", 4, false, "\"Gate\""},
        {"\x96\xE5", 2, false, "\"\x96\xE5\""},      // 門 as it is
        {"a\\b", 3, false, "\"a\\\\b\""},
        {"\x83\x5C", 2, false, "\"\x83\x5C\""},      // ソ: its trail byte is a backslash
        {"\t\r\0\x1A", 4, false, "\"\\x09\\x0D\\x00\\x1A\""},
        {"\x82", 1, false, "\"\\x82\""},
        {"\xFD\x80", 2, false, "\"\\xFD\\x80\""},
        {"\xE6\x89\xC6", 3, true, "\"\\xE6\x89\xC6\""},
    };
    for (const auto& c : cases) {
        text_line line;
        add_shown(line, c.bytes, c.count, c.cut);
        EXPECT_STREQ(c.shown, line.bytes);
    }
}

TEST(check_bytes, long_text_is_cut_at_the_buffer)
{
    text_line line;
    const std::string big(10000, 'x');
    add_text(line, big.c_str());
    add_number(line, 12345);
    EXPECT_EQ(text_line::SIZE - 1, line.count);
    EXPECT_EQ(text_line::SIZE - 1, std::strlen(line.bytes));
}

}  // namespace
}  // namespace qfind
