#include <gtest/gtest.h>

#include <algorithm>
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
        {"\r\x1a" "cd\n", {{READ_END, ""}}},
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
    EXPECT_FALSE(stream.bytes.end_of_file);
    ASSERT_EQ(READ_OK, read_line(stream, line));
    EXPECT_STREQ("xyz", line);
    EXPECT_TRUE(stream.bytes.end_of_file);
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
    // (A typed Ctrl-Z at a terminal, where reads go on after it.)
    byte_feed ended{"a\x1a"};
    ended.fail_after = 2;
    text_stream stream;
    ended.attach(stream);
    stream.terminal = true;
    char line[LINE_SIZE];
    ASSERT_EQ(READ_OK, read_line(stream, line));
    EXPECT_TRUE(stream.bytes.end_of_file);
    EXPECT_EQ(READ_END, read_line(stream, line));
    EXPECT_TRUE(stream.bytes.error);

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

// A Ctrl-Z ends data that is not typed at a terminal for good, also after
// the indicators are cleared; at a terminal the bytes after it come next.
TEST(read_line, ctrl_z_ends_a_file_for_good_and_a_terminal_for_now)
{
    for (bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "terminal" : "file");
        byte_feed feed{"ab\x1a" "cd\nef\n"};
        text_stream stream;
        feed.attach(stream);
        stream.terminal = terminal;
        char line[LINE_SIZE];
        ASSERT_EQ(READ_OK, read_line(stream, line));
        EXPECT_STREQ("ab", line);
        EXPECT_TRUE(stream.bytes.end_of_file);
        stream_reset(stream);
        if (!terminal) {
            EXPECT_EQ(READ_END, read_line(stream, line));
            EXPECT_EQ(STREAM_END, peek_byte(stream));
            EXPECT_EQ(STREAM_END, take_byte(stream));
            continue;
        }
        ASSERT_EQ(READ_OK, read_line(stream, line));
        EXPECT_STREQ("cd", line);
        ASSERT_EQ(READ_OK, read_line(stream, line));
        EXPECT_STREQ("ef", line);
    }
}

TEST(read_line, line_numbers)
{
    // Each row: the input, then the line number after each read_line.
    struct numbered {
        std::string input;
        std::vector<std::size_t> numbers;
    };
    const numbered rows[] = {
        {"a\nb\r\nc", {1, 2, 3}},
        {"#x\n#y\r\nz\n", {3}},
        {"a\rb\nc\n", {1, 2}},           // a lone CR ends no line
        {"a\r\r\nb\n", {1, 2}},
        {B255 + "x\ny\n", {1, 1, 2}},     // the second piece began on line 1
        {B255 + "\nz\n", {1, 1, 2}},
        {"#" + B255 + "\nw\n", {1, 2}},   // a comment's second piece, then w
        {std::string("a\0b\nc\n", 6), {1, 2}},
    };
    for (const numbered& r : rows) {
        SCOPED_TRACE(::testing::PrintToString(r.input.substr(0, 20)));
        byte_feed feed{r.input};
        text_stream stream;
        feed.attach(stream);
        EXPECT_EQ(0u, line_number(stream));
        std::vector<std::size_t> got;
        char line[LINE_SIZE];
        while (read_line(stream, line) == READ_OK)
            got.push_back(line_number(stream));
        EXPECT_EQ(r.numbers, got);
    }
}

// What the plain reader gives at each call, with its indicators after it.
struct plain_call {
    int result;
    std::string line;
    bool end_of_file;
    bool error;
    std::size_t line_number;
};

// The plain reader's calls over `input` until it has ended twice in a row
// (a terminal's Ctrl-Z ends the input only for one call) or failed.
std::vector<plain_call> plain_calls(const std::string& input, std::size_t fail_after, bool terminal)
{
    byte_feed feed{input};
    feed.fail_after = fail_after;
    test_support::plain_stream plain;
    plain.attach(byte_feed::supply, &feed);
    plain.terminal = terminal;
    std::vector<plain_call> calls;
    for (int ends = 0; ends < 2 && calls.size() < 5000;) {
        std::string line;
        const int result = test_support::plain_read_line(plain, line);
        calls.push_back({result, line, plain.end_of_file, plain.error, plain.line_number});
        ends = result == READ_OK ? 0 : ends + 1;
        if (result == READ_ERROR)
            break;
    }
    return calls;
}

// Runs read_line (every third call skip_line) over the same bytes as the
// plain reader: results, lines, lengths, line numbers and indicators must
// agree after every call, and read_line must write nothing after the zero
// that ends the line.
void expect_plain_calls(const std::string& input, std::size_t chunk, std::size_t fail_after, bool terminal,
                        const std::vector<plain_call>& want)
{
    byte_feed feed{input};
    feed.chunk = chunk;
    feed.fail_after = fail_after;
    text_stream stream;
    feed.attach(stream);
    stream.terminal = terminal;
    for (std::size_t call = 0; call < want.size(); ++call) {
        // Said only on a failure; a trace for every call would cost more
        // than the calls.
        const auto at = [call] { return "call " + std::to_string(call); };
        const plain_call& w = want[call];
        char line[LINE_SIZE];
        std::memset(line, 0x55, sizeof line);
        std::size_t length = 999;
        const int result = call % 3 == 2 ? skip_line(stream, length) : read_line(stream, line, length);
        ASSERT_EQ(w.result, result) << at();
        ASSERT_EQ(w.end_of_file, stream.bytes.end_of_file) << at();
        ASSERT_EQ(w.error, stream.bytes.error) << at();
        if (result == READ_OK) {
            ASSERT_EQ(w.line.size(), length) << at();
            ASSERT_EQ(w.line_number, line_number(stream)) << at();
            if (call % 3 != 2) {
                ASSERT_EQ(w.line, std::string(line)) << at();
                char* past = line + length + 1;
                char* touched = std::find_if(past, line + LINE_SIZE, [](char c) { return c != 0x55; });
                ASSERT_EQ(line + LINE_SIZE, touched) << at() << " wrote byte " << (touched - line);
            }
        }
    }
}

void expect_same_lines(const std::string& input, std::size_t chunk, std::size_t fail_after, bool terminal = false)
{
    expect_plain_calls(input, chunk, fail_after, terminal, plain_calls(input, fail_after, terminal));
}

TEST(read_line, matches_a_plain_reader_on_random_text)
{
    {
        std::mt19937 random(20261221);
        for (int round = 0; round < 400; ++round) {
            const std::string input = test_support::random_card_text(random, 1 + random() % 40);
            const std::size_t chunks[] = {1, 7, 64, 255, 256, 4096, SOURCE_BUFFER_SIZE};
            const std::size_t chunk = chunks[random() % 7];
            const std::size_t fail_after = round % 4 == 0 ? random() % (input.size() + 1) : std::string::npos;
            SCOPED_TRACE("round " + std::to_string(round) + " chunk " + std::to_string(chunk));
            expect_same_lines(input, chunk, fail_after, round % 3 == 0);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

// The inputs where a reader of lines is most likely to go wrong, each placed at
// every offset of a 64-byte block after a filler line.
TEST(read_line, matches_a_plain_reader_on_awkward_inputs)
{
    const std::string awkward[] = {
        "a\r\r\nb\r\n",
        "\r\na\rb\r\rc\r\x1a",
        "x\r#y\r\n\r\0z\r\n\r\x01\r\xff\n",
        std::string("\0\n#\0\nab\0cd\r\n", 12),
        "ab\x1a" "cd\r\n",
        std::string(253, 'a') + "\r\n" + std::string(254, 'b') + "\n" + std::string(255, 'c') + "\r\n" +
            std::string(256, 'd') + "\n",
        std::string(509, 'e') + "\n" + std::string(510, 'f') + "\r\n" + std::string(511, 'g') + "\n",
        std::string(65536, 'h') + "\r\nend\r\n",
        "#" + std::string(300, 'c') + "\r\n" + std::string(255, 'p') + "#q\r\nr\n",
        "--\r\n-- \r\n--\t\r\n",
        std::string(255, 's') + "\r\n",
        std::string(254, 't') + "\r\r\n",
    };
    {
        for (std::size_t a = 0; a < std::size(awkward); ++a) {
            for (std::size_t offset = 0; offset < 64; ++offset) {
                SCOPED_TRACE("input " + std::to_string(a) + " offset " + std::to_string(offset));
                const std::string input = std::string(offset, 'f') + "\n" + awkward[a];
                expect_same_lines(input, SOURCE_BUFFER_SIZE, std::string::npos);
                if (a < 5)
                    expect_same_lines(input, 1 + offset % 7, std::string::npos, offset % 2 == 0);
                if (::testing::Test::HasFatalFailure())
                    return;
            }
        }
        // Ctrl-Z and zero at every place of a block.
        for (std::size_t at = 0; at < 70; ++at) {
            for (const char special : {'\x1a', '\0', '\r'}) {
                std::string input(140, 'k');
                input[64] = '\n';
                input[at] = special;
                input += "\r\nlast\r\n";
                SCOPED_TRACE("byte " + std::to_string(static_cast<int>(special)) + " at " + std::to_string(at));
                expect_same_lines(input, SOURCE_BUFFER_SIZE, std::string::npos);
                if (::testing::Test::HasFatalFailure())
                    return;
            }
        }
    }
}

// Every way a buffer end can cut a line, a CR LF or a 255-byte piece must
// give the same lines. Reads of `fill` bytes put the end of the
// first fill at `fill`, and the text after the filler slides across it one
// byte at a time; with fills of the whole buffer, at a few offsets, the end
// is the buffer's own.
void sweep_buffer_end(std::size_t fill, std::size_t from, std::size_t step)
{
    std::mt19937 random(20261222);
    std::string tail;
    while (tail.size() < 1500)
        tail += test_support::random_card_text(random, 8);
    const std::string filler_line = "Filler card text\r\n";
    for (std::size_t cut = fill - from; cut <= fill + 4; cut += step) {
        std::string input;
        while (input.size() < cut)
            input += filler_line;
        input.resize(cut);
        input += tail;
        SCOPED_TRACE("filler " + std::to_string(cut));
        const std::vector<plain_call> want = plain_calls(input, std::string::npos, false);
        expect_plain_calls(input, fill, std::string::npos, false, want);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST(read_line, same_lines_wherever_the_buffer_ends)
{
    sweep_buffer_end(4096, 520, 1);
    sweep_buffer_end(SOURCE_BUFFER_SIZE, 520, 23);
}

}  // namespace
}  // namespace qfind

namespace qfind {
namespace {

// What a listener heard, one event a string: kind line:column count.
std::string heard_of(const text_event& e)
{
    const char* const kinds[] = {"", "lone-cr", "hidden", "piece", "ctrl-z", "comment", "end"};
    return std::string(kinds[e.what]) + " " + std::to_string(e.line) + ":" + std::to_string(e.column) + " " +
           std::to_string(e.count);
}

void hear(void* context, const text_event& event)
{
    static_cast<std::vector<std::string>*>(context)->push_back(heard_of(event));
}

struct told_row {
    std::string input;
    std::vector<std::string> events;
};

// The listener hears what the text rules did, at the line and column of
// the raw bytes, in file order, whatever the reads' sizes; a Ctrl-Z tells
// how many bytes after it were already read, and none is read for it.
TEST(read_line, tells_its_listener_what_the_rules_did)
{
    const told_row rows[] = {
        {"ab\r\ncd\n", {"end 1:2 2", "end 2:2 1"}},
        {"a\rb\r\n", {"lone-cr 1:1 0", "end 1:3 2"}},
        {"a\r\r\n", {"lone-cr 1:1 0", "end 1:3 1"}},
        {std::string("ab\0cd\r\n", 7), {"hidden 1:2 2", "end 1:5 2"}},
        {"#note\r\nx\r\n", {"comment 1:0 5", "end 1:5 2", "end 2:1 2"}},
        {"ab\x1a" "cd", {"ctrl-z 1:2 2", "end 1:2 0"}},
        {"ab", {"end 1:2 0"}},
        {std::string(256, 'p') + "\n", {"piece 1:255 0", "end 1:256 1"}},
        {"\r\n\n", {"end 1:0 2", "end 2:0 1"}},
    };
    for (const told_row& r : rows) {
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, SOURCE_BUFFER_SIZE}) {
            SCOPED_TRACE(::testing::PrintToString(r.input) + " chunk " + std::to_string(chunk));
            byte_feed feed{r.input};
            feed.chunk = chunk;
            text_stream stream;
            feed.attach(stream);
            std::vector<std::string> heard;
            listen_to_text(stream, hear, &heard);
            char line[LINE_SIZE];
            for (int calls = 0; calls < 10 && read_line(stream, line) == READ_OK; ++calls) {
            }
            // What a Ctrl-Z finds read after it depends on the reads' sizes.
            std::vector<std::string> want = r.events;
            if (chunk != SOURCE_BUFFER_SIZE) {
                for (auto* events : {&want, &heard}) {
                    for (std::string& e : *events) {
                        if (e.rfind("ctrl-z", 0) == 0)
                            e.resize(e.rfind(' '));
                    }
                }
            }
            EXPECT_EQ(want, heard);
        }
    }
}

}  // namespace
}  // namespace qfind
