#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cardfile.h"
#include "support/byte_feed.h"
#include "support/plain_reader.h"

namespace qfind {
namespace {

using test_support::byte_feed;

// One read_line call: its result and, on READ_OK, the line.
struct delivered {
    int result;
    std::string line;
    bool operator==(const delivered&) const = default;
};

void PrintTo(const delivered& d, std::ostream* os)
{
    *os << "{" << d.result << ", " << ::testing::PrintToString(d.line) << "}";
}

// Calls read_line until it gives something other than READ_OK.
std::vector<delivered> read_all(byte_feed& feed)
{
    text_stream stream;
    feed.attach(stream);
    std::vector<delivered> got;
    for (int calls = 0; calls < 50; ++calls) {
        char line[LINE_SIZE];
        std::size_t length = 99;
        const int result = read_line(stream, line, length);
        if (result != READ_OK) {
            got.push_back({result, ""});
            break;
        }
        EXPECT_EQ(std::strlen(line), length);
        got.push_back({result, line});
    }
    return got;
}

const std::string A254(254, 'a');
const std::string B255(255, 'b');

struct row {
    std::string input;
    std::vector<delivered> expected;
};

TEST(read_line, lines_comments_and_ends)
{
    const row rows[] = {
        {"", {{READ_END, ""}}},
        {"xyz", {{READ_OK, "xyz"}, {READ_END, ""}}},
        {"one\r\ntwo\nthree\r\n", {{READ_OK, "one"}, {READ_OK, "two"}, {READ_OK, "three"}, {READ_END, ""}}},
        {"\n\r\n", {{READ_OK, ""}, {READ_OK, ""}, {READ_END, ""}}},
        {"#\n# note\r\n #kept\n", {{READ_OK, " #kept"}, {READ_END, ""}}},
        {"#only comments\r\n#\r\n", {{READ_END, ""}}},
        {"a\rb\n", {{READ_OK, "ab"}, {READ_END, ""}}},
        {"ab\r\r\n", {{READ_OK, "ab\r"}, {READ_END, ""}}},
        {"\x1a" "after\n", {{READ_END, ""}}},
        {"ab\x1a" "cd\n", {{READ_OK, "ab"}, {READ_END, ""}}},
        {"ab\x1a", {{READ_OK, "ab"}, {READ_END, ""}}},
        {std::string("ab\0cd\nef\n", 9), {{READ_OK, "ab"}, {READ_OK, "ef"}, {READ_END, ""}}},
        {std::string("\0x\n", 3), {{READ_OK, ""}, {READ_END, ""}}},
        {" \tblanks stay\t \n", {{READ_OK, " \tblanks stay\t "}, {READ_END, ""}}},
        {A254 + "\r\n", {{READ_OK, A254}, {READ_END, ""}}},
        {B255 + "\r\n", {{READ_OK, B255}, {READ_OK, ""}, {READ_END, ""}}},
        {B255 + std::string(45, 'c') + "\n", {{READ_OK, B255}, {READ_OK, std::string(45, 'c')}, {READ_END, ""}}},
        {B255 + "#" + std::string(44, 'c') + "\nz\n", {{READ_OK, B255}, {READ_OK, "z"}, {READ_END, ""}}},
        {"#" + std::string(299, 'c') + "\n", {{READ_OK, std::string(45, 'c')}, {READ_END, ""}}},
    };
    for (const row& r : rows) {
        for (std::size_t chunk : {1, 3, 4096}) {
            SCOPED_TRACE(::testing::PrintToString(r.input.substr(0, 40)) + " chunk " + std::to_string(chunk));
            byte_feed feed{r.input};
            feed.chunk = chunk;
            EXPECT_EQ(r.expected, read_all(feed));
        }
    }
}

TEST(read_line, last_line_without_line_end_sets_the_indicator)
{
    byte_feed feed{"C A x\nxyz"};
    text_stream stream;
    feed.attach(stream);
    char line[LINE_SIZE];
    ASSERT_EQ(READ_OK, read_line(stream, line));
    EXPECT_FALSE(stream.end_of_file);
    ASSERT_EQ(READ_OK, read_line(stream, line));
    EXPECT_STREQ("xyz", line);
    EXPECT_TRUE(stream.end_of_file);
    EXPECT_EQ(READ_END, read_line(stream, line));
}

TEST(read_line, read_failures)
{
    // A failure inside a line loses that line.
    byte_feed feed{"first\nsecond half\n"};
    feed.fail_after = 10;
    EXPECT_EQ((std::vector<delivered>{{READ_OK, "first"}, {READ_ERROR, ""}}), read_all(feed));

    // A failure right after a line end, then the data goes on.
    byte_feed once{"first\nsecond\n"};
    once.fail_after = 6;
    once.fail_forever = false;
    EXPECT_EQ((std::vector<delivered>{{READ_OK, "first"}, {READ_ERROR, ""}}), read_all(once));

    // With the end-of-file indicator already set, nothing read is the end,
    // even when the read failed.
    byte_feed ended{"a\x1a"};
    ended.fail_after = 2;
    text_stream stream;
    ended.attach(stream);
    stream.terminal = true;  // so that a read follows the Ctrl-Z
    char line[LINE_SIZE];
    ASSERT_EQ(READ_OK, read_line(stream, line));
    EXPECT_TRUE(stream.end_of_file);
    EXPECT_EQ(READ_END, read_line(stream, line));
    EXPECT_TRUE(stream.error);

    // An error indicator left set by an earlier read does not spoil the next line.
    byte_feed later{"ab\n"};
    later.fail_after = 0;
    later.fail_forever = false;
    text_stream again;
    later.attach(again);
    EXPECT_EQ(READ_ERROR, read_line(again, line));
    ASSERT_EQ(READ_OK, read_line(again, line));
    EXPECT_STREQ("ab", line);
}

// Runs read_line (every third call skip_line) and the plain reader side by
// side over `input` until both have ended: results, lines, lengths and
// indicators must agree after every call, and read_line must leave alone the
// bytes it says it did not write.
void expect_same_lines(const std::string& input, std::size_t chunk, std::size_t fail_after)
{
    byte_feed feed{input};
    feed.chunk = chunk;
    feed.fail_after = fail_after;
    text_stream stream;
    feed.attach(stream);
    test_support::plain_source plain{input};
    plain.fail_after = fail_after;
    int ends = 0;
    for (int call = 0; ends < 2; ++call) {
        SCOPED_TRACE("call " + std::to_string(call));
        std::string want;
        const int want_result = test_support::plain_read_line(plain, want);
        char line[LINE_SIZE];
        std::memset(line, 0x55, sizeof line);
        std::size_t length = 999;
        std::size_t written = 999;
        if (call % 3 == 2) {
            // skip_line reads the same line and stores nothing.
            const int result = skip_line(stream, length);
            ASSERT_EQ(want_result, result);
            ASSERT_EQ(plain.end_of_file, stream.end_of_file);
            ASSERT_EQ(plain.error, stream.error);
            if (result == READ_OK) {
                ASSERT_EQ(want.size(), length);
            }
            ends = result == READ_OK ? 0 : ends + 1;
            if (result == READ_ERROR)
                break;
            continue;
        }
        const int result = read_line(stream, line, length, written);
        ASSERT_EQ(want_result, result);
        ASSERT_EQ(plain.end_of_file, stream.end_of_file);
        ASSERT_EQ(plain.error, stream.error);
        ASSERT_LE(written, LINE_SIZE);
        for (std::size_t i = written; i < LINE_SIZE; ++i)
            ASSERT_EQ(0x55, static_cast<unsigned char>(line[i])) << "byte " << i << " of " << written;
        if (result == READ_OK) {
            ASSERT_EQ(want, std::string(line)) << "length " << length;
            ASSERT_EQ(want.size(), length);
            ASSERT_GT(written, length);
        }
        // A Ctrl-Z ends the input only for one call; the real end, or a
        // failure, stays.
        ends = result == READ_OK ? 0 : ends + 1;
        if (result == READ_ERROR || call > 5000)
            break;
    }
}

TEST(read_line, matches_a_plain_reader_on_random_text)
{
    std::mt19937 random(20261221);
    for (int round = 0; round < 400; ++round) {
        const std::string input = test_support::random_card_text(random, 1 + random() % 40);
        const std::size_t chunks[] = {1, 7, 64, 255, 256, 4096, STREAM_BUFFER_SIZE};
        const std::size_t chunk = chunks[random() % 7];
        const std::size_t fail_after = round % 4 == 0 ? random() % (input.size() + 1) : std::string::npos;
        SCOPED_TRACE("round " + std::to_string(round) + " chunk " + std::to_string(chunk));
        expect_same_lines(input, chunk, fail_after);
        if (HasFatalFailure())
            return;
    }
}

// The fast path takes a line only when it and its line end are in the
// buffer; every way a buffer end can cut a line, a CR LF or a 255-byte
// piece must give the same lines. The buffer is filled whole, so its end
// falls at STREAM_BUFFER_SIZE, and the text after the filler slides across
// it one byte at a time.
TEST(read_line, same_lines_wherever_the_buffer_ends)
{
    std::mt19937 random(20261222);
    std::string tail;
    while (tail.size() < 1500)
        tail += test_support::random_card_text(random, 8);
    const std::string filler_line = "Filler card text\r\n";
    for (std::size_t cut = STREAM_BUFFER_SIZE - 700; cut <= STREAM_BUFFER_SIZE + 4; ++cut) {
        std::string input;
        while (input.size() < cut)
            input += filler_line;
        input.resize(cut);
        input += tail;
        SCOPED_TRACE("filler " + std::to_string(cut));
        expect_same_lines(input, STREAM_BUFFER_SIZE, std::string::npos);
        if (HasFatalFailure())
            return;
    }
}

}  // namespace
}  // namespace qfind
