/*
 * Checks how lines of text become fixed-size card records. Inputs go through a feed that can split
 * them into chunks of a chosen size, and each call's result code and record bytes are compared
 * with a hand-written card or with a simple second reader. The table tests fix which place each
 * line lands in, what the record keeps after an end or an error, and where the stream stands
 * afterwards. Seeded random inputs then run the different ways of reading a record against the
 * second reader, call by call. The last test checks the step from one place to the next by itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cardfile.h"
#include "support/byte_feed.h"
#include "support/card_view.h"
#include "support/plain_reader.h"
#include "support/scanner_variants.h"

namespace qfind {
namespace {

using test_support::byte_feed;

// A card as the reader must leave it: the given fields, zeros everywhere else.
struct card {
    std::string name, type;
    std::vector<std::string> text;
    std::string after_text, illustrator, rarity;
};

// The fields must already have the length the record keeps, with room for a zero after them:
// lengths are neither cut nor checked here. A test of a 100-byte illustrator therefore passes the
// 79 bytes that remain.
card_record expected(const card& c)
{
    card_record r;
    // The copies below bring no terminating zero, so this supplies it. It also gives every other
    // byte a fixed value, which the memcmp of whole records relies on.
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.name, c.name.data(), c.name.size());
    std::memcpy(r.type, c.type.data(), c.type.size());
    for (std::size_t i = 0; i < c.text.size(); ++i)
        std::memcpy(r.text[i], c.text[i].data(), c.text[i].size());
    std::memcpy(r.after_text, c.after_text.data(), c.after_text.size());
    std::memcpy(r.illustrator, c.illustrator.data(), c.illustrator.size());
    std::memcpy(r.rarity, c.rarity.data(), c.rarity.size());
    return r;
}

// Each field prints only up to its first zero. Two records that differ in bytes behind that zero
// print alike, although memcmp tells them apart.
std::string describe(const card_record& r)
{
    std::string s = std::string("name=") + r.name + " type=" + r.type + " text=";
    for (const auto& t : r.text)
        s += std::string("[") + t + "]";
    return s + " after=" + r.after_text + " ill=" + r.illustrator + " rar=" + r.rarity;
}

// Lines joined with CR LF, each ended by one.
std::string lines(const std::vector<std::string>& all)
{
    std::string s;
    for (const std::string& l : all)
        s += l + "\r\n";
    return s;
}

// Holds one input with its stream and record. The record is zeroed once, in the constructor, so
// from the second next() on, read_card works over the previous record's bytes and has to clear
// them itself.
struct reader {
    byte_feed feed;
    text_stream stream;
    card_record record;

    // The small default chunk splits longer lines over several reads, so tests that name no size
    // still cross read boundaries.
    explicit reader(std::string bytes, std::size_t chunk = 5) : feed{std::move(bytes)}
    {
        feed.chunk = chunk;
        feed.attach(stream);
        std::memset(&record, 0, sizeof record);
    }
    int next() { return read_card(stream, record); }
    void expect_record(const card& c)
    {
        const card_record want = expected(c);
        EXPECT_EQ(0, std::memcmp(&want, &record, sizeof record))
            << "want " << describe(want) << "\n got " << describe(record);
    }
};

const card sample_one{"Sample Card One", "Sample Type: Subtype",
                      {"First line of the card text.", "Second line of the card text."},
                      "A line shown below the text.", "A. Painter", "Common"};
const card sample_two{"Sample Card Two", "Sample Type",
                      {"Text line 1", "Text line 2", "Text line 3", "Text line 4", "Text line 5"},
                      "", "B. Painter", "Rare"};

const std::string worked_example = lines({
    "#sample list of one card side", "Sample Card One", "Sample Type: Subtype",
    "First line of the card text.", "#a comment inside a record", "Second line of the card text.",
    "", "A line shown below the text.", "A. Painter", "Common", "--",
    "Sample Card Two", "Sample Type", "Text line 1", "Text line 2", "Text line 3", "Text line 4",
    "Text line 5", "", "B. Painter", "Rare", "--",
});

TEST(read_card, two_cards_with_comments_in_any_read_size)
{
    // With size 1 a read ends between each CR and its LF; 65536 is more than the whole input.
    for (std::size_t chunk : {1, 13, 65536}) {
        SCOPED_TRACE(chunk);
        reader r(worked_example, chunk);
        ASSERT_EQ(READ_OK, r.next());
        r.expect_record(sample_one);
        ASSERT_EQ(READ_OK, r.next());
        r.expect_record(sample_two);
        EXPECT_EQ(READ_END, r.next());
        // An end with no line read must still clear the record, so nothing of the second card
        // remains.
        r.expect_record({});
    }
}

// A long record, then shorter ones: nothing of an earlier record may show
// through in a later one, whatever the result.
TEST(read_card, every_call_leaves_only_its_own_bytes)
{
    const std::string long_text(200, 'L');
    // The 120-byte illustrator is cut to 79 and the 30-byte rarity to 15. The one-letter record
    // then has to overwrite all of that with zeros. The third record stops early: "#" is a
    // comment, and the empty line only closes its text block.
    reader r(lines({"long name long name", "long type", long_text, long_text, long_text, long_text,
                    long_text, "long after", std::string(120, 'I'), std::string(30, 'R'), "--",
                    "n", "t", "x", "", "a", "i", "r", "--",
                    "N2", "T2", "only", "#", ""}));
    ASSERT_EQ(READ_OK, r.next());
    r.expect_record({"long name long name", "long type",
                     {long_text, long_text, long_text, long_text, long_text},
                     "long after", std::string(79, 'I'), std::string(15, 'R')});
    ASSERT_EQ(READ_OK, r.next());
    r.expect_record({"n", "t", {"x"}, "a", "i", "r"});
    // The input ends before the after-text line. The result is an end, yet the fields read so far
    // stay in the record.
    EXPECT_EQ(READ_END, r.next());
    r.expect_record({"N2", "T2", {"only"}, "", "", ""});
}

// One input and what a single read_card makes of it. The fields are compared for READ_ERROR and
// READ_END too, since the lines taken before the stop stay in the record.
struct row {
    const char* what;
    std::string input;
    int result;
    card fields;
};

TEST(read_card, one_record)
{
    const std::string five[] = {"t1", "t2", "t3", "t4", "t5"};
    const row rows[] = {
        {"no text lines", lines({"N", "T", "", "A", "I", "R", "--"}), READ_OK, {"N", "T", {}, "A", "I", "R"}},
        {"empty fields", lines({"", "", "", "", "", "", "--"}), READ_OK, {}},
        {"five text lines, then the after-text line",
         lines({"N", "T", "t1", "t2", "t3", "t4", "t5", "A", "I", "R", "--"}), READ_OK,
         {"N", "T", {"t1", "t2", "t3", "t4", "t5"}, "A", "I", "R"}},
        {"five text lines and an empty line",
         lines({"N", "T", "t1", "t2", "t3", "t4", "t5", "", "A", "I", "R", "--"}), READ_ERROR,
         {"N", "T", {"t1", "t2", "t3", "t4", "t5"}, "", "A", "I"}},
        {"six text lines", lines({"N", "T", "t1", "t2", "t3", "t4", "t5", "t6", "A", "I", "R", "--"}),
         READ_ERROR, {"N", "T", {"t1", "t2", "t3", "t4", "t5"}, "t6", "A", "I"}},
        {"comments between all lines",
         lines({"#", "N", "#c", "T", "#", "t1", "#", "", "#", "A", "#", "I", "#", "R", "#", "--", "#"}),
         READ_OK, {"N", "T", {"t1"}, "A", "I", "R"}},
        {"separator without line end", "N\r\nT\r\n\r\nA\r\nI\r\nR\r\n--", READ_OK, {"N", "T", {}, "A", "I", "R"}},
        {"separator and Ctrl-Z", "N\r\nT\r\n\r\nA\r\nI\r\nR\r\n--\x1a", READ_OK, {"N", "T", {}, "A", "I", "R"}},
        {"three hyphens", lines({"N", "T", "", "A", "I", "R", "---"}), READ_ERROR, {"N", "T", {}, "A", "I", "R"}},
        {"separator and a blank", lines({"N", "T", "", "A", "I", "R", "-- "}), READ_ERROR, {"N", "T", {}, "A", "I", "R"}},
        {"blank and separator", lines({"N", "T", "", "A", "I", "R", " --"}), READ_ERROR, {"N", "T", {}, "A", "I", "R"}},
        {"one hyphen", lines({"N", "T", "", "A", "I", "R", "-"}), READ_ERROR, {"N", "T", {}, "A", "I", "R"}},
        {"empty separator", lines({"N", "T", "", "A", "I", "R", ""}), READ_ERROR, {"N", "T", {}, "A", "I", "R"}},
        {"separator missing at the end", lines({"N", "T", "", "A", "I", "R"}), READ_END, {"N", "T", {}, "A", "I", "R"}},
        {"ends after the type line", lines({"N", "T"}), READ_END, {"N", "T", {}, "", "", ""}},
        {"ends inside the text block", lines({"N", "T", "t1", "t2"}), READ_END, {"N", "T", {"t1", "t2"}, "", "", ""}},
        {"empty line before the name", lines({"", "N", "T", "t1", "", "A", "I", "R", "--"}), READ_OK,
         {"", "N", {"T", "t1"}, "A", "I", "R"}},
        {"empty line before a name with four text lines",
         lines({"", "N", "T", "t1", "t2", "t3", "t4", "", "A", "I", "R", "--"}), READ_ERROR,
         {"", "N", {"T", "t1", "t2", "t3", "t4"}, "", "A", "I"}},
        {"cut fields", lines({"N", "T", "", "A", std::string(100, 'i'), std::string(20, 'r'), "--"}), READ_OK,
         {"N", "T", {}, "A", std::string(79, 'i'), std::string(15, 'r')}},
        {"fields that just fit", lines({"N", "T", "", "A", std::string(79, 'i'), std::string(15, 'r'), "--"}),
         READ_OK, {"N", "T", {}, "A", std::string(79, 'i'), std::string(15, 'r')}},
        {"a long name moves the fields", lines({std::string(300, 'n'), "T", "", "A", "I", "R", "--"}), READ_OK,
         {std::string(255, 'n'), std::string(45, 'n'), {"T"}, "A", "I", "R"}},
        {"Shift-JIS cut inside a character",
         lines({"N", "T", "", "A", std::string(78, 'i') + "\x83\x4a", "R", "--"}), READ_OK,
         {"N", "T", {}, "A", std::string(78, 'i') + "\x83", "R"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // A new reader for each row, so no row sees the stream or record of another.
        reader read(r.input);
        EXPECT_EQ(r.result, read.next());
        read.expect_record(r.fields);
    }
}

TEST(read_card, empty_lines_after_the_last_record)
{
    // Empty lines are taken as fields. Six of them fill name, type, the end of the text block,
    // after-text, illustrator and rarity, and then the input ends. The seventh stands where the
    // separator belongs, and an empty separator is an error.
    for (int empties = 1; empties <= 7; ++empties) {
        SCOPED_TRACE(empties);
        std::string input = lines({"N", "T", "", "A", "I", "R", "--"});
        for (int i = 0; i < empties; ++i)
            input += "\r\n";
        reader r(input);
        ASSERT_EQ(READ_OK, r.next());
        EXPECT_EQ(empties < 7 ? READ_END : READ_ERROR, r.next());
    }
}

TEST(read_card, stream_stands_where_the_call_stopped)
{
    char line[LINE_SIZE];
    // The wrong separator line is used up by the failing call, so the next line read is the one
    // after it.
    reader bad(lines({"N", "T", "", "A", "I", "R", "-x-", "after"}));
    EXPECT_EQ(READ_ERROR, bad.next());
    ASSERT_EQ(READ_OK, read_line(bad.stream, line));
    EXPECT_STREQ("after", line);

    // Reading stops right after the separator. The comment that follows is passed over by the next
    // read_line.
    reader good(lines({"N", "T", "", "A", "I", "R", "--", "#", "next"}));
    EXPECT_EQ(READ_OK, good.next());
    ASSERT_EQ(READ_OK, read_line(good.stream, line));
    EXPECT_STREQ("next", line);

    // The last separator without line end sets the indicator, so the search
    // makes no further call.
    reader last("N\r\nT\r\n\r\nA\r\nI\r\nR\r\n--");
    EXPECT_EQ(READ_OK, last.next());
    EXPECT_TRUE(last.stream.bytes.end_of_file);
}

TEST(read_card, read_failure_inside_a_record)
{
    reader r(worked_example, 3);
    // The failure comes at the first byte of the second text line, after the comment before it.
    // The first text line is therefore complete and must be kept.
    r.feed.fail_after = worked_example.find("Second line");
    EXPECT_EQ(READ_ERROR, r.next());
    r.expect_record({"Sample Card One", "Sample Type: Subtype", {"First line of the card text."}, "", "", ""});
}

// Records of plain lines, the kind that the fast scanner settles where
// they stand, with now and then a line it must leave to the exact reader: a
// lone CR, a zero byte, a line of a whole piece or more, a separator with a
// blank.
std::string plain_records(std::mt19937& random, std::size_t records)
{
    std::string out;
    // Writes one line, at times with a comment before it. Separators pass through here as well, so
    // they too can be spoiled, and the record is then malformed.
    auto line = [&](std::string body) {
        if (random() % 16 == 0)
            out += "#note\r\n";
        // Only 0, 1 and 2 of the 60 values change the body. The third replaces it with 255 to 257
        // bytes, enough to fill a piece, so what follows the piece counts as a further line and
        // shifts the later fields.
        const unsigned odd = random() % 60;
        if (odd == 0)
            body += "\ra";
        else if (odd == 1)
            body += '\0';
        else if (odd == 2)
            body = std::string(255 + random() % 3, 'w');
        out += body;
        out += random() % 3 == 0 ? "\n" : "\r\n";
    };
    auto field = [&] {
        // 254 bytes is the longest body that still fits in one piece together with its line end.
        std::string body(random() % 100 == 0 ? 254 : random() % 90, 'x');
        for (char& c : body)
            c = static_cast<char>(0x20 + random() % 0xDF);
        // A leading '#' would turn the field into a comment, and the later fields would move up by
        // one.
        if (!body.empty() && body[0] == '#')
            body[0] = 'y';
        return body;
    };
    for (std::size_t r = 0; r < records; ++r) {
        test_support::record_lines(random, line, field);
        line(random() % 80 == 0 ? "-- " : "--");
    }
    return out;
}

// Wants every record, so that the fast scanner hands on the first one it
// settles.
bool wanted_all(void*, const unsigned char*, std::size_t)
{
    return true;
}

// Ends the fast scanner's pass at the first record it reads.
bool take_one(void* context, const card_view& view)
{
    // The context is the reader's own record, so a hit leaves its result where read_card would.
    EXPECT_TRUE(test_support::record_of(view, *static_cast<card_record*>(context)));
    return false;
}

// The card reader against the plain one, over many records of every
// length, with every scanner variant: read_card over whatever the last call
// left, the search's two steps (name, then the rest read, read over the
// last record's bytes, or skipped), and the usual record read by the fast
// scanner as a hit.
void expect_reader_agrees(std::string (*make)(std::mt19937&, std::size_t), std::size_t most_records)
{
    // A failed ASSERT inside returns from this lambda only, not from the test.
    test_support::for_each_scanner([make, most_records] {
        // Seeded anew for each variant, so all of them meet the same inputs and choices.
        std::mt19937 random(20261223);
        std::size_t in_one_step = 0;
        for (int round = 0; round < 300; ++round) {
            const std::string input = make(random, 1 + random() % most_records);
            // Only the tested reader gets a drawn chunk size. The plain feed keeps its default, so
            // a result that depends on read sizes shows up as a difference.
            const std::size_t chunks[] = {1, 5, 64, 300, SOURCE_BUFFER_SIZE};
            reader r(input, chunks[random() % 5]);
            byte_feed plain_feed{input};
            test_support::plain_stream plain;
            plain.attach(byte_feed::supply, &plain_feed);
            // Both feeds fail at the same byte. The range includes the input's size, which is a
            // failure after the last byte.
            if (round % 5 == 0)
                r.feed.fail_after = plain_feed.fail_after = random() % (input.size() + 1);
            card_record want;
            int ends = 0;
            // Malformed records do not stop the loop: both readers must go on from the same line.
            // It stops after two ends in a row, a failed read or 100 calls.
            for (int call = 0; ends < 2 && call < 100; ++call) {
                SCOPED_TRACE("round " + std::to_string(round) + " call " + std::to_string(call));
                const int want_result = test_support::plain_read_card(plain, want);
                // 0: read_card; 1: the name, then the rest read; 2: the rest
                // skipped; 3: the rest read over what the last record left;
                // 4: the fast scanner hands on the usual record as a hit, or
                // else as 3.
                const unsigned way = random() % 5;
                // Tells whether the record holds all fields and can be compared byte for byte. It
                // stays false if the name cannot be read or the rest is skipped.
                bool whole = way == 0;
                if (way == 0) {
                    // If the scan does not end at a record, the branch below reads the same record
                    // by name and rest. That agrees with the plain reader only if the scan has
                    // left the stream at the record's start.
                    ASSERT_EQ(want_result, r.next());
                } else if (way == 4 && scanner().scan(r.stream, wanted_all, take_one, &r.record, nullptr) == SCAN_ENDED) {
                    // The scanner may hand on only complete records, so the plain reader must have
                    // found one here too.
                    ASSERT_EQ(READ_OK, want_result);
                    whole = true;
                    ++in_one_step;
                } else {
                    int result = read_card_name(r.stream, r.record);
                    if (result == READ_OK) {
                        // Checked before the rest is read, because a search decides on the name
                        // alone. When the rest is skipped, this is the only check of a field.
                        ASSERT_STREQ(want.name, r.record.name);
                        whole = way != 2;
                        result = way == 1   ? read_card_rest(r.stream, r.record)
                                 : way >= 3 ? read_card_rest_reusing(r.stream, r.record)
                                            : skip_card_rest(r.stream);
                    }
                    ASSERT_EQ(want_result, result);
                }
                if (whole) {
                    // Comparing all bytes catches leftovers of a longer earlier record behind a
                    // field's zero, which matters most where the rest is read over old bytes.
                    ASSERT_EQ(0, std::memcmp(&want, &r.record, sizeof want))
                        << "want " << describe(want) << "\n got " << describe(r.record);
                }
                // Checked after skips and errors as well: each way of reading must use up the same
                // lines and see the end at the same call.
                ASSERT_EQ(plain.end_of_file, r.stream.bytes.end_of_file);
                ASSERT_EQ(plain.lines_taken, r.stream.lines_taken);
                ends = want_result == READ_END ? ends + 1 : 0;
                if (want_result == READ_ERROR && plain.error)
                    break;
            }
        }
        // Without this, a scanner that never settled a record would pass unnoticed, as way 4 would
        // fall back each time. Only the plain records are held to it.
        if (make == plain_records) {
            EXPECT_LT(0u, in_one_step);
        }
    });
}

TEST(read_card, matches_a_plain_reader_on_random_records)
{
    expect_reader_agrees(test_support::random_records, 12);
}

TEST(read_card, matches_a_plain_reader_on_plain_records)
{
    expect_reader_agrees(plain_records, 40);
}

// The walk through a record's places, as the card reader and the checker
// take it.
TEST(next_place, walks_a_record)
{
    struct row {
        int place;
        const char* line;
        int next;
    };
    // Content matters in just two kinds of place. In the text block an empty line jumps to the
    // after-text place, from PLACE_TEXT + 3 as well as from the first line, and a fifth text line
    // goes there without one. At the separator exactly two hyphens are accepted. An empty name or
    // type moves on like a filled one.
    const row rows[] = {
        {PLACE_NAME, "N", PLACE_TYPE},
        {PLACE_NAME, "", PLACE_TYPE},
        {PLACE_TYPE, "", PLACE_TEXT},
        {PLACE_TEXT, "t", PLACE_TEXT + 1},
        {PLACE_TEXT, "", PLACE_AFTER_TEXT},
        {PLACE_TEXT + 3, "", PLACE_AFTER_TEXT},
        {PLACE_TEXT + 4, "t", PLACE_AFTER_TEXT},
        {PLACE_AFTER_TEXT, "", PLACE_ILLUSTRATOR},
        {PLACE_ILLUSTRATOR, "I", PLACE_RARITY},
        {PLACE_RARITY, "--", PLACE_SEPARATOR},
        {PLACE_SEPARATOR, "--", PLACE_DONE},
        {PLACE_SEPARATOR, "-- ", PLACE_MALFORMED},
        {PLACE_SEPARATOR, "-", PLACE_MALFORMED},
        {PLACE_SEPARATOR, "", PLACE_MALFORMED},
        {PLACE_SEPARATOR, "---", PLACE_MALFORMED},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.place) + " " + r.line);
        EXPECT_EQ(r.next, next_place(r.place, r.line, std::strlen(r.line)));
    }
}
}  // namespace
}  // namespace qfind
