#include "platform/encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/output.h"
#include "platform/terminal.h"
#include "support/byte_feed.h"

namespace qfind {
namespace {

using test_support::byte_feed;

const std::string BAD = "\xEF\xBF\xBD";  // U+FFFD, in UTF-8

class encoding : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(load_code_tables()) << "no CP932 converter"; }
};

// Output through the converter in the pieces given (cut where `cuts` say),
// then ended.
std::string shown(const std::string& bytes, std::vector<std::size_t> cuts, bool utf8, bool caret)
{
    output_converter converter;
    std::string got;
    std::size_t at = 0;
    cuts.push_back(bytes.size());
    for (const std::size_t cut : cuts) {
        std::vector<unsigned char> out(OUTPUT_GROWTH * (cut - at + 1));
        const std::size_t n = convert_output(converter, reinterpret_cast<const unsigned char*>(bytes.data()) + at,
                                             cut - at, out.data(), utf8, caret);
        got.append(reinterpret_cast<const char*>(out.data()), n);
        at = cut;
    }
    unsigned char end[OUTPUT_GROWTH];
    got.append(reinterpret_cast<const char*>(end), finish_output(converter, end, utf8, caret));
    return got;
}

TEST_F(encoding, output_to_utf8)
{
    struct row {
        std::string sjis;
        std::string utf8;
    };
    const row rows[] = {
        {"COMMAND>\\~\x1b[0m\n", "COMMAND>\\~\x1b[0m\n"},  // below 0x80: as it is
        {"\x83\x51\x81\x5B\x83\x67", "ゲート"},
        {"\xB1\xDF\xA1", "ｱﾟ｡"},                                // half-width katakana
        {"\x81\x60\x81\x5F", "～＼"},
        {"\x87\x40\xED\x40\xFA\x40", "①纊ⅰ"},                  // NEC and IBM rows
        {"\x82\n", BAD + "\n"},                                 // a cut lead never eats the LF
        {"ab\x82 c", "ab" + BAD + " c"},
        {"\x82\xFD\x82\xA0", BAD + BAD + "あ"},                 // the byte after a bad lead starts afresh
        {"\x80\xA0\xFD\xFE\xFF", BAD + BAD + BAD + BAD + BAD},  // bytes that are never text
        {"\x85\x40", BAD},                                      // a pair the table lacks
        {"\x40\x7F", "\x40\x7F"},                               // trail bytes alone are ASCII
        {"\x82", BAD},                                          // a lead at the very end
    };
    for (const row& r : rows) {
        SCOPED_TRACE(::testing::PrintToString(r.sjis));
        EXPECT_EQ(r.utf8, shown(r.sjis, {}, true, false));
        // Cut anywhere, the output is the same: a lead waits for its trail.
        for (std::size_t cut = 1; cut < r.sjis.size(); ++cut)
            EXPECT_EQ(r.utf8, shown(r.sjis, {cut}, true, false)) << "cut at " << cut;
    }
}

TEST_F(encoding, caret_notation_at_a_terminal)
{
    struct row {
        std::string sjis;
        bool utf8;
        std::string shown;
    };
    const row rows[] = {
        {"Evil\x1b]0;pwned\x07\x1b[2J\r\rFAKE\n", false, "Evil^[]0;pwned^G^[[2J^M^MFAKE\n"},
        {"a\tb\x7f\x01\x1a\x1f\n", false, "a\tb^?^A^Z^_\n"},
        {"\x83\x51\x1b\x82\x1b", true, "ゲ^[" + BAD + "^["},
        {"\x82\x0d", true, BAD + "^M"},
        // Unconverted, the bytes 0x80-0x9F that are no part of a character
        // (8-bit CSI, OSC, ST) are shown as cat -v shows them; ム and ン,
        // whose trail bytes are 0x80 and 0x93, and the kanji 0x88 0x9B
        // pass whole.
        {"\x9b" "2J\x9d" "0;t\x9c\n", false, "M-^[2JM-^]0;tM-^\\\n"},
        {"\x83\x80\x83\x93\x88\x9b\x9b\n", false, "\x83\x80\x83\x93\x88\x9bM-^[\n"},
        {"\x80\xA0\xFF\x81\x1b\x9f", false, "M-^@\xA0\xFFM-^A^[M-^_"},
        {"\x8A\xFF\x89\n", false, "M-^J\xFFM-^I\n"},  // no LF or tab comes of them
        {"\xE0\n\xE0", false, "\xE0\n\xE0"},
        {"\x9b" "2J", true, BAD + "2J"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(::testing::PrintToString(r.sjis));
        EXPECT_EQ(r.shown, shown(r.sjis, {}, r.utf8, true));
        for (std::size_t cut = 1; cut < r.sjis.size(); ++cut)
            EXPECT_EQ(r.shown, shown(r.sjis, {cut}, r.utf8, true)) << "cut at " << cut;
    }
}

std::string typed(const std::string& utf8)
{
    std::string bytes = utf8;
    const input_step step = convert_input(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                          reinterpret_cast<unsigned char*>(bytes.data()), true);
    EXPECT_EQ(utf8.size(), step.taken);
    return bytes.substr(0, step.stored);
}

TEST_F(encoding, input_from_utf8)
{
    struct row {
        std::string utf8;
        std::string sjis;
    };
    const row rows[] = {
        {"c a abc\r\n\x1a", "c a abc\r\n\x1a"},
        {"ゲート", "\x83\x51\x81\x5B\x83\x67"},
        {"ｱﾟ", "\xB1\xDF"},
        {"〜～", "\x81\x60\x81\x60"},          // both wave dashes
        {"①ⅰ", "\x87\x40\xFA\x40"},
        {"a😀b", "a\xFF" "b"},                  // beyond U+FFFF
        {"e\xCC\x81", "e\xFF"},                 // a combining mark
        {"\x80\xBF", "\xFF\xFF"},               // lone continuation bytes
        {"\xC0\xAF", "\xFF\xFF"},               // an overlong form
        {"\xED\xA0\x80", "\xFF\xFF\xFF"},       // a surrogate
        {"\xE3\x82" "a", "\xFF" "a"},           // a cut character is one piece
        {"\xE3\x82", "\xFF"},                   // cut by the end of the input
        {"\xF8\x88\x80\x80\x80", "\xFF\xFF\xFF\xFF\xFF"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(::testing::PrintToString(r.utf8));
        EXPECT_EQ(r.sjis, typed(r.utf8));
    }
}

// What read_converted gives over `feed`, read by read, until the end.
std::vector<std::string> reads(byte_feed& feed)
{
    input_converter converter;
    converter.raw = byte_feed::supply;
    converter.raw_context = &feed;
    std::vector<std::string> got;
    unsigned char buffer[64];
    for (int i = 0; i < 40; ++i) {
        const long n = read_converted(&converter, buffer, sizeof buffer);
        got.emplace_back(reinterpret_cast<const char*>(buffer), n > 0 ? static_cast<std::size_t>(n) : 0);
        if (n <= 0)
            break;
    }
    return got;
}

TEST_F(encoding, input_cut_between_reads)
{
    // One byte a read: every character arrives cut, and still whole.
    byte_feed bytewise{"aゲ😀\n"};
    bytewise.chunk = 1;
    EXPECT_EQ((std::vector<std::string>{"a", "\x83\x51", "\xFF", "\n", ""}), reads(bytewise));

    // The end of the data after a cut character: its stand-in, then the end.
    byte_feed cut{"\xE3\x82"};
    EXPECT_EQ((std::vector<std::string>{"\xFF", ""}), reads(cut));

    // A typed end of input in the middle is passed on, once.
    byte_feed paused{"ab\ncd\n"};
    paused.pause_at = 3;
    EXPECT_EQ((std::vector<std::string>{"ab\n", "", }), reads(paused));

    byte_feed failing{"ゲ"};
    failing.chunk = 1;
    failing.fail_after = 2;
    input_converter converter{byte_feed::supply, &failing};
    unsigned char buffer[8];
    EXPECT_EQ(-1, read_converted(&converter, buffer, sizeof buffer));
}

TEST_F(encoding, arguments)
{
    struct row {
        std::string given;
        bool converted;
        std::string taken;
    };
    const row rows[] = {
        {"ゲート", true, "\x83\x51\x81\x5B\x83\x67"},
        {"gate", false, "gate"},
        {"\x83\x51\x81\x5B", false, "\x83\x51\x81\x5B"},  // Shift-JIS is no UTF-8
        {"ゲ\xE3\x82", false, "ゲ\xE3\x82"},                // nor is a cut character
        // A character that Shift-JIS lacks: converted it could never
        // match, so the bytes are taken as they are.
        {"a😀", false, "a😀"},
        {"\xC3\xBD", false, "\xC3\xBD"},                  // ﾃｽ in Shift-JIS is "ý"
        {"\xEA\xA3\x83J", false, "\xEA\xA3\x83J"},        // 凜カ in Shift-JIS is U+A8C3 and J
        {"\xC2\xB1", true, "\x81\x7D"},                    // ﾂｱ in Shift-JIS is "±"
        {"ﾃｽ", true, "\xC3\xBD"},
        {"〜", true, "\x81\x60"},                             // the wave dash of input methods
    };
    for (const row& r : rows) {
        SCOPED_TRACE(::testing::PrintToString(r.given));
        std::string argument = r.given;
        EXPECT_EQ(r.converted, convert_argument(argument.data()));
        EXPECT_EQ(r.taken, std::string(argument.c_str()));
    }
}

void capture(void* context, const unsigned char* bytes, std::size_t count)
{
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), count);
}

// The output layer converts on its way out of the buffer, as start-up
// decided; a cut character still held when the output is written out for
// now is shown as bad.
TEST_F(encoding, output_layer)
{
    struct row {
        terminal_state state;
        std::string shown;
    };
    terminal_state at_terminal;
    at_terminal.output_terminal = true;
    terminal_state utf8 = at_terminal;
    utf8.output_utf8 = true;
    terminal_state utf8_file;
    utf8_file.output_utf8 = true;
    const row rows[] = {
        {terminal_state{}, "\x83\x51\x1b\n\x82"},
        {at_terminal, "\x83\x51^[\nM-^B"},
        {utf8, "ゲ^[\n" + BAD},
        {utf8_file, "ゲ\x1b\n" + BAD},
    };
    for (const row& r : rows) {
        std::string got;
        user_terminal = r.state;
        output_attach(capture, &got);
        out_line("\x83\x51\x1b");
        out_text("\x82");
        out_flush();
        output_attach(nullptr, nullptr);
        user_terminal = {};
        EXPECT_EQ(r.shown, got);
    }
}

}  // namespace
}  // namespace qfind
