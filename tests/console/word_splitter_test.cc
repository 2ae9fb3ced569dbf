/*
 * Checks how next_token cuts a command line, by the word it stores and the offset it returns. One
 * test makes single calls from chosen offsets; the other chains three calls, each starting where
 * the one before stopped.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console.h"

namespace qfind {
namespace {

TEST(next_token, single_calls)
{
    struct row {
        const char* line;
        std::size_t start;
        const char* word;
        std::size_t next;
    };
    // One blank ending a word is stepped over, so "ab cd" from 0 gives 3. A comma is not: "ab,cd"
    // stops at 2, and a call from 2 stays there with an empty word.
    const row rows[] = {
        {"ab cd", 0, "ab", 3}, {"ab cd", 3, "cd", 5}, {"ab cd", 5, "", 5},
        {"ab  cd", 0, "ab", 3}, {"ab  cd", 3, "cd", 6},
        {"ab,cd", 0, "ab", 2}, {"ab,cd", 2, "", 2},
        {"  ab", 0, "ab", 4},
        {"\"a b\"c d", 0, "a bc", 7},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.line) + " from " + std::to_string(r.start));
        char word[64];
        // Without this filler, a word left unterminated could pass by chance on a zero already
        // there.
        std::memset(word, 'X', sizeof word);
        EXPECT_EQ(r.next, next_token(r.line, r.start, word));
        EXPECT_STREQ(r.word, word);
    }
}

TEST(next_token, command_lines_split_in_three)
{
    struct row {
        const char* line;
        const char* side;
        const char* method;
        const char* key;
    };
    // A blank straight after a closing quote is dropped without ending the word, so "C" in quotes
    // joins the A after it.
    const row rows[] = {
        {"C A abc", "C", "A", "abc"},
        {"  c   p   abc  ", "c", "p", "abc"},
        {"C\tF\tabc", "C", "F", "abc"},
        {"C P \"abc def\"", "C", "P", "abc def"},
        {"C A abc def", "C", "A", "abc"},
        {"C A abc,def", "C", "A", "abc"},
        {"C A \"abc,def\"", "C", "A", "abc,def"},
        {"C,A,abc", "C", "", ""},
        {"C A ,abc", "C", "A", ""},
        {"\"C\" A abc", "CA", "abc", ""},
        {"C P \"abc def\" xyz", "C", "P", "abc defxyz"},
        {"C P a\"b c\"d", "C", "P", "ab cd"},
        {"C P \"abc def", "C", "P", "abc def"},
        {"C \"\" A abc", "C", "A", "abc"},
        {"C A\x81\x40" "abc", "C", "A\x81\x40" "abc", ""},
        {"", "", "", ""},
        {"C", "C", "", ""},
        {"C A", "C", "A", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.line);
        char side[256], method[256], key[256];
        const std::size_t length = std::strlen(r.line);
        // Each offset returned is the next call's start, so one beyond the terminating zero ends
        // the test before it is used.
        std::size_t at = next_token(r.line, 0, side);
        ASSERT_LE(at, length);
        const std::size_t second = next_token(r.line, at, method);
        ASSERT_GE(second, at);
        ASSERT_GE(next_token(r.line, second, key), second);
        EXPECT_STREQ(r.side, side);
        EXPECT_STREQ(r.method, method);
        EXPECT_STREQ(r.key, key);
    }
}

}  // namespace
}  // namespace qfind
