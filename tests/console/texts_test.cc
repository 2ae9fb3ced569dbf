#include <gtest/gtest.h>

#include <string>

#include "texts.h"

namespace qfind {
namespace {

// A few texts against bytes known from the code page 932 table, written
// here as hexadecimal escapes where texts.h spells the same bytes as ASCII
// letters, split literals or repeated characters: a wrong escape, a hex
// digit swallowed by the escape before it, or a compiler that re-encodes
// literals shows at once. The e2e tests check every text against the
// readable Japanese through Python's own code page 932 codec.
TEST(texts, are_shift_jis_bytes)
{
    EXPECT_EQ(std::string("\x83\x4A\x81\x5B\x83\x68\x96\xBC\x81\x46%s\n"), CARD_NAME);  // カード名：
    EXPECT_EQ(std::string(50, '-'), CARD_RULE);
    EXPECT_EQ(std::string("C   \x83\x52"), std::string(MSG_SIDE_CORP).substr(0, 6));   // C, three blanks, コ
    // Every label ends in the full-width colon, 0x81 0x46.
    for (const char* label : {CARD_NAME, CARD_TYPE, CARD_ILLUSTRATOR, CARD_RARITY}) {
        const std::string text = label;
        EXPECT_EQ("\x81\x46%s\n", text.substr(text.size() - 5)) << text;
    }
    EXPECT_EQ("\x83\x65\x83\x4C\x83\x58\x83\x67\x81\x46", std::string(CARD_TEXT));  // テキスト：
}

}  // namespace
}  // namespace qfind
