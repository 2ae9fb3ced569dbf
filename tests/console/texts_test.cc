#include <gtest/gtest.h>

#include <string>

#include "texts.h"

namespace qfind {
namespace {

// A few texts against bytes known from the code page 932 table, so that a
// wrong escape or a compiler that re-encodes literals shows at once.
TEST(texts, are_shift_jis_bytes)
{
    EXPECT_EQ(std::string("\x8F\x91\x8E\xAE\x82\xCD"), MSG_FORMAT_1);          // 書式は
    EXPECT_EQ(std::string("\x83\x4A\x81\x5B\x83\x68\x96\xBC\x81\x46%s\n"), CARD_NAME);  // カード名：
    EXPECT_EQ(std::string(50, '-'), CARD_RULE);
    EXPECT_EQ(std::string("COMMAND>"), PROMPT);
    EXPECT_EQ(std::string("Quelvaris FIND Version 0.1e-12"), BANNER_VERSION);
    const std::string pager = PAGER_PROMPT;
    EXPECT_EQ("-\x82\xC6", pager.substr(0, 3));                                // -と
    EXPECT_EQ("\x82\xBE--", pager.substr(pager.size() - 4));                    // だ--
    EXPECT_EQ(std::string("C   \x83\x52"), std::string(MSG_SIDE_CORP).substr(0, 6));   // C, three blanks, コ
    EXPECT_EQ(std::string("A    \x8A\xAE"), std::string(MSG_METHOD_EXACT).substr(0, 7));  // A, four blanks, 完
}

}  // namespace
}  // namespace qfind
