#include "cardfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cardfile.h"
#include "search.h"
#include "support/byte_feed.h"

namespace qfind {
namespace {

using test_support::byte_feed;

constexpr int E = STREAM_END;
constexpr int X = STREAM_ERROR;

// The byte source hands out the raw bytes, CR and Ctrl-Z included, keeps
// what was not taken across a refill, and its indicators stay set.
TEST(text_stream, raw_bytes_refills_and_indicators)
{
    byte_feed feed{"a\r\x1a" "b"};
    feed.chunk = 3;
    text_stream stream;
    feed.attach(stream);
    ASSERT_EQ(3, source_refill(stream.bytes));
    EXPECT_EQ("a\r\x1a", std::string(stream.bytes.next, stream.bytes.limit));
    ++stream.bytes.next;
    ASSERT_EQ(1, source_refill(stream.bytes));
    EXPECT_EQ("\r\x1a" "b", std::string(stream.bytes.next, stream.bytes.limit));
    stream.bytes.next = stream.bytes.limit;
    EXPECT_EQ(0, source_refill(stream.bytes));
    EXPECT_TRUE(stream.bytes.end_of_file);
    EXPECT_EQ(0, source_refill(stream.bytes));  // read again although the indicator is set
    stream_reset(stream);
    EXPECT_FALSE(stream.bytes.end_of_file);

    byte_feed failing{"ab"};
    failing.fail_after = 0;
    failing.fail_forever = false;
    text_stream broken;
    failing.attach(broken);
    EXPECT_EQ(-1, source_refill(broken.bytes));
    EXPECT_TRUE(broken.bytes.error);
    EXPECT_EQ(2, source_refill(broken.bytes));
    EXPECT_TRUE(broken.bytes.error);
}

// Every result of take_byte until the second end or the first error.
std::vector<int> drain(byte_feed& feed, bool terminal)
{
    text_stream stream;
    feed.attach(stream);
    stream.terminal = terminal;
    std::vector<int> got;
    int ends = 0;
    while (ends < 2 && got.size() < 100) {
        const int c = take_byte(stream);
        got.push_back(c);
        if (c == E)
            ++ends;
        if (c == X)
            break;
    }
    return got;
}

TEST(take_byte, text_rules)
{
    struct row {
        std::string input;
        std::vector<int> expected;
        std::vector<int> at_a_terminal;  // when it differs
    };
    const row rows[] = {
        {"", {E, E}, {}},
        {"a\r\nb", {'a', '\n', 'b', E, E}, {}},
        {"a\rb\n", {'a', 'b', '\n', E, E}, {}},
        {"\r\r\n", {'\r', '\n', E, E}, {}},            // the byte after a CR is not tested again
        {"ab\r", {'a', 'b', E, E}, {}},                 // a CR at the very end is dropped
        {"a\x1a" "b", {'a', E, E}, {'a', E, 'b', E}},   // a file ends for good at a Ctrl-Z
        {"\r\x1a" "c", {E, E}, {E, 'c', E}},            // Ctrl-Z after a dropped CR
        {std::string("\0\x80\xff\x81\x40", 5), {0, 0x80, 0xff, 0x81, 0x40, E, E}, {}},
    };
    for (const row& r : rows) {
        for (bool terminal : {false, true}) {
            for (std::size_t chunk : {1, 2, 7}) {
                SCOPED_TRACE(::testing::PrintToString(r.input) + " chunk " + std::to_string(chunk) +
                             (terminal ? " terminal" : ""));
                byte_feed feed{r.input};
                feed.chunk = chunk;
                EXPECT_EQ(terminal && !r.at_a_terminal.empty() ? r.at_a_terminal : r.expected,
                          drain(feed, terminal));
            }
        }
    }
}

struct answer_row {
    bool terminal;
    std::string input;
    std::size_t pause_at;
    int answer;
    int then;  // read_line result afterwards
    std::string line;
};

TEST(pager_answer, takes_at_a_terminal_and_looks_elsewhere)
{
    const std::size_t none = std::string::npos;
    const answer_row rows[] = {
        // A terminal: the answer's line is dropped whatever it held.
        {true, "q and more\nC A x\n", none, 'q', READ_OK, "C A x"},
        {true, "\nnext\n", none, '\n', READ_OK, "next"},
        {true, "\r\nnext\n", none, '\n', READ_OK, "next"},
        {true, "\x1a\nmore\n", none, E, READ_OK, "more"},   // a typed Ctrl-Z: the user types on
        {true, "more\n", 0, E, READ_OK, "more"},             // end of input typed as the answer
        {true, "", none, E, READ_END, ""},
        // Not a terminal: the answer is looked at and left for the next read.
        {false, "C A x\n", none, 'C', READ_OK, "C A x"},
        {false, "\r\nnext\n", none, '\n', READ_OK, ""},
        {false, "\r\x1a" "z\n", none, E, READ_END, ""},
        {false, "\x1a\nmore\n", none, E, READ_END, ""},     // a Ctrl-Z ends it for good
        {false, "", none, E, READ_END, ""},
    };
    for (const answer_row& r : rows) {
        // A terminal delivers a whole typed line a read; other input comes
        // in any pieces.
        const std::vector<std::size_t> chunks = r.terminal ? std::vector<std::size_t>{64}
                                                           : std::vector<std::size_t>{1, 64};
        for (std::size_t chunk : chunks) {
            SCOPED_TRACE(::testing::PrintToString(r.input) + " chunk " + std::to_string(chunk));
            byte_feed feed{r.input};
            feed.chunk = chunk;
            feed.line_at_a_time = r.terminal;
            feed.pause_at = r.pause_at;
            text_stream stream;
            feed.attach(stream);
            stream.terminal = r.terminal;
            EXPECT_EQ(r.answer, pager_answer(stream));
            EXPECT_FALSE(stream.bytes.end_of_file);
            EXPECT_FALSE(stream.bytes.error);
            char line[LINE_SIZE];
            ASSERT_EQ(r.then, read_line(stream, line));
            if (r.then == READ_OK) {
                EXPECT_STREQ(r.line.c_str(), line);
            }
            // Once ended, a file gives the end also after the pager's reset.
            if (r.then == READ_END && !r.terminal) {
                EXPECT_EQ(E, pager_answer(stream));
                EXPECT_EQ(READ_END, read_line(stream, line));
            }
        }
    }
}

// Typed ahead: one read of the terminal brought the answer, Enter alone,
// and the next command line. The answer's line is all taken with its LF,
// so nothing more is dropped and the command is read next.
TEST(pager_answer, leaves_a_line_typed_ahead)
{
    byte_feed feed{"\nC A x\n"};
    feed.chunk = 64;
    text_stream stream;
    feed.attach(stream);
    stream.terminal = true;
    EXPECT_EQ('\n', pager_answer(stream));
    char line[LINE_SIZE];
    ASSERT_EQ(READ_OK, read_line(stream, line));
    EXPECT_STREQ("C A x", line);
}

}  // namespace
}  // namespace qfind
