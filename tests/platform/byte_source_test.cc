#include "cardfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <unistd.h>
#endif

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

// A card list larger than the buffer is read ahead by a thread of its own
// into chunks; whatever is left untaken at each refill (nothing, a little,
// more than a chunk has room for, nearly the whole buffer), the bytes come
// in order and each once, there are always readable bytes after them, and
// the end comes when they are all taken, also when the source is closed
// and opened again part of the way through.
TEST(byte_source, a_large_file_comes_whole_whatever_is_left_at_each_refill)
{
    std::string content;
    unsigned state = 12345;
    while (content.size() < 5 * SOURCE_BUFFER_SIZE + 777) {
        state = state * 1103515245u + 12345u;
        content.push_back((state >> 16) % 40 == 0 ? '\n' : static_cast<char>(state >> 24));
    }
    const std::string file_name = ::testing::TempDir() + "qfind_read_ahead.txt";
    const char* const name = file_name.c_str();
    {
        std::FILE* file = std::fopen(name, "wb");
        ASSERT_NE(nullptr, file);
        ASSERT_EQ(content.size(), std::fwrite(content.data(), 1, content.size(), file));
        std::fclose(file);
    }
#if defined(_WIN32)
    const bool ahead = false;  // read by the program itself there
#else
    const bool ahead = ::sysconf(_SC_NPROCESSORS_ONLN) > 1;
#endif

    auto source = std::make_unique<byte_source>();
    for (const std::size_t left : {std::size_t{0}, std::size_t{1}, std::size_t{5000}, std::size_t{40000},
                                   SOURCE_BUFFER_SIZE - 1000}) {
        for (const bool reopen : {false, true}) {
            SCOPED_TRACE("left " + std::to_string(left) + (reopen ? ", opened again" : ""));
            ASSERT_TRUE(source_open(*source, name));
            if (ahead) {
                EXPECT_NE(nullptr, source->ahead);
            }
            std::string taken;
            bool opened_again = !reopen;
            for (;;) {
                const long got = source_refill(*source);
                ASSERT_GE(got, 0);
                if (got == 0)
                    break;
                ASSERT_LE(source->start, source->next);
                ASSERT_LE(static_cast<std::size_t>(source->limit - source->start), SOURCE_BUFFER_SIZE);
                // The slack is read, so that a sanitizer sees any byte of it missing.
                volatile unsigned char seen = 0;
                for (std::size_t k = 0; k < SOURCE_SLACK; ++k)
                    seen = source->limit[k];
                static_cast<void>(seen);
                // With little left, the bytes stay in the chunks they were read
                // into, uncopied, up to the last.
                const bool in_buffer = source->start >= source->buffer && source->start < std::end(source->buffer);
                if (ahead && left <= 5000) {
                    ASSERT_FALSE(in_buffer) << "at " << taken.size();
                }
                const auto at_hand = static_cast<std::size_t>(source->limit - source->next);
                const std::size_t take = at_hand > left ? at_hand - left : 1;
                taken.append(source->next, source->next + take);
                source->next += take;
                if (!opened_again && taken.size() > 2 * SOURCE_BUFFER_SIZE) {
                    source_close(*source);
                    ASSERT_TRUE(source_open(*source, name));
                    taken.clear();
                    opened_again = true;
                }
            }
            taken.append(source->next, source->limit);
            EXPECT_TRUE(source->end_of_file);
            EXPECT_FALSE(source->error);
            EXPECT_EQ(0, source_refill(*source));
            EXPECT_TRUE(taken == content) << taken.size() << " bytes of " << content.size();
            source_close(*source);
        }
    }
    std::remove(name);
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
