#include "platform/text_stream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cardfile.h"
#include "support/byte_feed.h"
#include "support/plain_reader.h"

namespace qfind {
namespace {

using test_support::byte_feed;

constexpr int E = STREAM_END;
constexpr int X = STREAM_ERROR;

// Every result of stream_getc until the second end or the first error.
std::vector<int> drain(byte_feed& feed)
{
    text_stream stream;
    feed.attach(stream);
    std::vector<int> got;
    int ends = 0;
    while (ends < 2 && got.size() < 100) {
        const int c = stream_getc(stream);
        got.push_back(c);
        if (c == E)
            ++ends;
        if (c == X)
            break;
    }
    return got;
}

TEST(text_stream, text_rules)
{
    struct row {
        std::string input;
        std::vector<int> expected;
    };
    const row rows[] = {
        {"", {E, E}},
        {"a\r\nb", {'a', '\n', 'b', E, E}},
        {"a\rb\n", {'a', 'b', '\n', E, E}},
        {"\r\r\n", {'\r', '\n', E, E}},                 // the byte after a CR is not tested again
        {"ab\r", {'a', 'b', E, E}},                      // a CR at the very end is dropped
        {"a\x1a" "b", {'a', E, E}},                      // nothing after Ctrl-Z is read
        {"\r\x1a" "c", {E, E}},                          // Ctrl-Z after a dropped CR
        {std::string("\0\x80\xff\x81\x40", 5), {0, 0x80, 0xff, 0x81, 0x40, E, E}},
    };
    for (const row& r : rows) {
        for (std::size_t chunk : {1, 2, 7}) {
            SCOPED_TRACE(::testing::PrintToString(r.input) + " chunk " + std::to_string(chunk));
            byte_feed feed{r.input};
            feed.chunk = chunk;
            EXPECT_EQ(r.expected, drain(feed));
        }
    }
}

TEST(text_stream, indicators_are_sticky_and_reads_go_on_after_the_end)
{
    byte_feed feed{"x\x1ay"};
    text_stream stream;
    feed.attach(stream);
    EXPECT_EQ('x', stream_getc(stream));
    EXPECT_FALSE(stream.end_of_file);
    EXPECT_EQ(E, stream_getc(stream));
    EXPECT_TRUE(stream.end_of_file);
    // A file ends at its Ctrl-Z for good, the reset of the indicators too.
    stream_reset(stream);
    EXPECT_EQ(E, stream_getc(stream));
    EXPECT_TRUE(stream.end_of_file);

    // At a terminal the user types on after a Ctrl-Z.
    byte_feed keys{"x\x1ay"};
    text_stream typing;
    keys.attach(typing);
    typing.terminal = true;
    EXPECT_EQ('x', stream_getc(typing));
    EXPECT_EQ(E, stream_getc(typing));
    EXPECT_EQ('y', stream_getc(typing));  // read although the indicator is set
    EXPECT_TRUE(typing.end_of_file);

    byte_feed failing{"abc"};
    failing.fail_after = 2;
    text_stream broken;
    failing.attach(broken);
    EXPECT_EQ('a', stream_getc(broken));
    EXPECT_EQ('b', stream_getc(broken));
    EXPECT_EQ(X, stream_getc(broken));
    EXPECT_TRUE(broken.error);
    EXPECT_FALSE(broken.end_of_file);

    // A terminal's typed end of input, then more typing.
    byte_feed typed{"ab"};
    typed.pause_at = 1;
    text_stream console;
    typed.attach(console);
    EXPECT_EQ('a', stream_getc(console));
    EXPECT_EQ(E, stream_getc(console));
    EXPECT_EQ('b', stream_getc(console));
}

// Takes pieces of up to `capacity` bytes from `input` both ways: with the
// bulk line copy, and with stream_getc a byte at a time.
void expect_same_pieces(const std::string& input, std::size_t chunk, std::size_t fail_after,
                        std::size_t capacity, int pieces)
{
    byte_feed one{input}, bulk{input};
    one.chunk = bulk.chunk = chunk;
    one.fail_after = bulk.fail_after = fail_after;
    text_stream a, b;
    one.attach(a);
    bulk.attach(b);
    for (int piece = 0; piece < pieces; ++piece) {
        SCOPED_TRACE("piece " + std::to_string(piece));
        std::string expected;
        int expected_result = 0;
        while (expected.size() < capacity) {
            const int c = stream_getc(a);
            if (c < 0) {
                expected_result = c;
                break;
            }
            expected += static_cast<char>(c);
            if (c == '\n')
                break;
        }
        std::string into(capacity, '?');
        const line_bytes got =
            stream_read_line_bytes(b, reinterpret_cast<unsigned char*>(into.data()), capacity);
        ASSERT_EQ(expected_result, got.result);
        ASSERT_EQ(expected, into.substr(0, got.stored));
        ASSERT_EQ(expected.find('\0') != std::string::npos, got.has_zero);
        ASSERT_EQ(a.end_of_file, b.end_of_file);
        ASSERT_EQ(a.error, b.error);
    }
}

// The bulk line copy must give exactly what taking one byte at a time gives.
TEST(text_stream, bulk_copy_matches_byte_at_a_time)
{
    std::mt19937 random(20261220);
    const char alphabet[] = {'a', 'b', '\r', '\n', '\x1a', '\0', '#', '\x83'};
    for (int round = 0; round < 300; ++round) {
        std::string input;
        const std::size_t size = random() % 1500;
        for (std::size_t i = 0; i < size; ++i) {
            const unsigned pick = random() % 40;
            input += pick < 8 ? alphabet[pick] : static_cast<char>('c' + pick % 20);
        }
        const std::size_t chunk = 1 + random() % 300;
        const std::size_t fail_after = round % 5 == 0 ? random() % (size + 1) : std::string::npos;
        const std::size_t capacity = 1 + random() % 300;
        SCOPED_TRACE("round " + std::to_string(round));
        expect_same_pieces(input, chunk, fail_after, capacity, 40);
        if (HasFatalFailure())
            return;
    }
    // Card list lines (CR CR LF, lines of 250 to 600 bytes) with the end of
    // a full buffer at every offset of the text after a filler.
    std::string tail;
    while (tail.size() < 1200)
        tail += test_support::random_card_text(random, 8);
    for (std::size_t cut = STREAM_BUFFER_SIZE - 600; cut <= STREAM_BUFFER_SIZE + 4; ++cut) {
        std::string input(cut, 'f');
        for (std::size_t at = 40; at < cut; at += 41)
            input[at] = '\n';
        input += tail;
        SCOPED_TRACE("filler " + std::to_string(cut));
        expect_same_pieces(input, STREAM_BUFFER_SIZE, std::string::npos, LINE_SIZE - 1,
                           static_cast<int>(cut / 41 + tail.size() + 2));
        if (HasFatalFailure())
            return;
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

TEST(text_stream, pager_answer_and_reset)
{
    const std::size_t none = std::string::npos;
    const answer_row rows[] = {
        // A terminal: the answer's line is dropped whatever it held.
        {true, "q and more\nC A x\n", none, 'q', READ_OK, "C A x"},
        {true, "\nnext\n", none, '\n', READ_OK, "next"},
        {true, "\r\nnext\n", none, '\n', READ_OK, "next"},
        {true, "\x1a\nmore\n", none, E, READ_OK, "more"},
        {true, "more\n", 0, E, READ_OK, "more"},             // end of input typed as the answer
        {true, "", none, E, READ_END, ""},
        // Not a terminal: the answer is looked at and left for the next read.
        {false, "C A x\n", none, 'C', READ_OK, "C A x"},
        {false, "\r\nnext\n", none, '\n', READ_OK, ""},
        {false, "\r\x1a" "z\n", none, E, READ_END, ""},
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
            EXPECT_EQ(r.answer, stream_answer(stream));
            stream_reset(stream);
            EXPECT_FALSE(stream.end_of_file);
            EXPECT_FALSE(stream.error);
            char line[LINE_SIZE];
            ASSERT_EQ(r.then, read_line(stream, line));
            if (r.then == READ_OK) {
                EXPECT_STREQ(r.line.c_str(), line);
            }
        }
    }
}

}  // namespace
}  // namespace qfind
