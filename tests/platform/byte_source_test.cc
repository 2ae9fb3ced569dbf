#include "cardfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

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

// A list file of `size` bytes in the tests' own directory, printable bytes
// from "!" on, again every 90, with an LF as every 61st byte; its name.
std::string write_list(const char* leaf, std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = i % 61 == 60 ? '\n' : static_cast<char>('!' + i % 90);
    const std::string name = ::testing::TempDir() + leaf;
    std::FILE* file = std::fopen(name.c_str(), "wb");
    EXPECT_NE(nullptr, file);
    if (file != nullptr) {
        EXPECT_EQ(size, std::fwrite(bytes.data(), 1, size, file));
        std::fclose(file);
    }
    return name;
}

// Card lists larger than the buffer are mapped, except on Windows, where
// every file is read (and its C runtime's reads stop for good at the end
// they have met once).
#if defined(_WIN32)
constexpr bool LISTS_MAPPED = false;
#else
constexpr bool LISTS_MAPPED = true;
#endif

// Every byte of a file larger than the buffer, seen through its mapped
// windows and the seams between them, whether each refill finds every byte
// taken or keeps a few; bytes added to a mapped file after it was opened
// come after them, read.
TEST(byte_source, a_mapped_file_gives_every_byte_and_what_is_added_later)
{
    const std::size_t size = 2 * SOURCE_WINDOW_SIZE + 1000;
    const std::string name = write_list("qfind_mapped_list.txt", size);
    std::string want(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        want[i] = i % 61 == 60 ? '\n' : static_cast<char>('!' + i % 90);
    for (const std::size_t keep : {std::size_t{0}, std::size_t{1}, std::size_t{100}}) {
        SCOPED_TRACE(keep);
        byte_source source;
        ASSERT_TRUE(source_open(source, name.c_str()));
        std::string got;
        bool added = false;
        for (int refills = 0; refills < 10000; ++refills) {
            const long came = source_refill(source);
            ASSERT_GE(came, 0);
            if (came == 0) {
                if (added || !LISTS_MAPPED)
                    break;
                // At the end: more bytes come after those of the file opened.
                std::FILE* file = std::fopen(name.c_str(), "ab");
                ASSERT_NE(nullptr, file);
                std::fputs("more\n", file);
                std::fclose(file);
                added = true;
                continue;
            }
            const auto at_hand = static_cast<std::size_t>(source.limit - source.next);
            const std::size_t taken = at_hand > keep ? at_hand - keep : 0;
            got.append(source.next, source.next + taken);
            source.next += taken;
        }
        got.append(source.next, source.limit);
        source_close(source);
        EXPECT_EQ(want + (LISTS_MAPPED ? "more\n" : ""), got);
        // The file as it was for the next round.
        std::FILE* file = std::fopen(name.c_str(), "r+b");
        ASSERT_NE(nullptr, file);
        ASSERT_EQ(0, ::ftruncate(fileno(file), static_cast<off_t>(size)));
        std::fclose(file);
    }
    std::remove(name.c_str());
}

#if !defined(_WIN32)
// A list file cut short while a window of it is mapped: its bytes gone from
// the window read as zeros, in place of the signal that would end the
// program, and the next refill is an error.
TEST(byte_source, a_mapped_file_cut_short_is_an_error_not_a_crash)
{
    const std::string name = write_list("qfind_cut_list.txt", 3 * SOURCE_WINDOW_SIZE);
    byte_source source;
    ASSERT_TRUE(source_open(source, name.c_str()));
    ASSERT_GT(source_refill(source), 0);
    ASSERT_GT(source.limit - source.next, 65536);
    ASSERT_EQ(0, ::truncate(name.c_str(), 100));
    unsigned sum = 0;
    for (const unsigned char* at = source.next + 8192; at < source.next + 65536; ++at)
        sum += *at;
    EXPECT_EQ(0u, sum);
    source.next = source.limit;
    EXPECT_EQ(-1, source_refill(source));
    EXPECT_TRUE(source.error);
    source_close(source);
    std::remove(name.c_str());
}
#endif

}  // namespace
}  // namespace qfind
