// The fast scanner against the exact reader: a search over the same bytes
// with and without the scanner must find the same records, end the same way
// and leave the same line count, with every variant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cardfile.h"
#include "scanner.h"
#include "search.h"
#include "support/byte_feed.h"
#include "support/card_view.h"
#include "support/plain_reader.h"
#include "support/scanner_variants.h"

namespace qfind {
namespace {

using test_support::byte_feed;

// Wanted: names that hold an "a" or a "#", or are empty.
bool wanted_name(const std::string& name)
{
    return name.empty() || name.find_first_of("a#") != std::string::npos;
}

bool wanted_in_buffer(void*, const unsigned char* name, std::size_t length)
{
    return wanted_name(std::string(reinterpret_cast<const char*>(name), length));
}

struct outcome {
    std::vector<std::string> hits;  // each hit record's bytes
    int last = READ_OK;             // the result that ended the search
    std::size_t lines = 0;          // LFs taken when it ended
    std::size_t line = 0;           // the line number of the last line read
    bool operator==(const outcome&) const = default;
};

void PrintTo(const outcome& o, std::ostream* os)
{
    *os << o.hits.size() << " hits, last " << o.last << ", lines " << o.lines << ", line " << o.line;
}

bool take_hit(void* context, const card_view& view)
{
    card_record card;
    EXPECT_TRUE(test_support::record_of(view, card));
    static_cast<outcome*>(context)->hits.emplace_back(reinterpret_cast<const char*>(&card), sizeof card);
    return true;
}

outcome search_stream(text_stream& stream, bool fast)
{
    card_record card{};
    outcome got;
    while (!stream.bytes.end_of_file) {
        if (fast)
            scanner().scan(stream, wanted_in_buffer, take_hit, &got, nullptr);
        int result = read_card_name(stream, card);
        const bool hit = result == READ_OK && wanted_name(card.name);
        if (result == READ_OK)
            result = hit ? read_card_rest_reusing(stream, card) : skip_card_rest(stream);
        if (hit && result == READ_OK)
            got.hits.emplace_back(reinterpret_cast<const char*>(&card), sizeof card);
        got.last = result;
        if (result != READ_OK)
            break;
    }
    got.lines = stream.lines_taken;
    got.line = line_number(stream);
    return got;
}

outcome search(const std::string& input, std::size_t chunk, bool fast)
{
    byte_feed feed{input};
    feed.chunk = chunk;
    text_stream stream;
    feed.attach(stream);
    return search_stream(stream, fast);
}

// Well formed records, mostly plain, with now and then one of the things
// the fast scanner must leave to the exact reader.
std::string plain_records(std::mt19937& random, std::size_t records)
{
    auto word = [&](std::size_t most) {
        std::string w;
        const std::size_t n = random() % most;
        for (std::size_t i = 0; i < n; ++i)
            w += static_cast<char>(random() % 5 == 0 ? 'A' + random() % 26 : 'b' + random() % 25);
        return w;
    };
    static const std::string odd[] = {"#comment", "x\ry", std::string("n\0l", 3), "\x1a", "--", "-- ", "\r\r", ""};
    std::string out;
    auto line = [&](const std::string& body) {
        if (random() % 40 == 0)
            out += "#" + word(20) + "\r\n";
        if (random() % 150 == 0)
            out += odd[random() % 8] + "\r\n";
        if (random() % 200 == 0)
            out += std::string(250 + random() % 10, 'L') + "\r\n";
        out += body + (random() % 10 == 0 ? "\n" : "\r\n");
    };
    for (std::size_t r = 0; r < records; ++r) {
        line(word(30));
        line(word(30));
        const std::size_t text = random() % 6;
        for (std::size_t t = 0; t < text; ++t)
            line("t" + word(120));
        if (text < 5 || random() % 4 == 0)
            line("");
        line(word(40));
        line(word(20));
        line(word(10));
        line("--");
    }
    return out;
}

TEST(scan_records, finds_what_the_exact_reader_finds)
{
    test_support::for_each_scanner([] {
        std::mt19937 random(20261225);
        for (int round = 0; round < 300; ++round) {
            const std::string input = round % 3 == 0 ? test_support::random_records(random, 1 + random() % 20)
                                                     : plain_records(random, 1 + random() % 200);
            const std::size_t chunks[] = {1, 5, 64, 300, 4096, SOURCE_BUFFER_SIZE};
            const std::size_t chunk = chunks[random() % 6];
            SCOPED_TRACE("round " + std::to_string(round) + " chunk " + std::to_string(chunk));
            ASSERT_EQ(search(input, chunk, false), search(input, chunk, true));
        }
    });
}

// Records across the end of the first fill at every offset, and across
// the end of the whole buffer at some.
void sweep_buffer_end(std::size_t fill, std::size_t from, std::size_t step)
{
    std::mt19937 random(20261226);
    std::string tail;
    while (tail.size() < 3000)
        tail += plain_records(random, 4);
    const std::string filler = "Filler\r\nType\r\n\r\nafter\r\nill\r\nR\r\n--\r\n";
    test_support::for_each_scanner([&] {
        for (std::size_t cut = fill - from; cut <= fill + 4; cut += step) {
            std::string input;
            while (input.size() + filler.size() <= cut)
                input += filler;
            // A comment line makes up the rest, so that the tail starts at `cut`.
            if (input.size() + 1 < cut)
                input += "#" + std::string(cut - input.size() - 2, 'c') + "\n";
            input += tail;
            SCOPED_TRACE("filler " + std::to_string(cut));
            ASSERT_EQ(search(input, fill, false), search(input, fill, true));
        }
    });
}

TEST(scan_records, same_records_wherever_the_buffer_ends)
{
    sweep_buffer_end(4096, 400, 1);
    sweep_buffer_end(SOURCE_BUFFER_SIZE, 400, 17);
}

bool wanted_none(void*, const unsigned char*, std::size_t)
{
    return false;
}

bool wanted_all(void*, const unsigned char*, std::size_t)
{
    return true;
}

// Takes hits until the one numbered `last` from 1, which it says false to.
struct take_until {
    std::size_t taken = 0;
    std::size_t last = 0;
};

bool take_until_last(void* context, const card_view&)
{
    auto* t = static_cast<take_until*>(context);
    return ++t->taken != t->last;
}

// Where a taker says false, the scan stops right after that record, even
// where the records settled in one go (several to a block, batches of
// them handed on) run on past it.
TEST(scan_records, stops_after_the_record_the_taker_refuses)
{
    const std::string shapes[] = {"N\nT\n\nA\nI\nR\n--\n", "Nm\r\nT\r\nt\r\n\r\nA\r\nI\r\nR\r\n--\r\n"};
    test_support::for_each_scanner([&] {
        for (const std::string& shape : shapes) {
            std::string input;
            for (int k = 0; k < 200; ++k)
                input += shape;
            for (std::size_t last = 1; last <= 120; ++last) {
                byte_feed feed{input};
                feed.chunk = SOURCE_BUFFER_SIZE;
                text_stream stream;
                feed.attach(stream);
                ASSERT_EQ(static_cast<long>(input.size()), source_refill(stream.bytes));
                take_until taker{0, last};
                SCOPED_TRACE("refused hit " + std::to_string(last));
                EXPECT_EQ(SCAN_ENDED, scanner().scan(stream, wanted_all, take_until_last, &taker, nullptr));
                EXPECT_EQ(last, taker.taken);
                EXPECT_EQ(last * shape.size(), static_cast<std::size_t>(stream.bytes.next - stream.bytes.buffer));
                EXPECT_EQ(last * static_cast<std::size_t>(std::count(shape.begin(), shape.end(), '\n')), stream.lines_taken);
            }
        }
    });
}

// The scanner in use, given the records `plain` and after them one it must
// leave (a text line holds a lone CR), passes over all of `plain` in one
// scan, its lines counted, and stops before that record.
void expect_passed_over(const std::string& plain)
{
    const std::string input = plain + "N\r\nT\r\nt\rx\r\n\r\nA\r\nI\r\nR\r\n--\r\n";
    byte_feed feed{input};
    feed.chunk = SOURCE_BUFFER_SIZE;
    text_stream stream;
    feed.attach(stream);
    ASSERT_EQ(static_cast<long>(input.size()), source_refill(stream.bytes));
    EXPECT_EQ(SCAN_EXACT, scanner().scan(stream, wanted_none, nullptr, nullptr, nullptr));
    EXPECT_EQ(plain.size(), static_cast<std::size_t>(stream.bytes.next - stream.bytes.buffer));
    EXPECT_EQ(static_cast<std::size_t>(std::count(plain.begin(), plain.end(), '\n')), stream.lines_taken);
}

// The fast scanner must pass over every plain record by itself, whatever
// its shape, and stop exactly before the first record it cannot settle.
TEST(scan_records, passes_over_every_plain_shape)
{
    const std::string shapes[] = {
        "N\r\nT\r\n\r\nA\r\nI\r\nR\r\n--\r\n",
        "N\r\nT\r\nt1\r\n\r\nA\r\nI\r\nR\r\n--\r\n",
        "N\nT\nt1\nt2\n\nA\nI\nR\n--\n",
        "N\r\nT\r\nt1\r\nt2\r\nt3\r\n\r\nA\r\nI\r\nR\r\n--\r\n",
        "N\r\nT\r\nt1\r\nt2\r\nt3\r\nt4\r\n\r\nA\r\nI\r\nR\r\n--\r\n",
        "N\r\nT\r\nt1\r\nt2\r\nt3\r\nt4\r\nt5\r\nA\r\nI\r\nR\r\n--\r\n",
        "N\r\nT\r\nt1\r\nt2\r\nt3\r\nt4\r\nt5\r\n\r\nI\r\nR\r\n--\r\n",  // an empty after-text line
        "#c\r\n#d\r\nN\r\n#e\r\nT\r\n\r\n#f\r\nA\r\nI\r\nR\r\n#g\r\n--\r\n",
        "\r\n\r\n\r\n\r\n\r\n\r\n--\r\n",                       // every field empty
    };
    test_support::for_each_scanner([&] {
        for (std::size_t first = 0; first < std::size(shapes); ++first) {
            std::string plain;
            for (std::size_t k = 0; k < 40; ++k)
                plain += shapes[(first + k) % std::size(shapes)];
            SCOPED_TRACE("first shape " + std::to_string(first));
            expect_passed_over(plain);
        }
    });
}

// Records whose lines, empty lines and "--" lines stand at every offset of
// a block, with CR LF and with LF alone: the scanner passes over them all
// and leaves none to the exact reader.
TEST(scan_records, passes_over_plain_records_at_every_offset_of_a_block)
{
    test_support::for_each_scanner([&] {
        for (const std::string end : {"\r\n", "\n"}) {
            std::string plain;
            for (std::size_t pad = 0; pad < 2 * SCAN_BLOCK; ++pad) {
                const std::string name = "N" + std::string(pad, 'x');
                plain += name + end + "T" + end + "t-" + end + end + "A" + end + "I" + end + "R" + end + "--" + end;
                plain += name + end + end + "t" + end + end + end + "I" + end + "-" + end + "--" + end;
            }
            SCOPED_TRACE(end == "\n" ? "LF" : "CR LF");
            expect_passed_over(plain);
        }
    });
}

}  // namespace
}  // namespace qfind

namespace qfind {
namespace {

// The lines where a scanner working on blocks of bytes is most likely to
// go wrong, each put into a record in turn (as its name, a text line, its
// rarity and its separator) and the record moved across every offset of a
// block, among plain records, with every variant: the search with the
// scanner must find what the exact reader finds.
TEST(scan_records, awkward_lines_at_every_offset_of_a_block)
{
    const std::string awkward[] = {
        "a\r\r",  // CR CR LF
        "x\ry", "x\r#", "x\r-", std::string("x\r\0", 3), "x\r\x1a", "x\r\r", "\r",
        std::string("a\0b", 3), "ab\x1a" "c",
        std::string(253, 'l'), std::string(254, 'l'), std::string(255, 'l'), std::string(256, 'l'),
        std::string(509, 'm'), std::string(510, 'm'), std::string(511, 'm'),
        std::string(255, 'h') + "#h",  // "#" at byte 256 begins a piece
        "x--", "---", "-- ", "--", "-", "#", "#--", "a#",
    };
    const std::string plain = "Plain\r\nType\r\nt\r\n\r\nafter\r\nill\r\nR\r\n--\r\n";
    const std::size_t chunks[] = {SOURCE_BUFFER_SIZE, 64, 301};
    test_support::for_each_scanner([&] {
        for (std::size_t a = 0; a < std::size(awkward); ++a) {
            for (int place = 0; place < 4; ++place) {
                std::string fields[] = {"Name", "Type", "text", "", "after", "ill", "R", "--"};
                const int slot[] = {0, 2, 6, 7};
                fields[slot[place]] = awkward[a];
                for (std::size_t offset = 0; offset < SCAN_BLOCK; ++offset) {
                    // CR LF line ends, and LF alone at every other offset.
                    std::string record;
                    for (const std::string& f : fields)
                        record += f + (offset % 2 == 0 ? "\r\n" : "\n");
                    // A comment line of `offset` bytes and its LF moves the
                    // record; a plain record before and after it.
                    const std::string input =
                        plain + "#" + std::string(offset, 'c') + "\n" + record + plain + plain;
                    for (const std::size_t chunk : chunks) {
                        SCOPED_TRACE("line " + std::to_string(a) + " place " + std::to_string(place) + " offset " +
                                     std::to_string(offset) + " chunk " + std::to_string(chunk));
                        ASSERT_EQ(search(input, chunk, false), search(input, chunk, true));
                    }
                }
            }
        }
    });
}

// A search that starts with bytes already at hand, as one does after an
// earlier command read the same standard input: the scanner takes them
// from the first record on.
TEST(scan_records, starts_on_bytes_already_at_hand)
{
    const std::string records = "Kata\r\nT\r\n\r\nA\r\nI\r\nR\r\n--\r\nBob\r\nT\r\nt\r\n\r\nA\r\nI\r\nR\r\n--\r\n";
    test_support::for_each_scanner([&] {
        byte_feed feed{records};
        feed.chunk = SOURCE_BUFFER_SIZE;
        text_stream stream;
        feed.attach(stream);
        ASSERT_EQ(static_cast<long>(records.size()), source_refill(stream.bytes));
        outcome got;
        EXPECT_EQ(SCAN_MORE, scanner().scan(stream, wanted_in_buffer, take_hit, &got, nullptr));
        EXPECT_EQ(1u, got.hits.size());
        EXPECT_EQ(records.size(), static_cast<std::size_t>(stream.bytes.next - stream.bytes.buffer));
        EXPECT_EQ(15u, stream.lines_taken);
        EXPECT_EQ(15u, line_number(stream));
    });
}

// A card list larger than a buffer is seen through mapped windows of its
// file: records across the windows' edges, and the list's last bytes, read
// as they read from a supply.
TEST(scan_records, same_records_from_a_file_larger_than_a_buffer)
{
    std::mt19937 random(20261228);
    std::string input;
    while (input.size() < 2 * SOURCE_WINDOW_SIZE + SOURCE_BUFFER_SIZE)
        input += plain_records(random, 50);
    const std::string name = ::testing::TempDir() + "qfind_large_list.txt";
    {
        std::FILE* file = std::fopen(name.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        ASSERT_EQ(input.size(), std::fwrite(input.data(), 1, input.size(), file));
        std::fclose(file);
    }
    const outcome want = search(input, SOURCE_BUFFER_SIZE, false);
    for (const bool fast : {false, true}) {
        test_support::for_each_scanner([&] {
            text_stream stream;
            ASSERT_TRUE(stream_open(stream, name.c_str()));
            const outcome got = search_stream(stream, fast);
            stream_close(stream);
            EXPECT_EQ(want, got);
        });
    }
    std::remove(name.c_str());
}

// The search's own name test and the hint it gives the scanner: with every
// variant, the records found with the hint are those the exact reader finds
// with the string form of the match, for keys cut from the list's names in
// every case of their letters, by each method.
struct keyed {
    name_key key;
    std::vector<std::string> hits;
};

bool wanted_by_key(void* context, const unsigned char* name, std::size_t length)
{
    return name_matches_in(static_cast<keyed*>(context)->key, name, length);
}

bool take_keyed(void* context, const card_view& view)
{
    static_cast<keyed*>(context)->hits.emplace_back(view.fields[PLACE_NAME].bytes, view.fields[PLACE_NAME].length);
    return true;
}

// The names of `input` that the search finds for `key` by `method`, with
// the scanner given the key's hint and the exact reader after it.
std::vector<std::string> hits_with_hint(const std::string& input, const std::string& key, int method)
{
    keyed fast;
    prepare_key(fast.key, key.c_str(), method);
    const name_hint hint = hint_of(fast.key);
    byte_feed feed{input};
    feed.chunk = SOURCE_BUFFER_SIZE;
    text_stream stream;
    feed.attach(stream);
    card_record card{};
    while (!stream.bytes.end_of_file) {
        scanner().scan(stream, wanted_by_key, take_keyed, &fast, &hint);
        const int result = read_card(stream, card);
        if (result == READ_OK && name_matches(fast.key, card.name))
            fast.hits.emplace_back(card.name);
        if (result != READ_OK)
            break;
    }
    return fast.hits;
}

TEST(scan_records, the_search_hint_passes_over_no_hit)
{
    std::mt19937 random(20261229);
    test_support::for_each_scanner([&] {
        for (int round = 0; round < 400; ++round) {
            const std::string input = plain_records(random, 1 + random() % 100);
            // A key cut from a name in the list, its letters' case turned
            // at random, or a few letters.
            std::vector<std::string> names;
            {
                byte_feed feed{input};
                text_stream stream;
                feed.attach(stream);
                card_record card{};
                while (read_card(stream, card) == READ_OK)
                    names.emplace_back(card.name);
            }
            std::string key = "ab";
            if (!names.empty() && random() % 4 != 0) {
                const std::string& name = names[random() % names.size()];
                // The start of a name a third of the time: the first place
                // that the key may begin is the one most easily missed.
                const std::size_t from = name.empty() || random() % 3 == 0 ? 0 : random() % name.size();
                key = name.substr(from, random() % (name.size() - from + 1));
                for (char& c : key) {
                    if (random() % 2 == 0 && c >= 'a' && c <= 'z')
                        c = static_cast<char>(c - 32);
                }
            }
            const int method = static_cast<int>(random() % 3);
            SCOPED_TRACE("round " + std::to_string(round) + " method " + std::to_string(method) + " key " + key);
            keyed exact;
            prepare_key(exact.key, key.c_str(), method);
            for (const std::string& name : names) {
                if (name_matches(exact.key, name.c_str()))
                    exact.hits.push_back(name);
            }
            ASSERT_EQ(exact.hits, hits_with_hint(input, key, method));
        }
    });
}

// Names as long as the places one pair test looks at, and a byte shorter
// and longer, with the key at the last place that may begin it, at the
// first, or nowhere: the hint of a partial search misses none of them.
TEST(scan_records, the_search_hint_looks_at_every_place_it_may)
{
    const std::string key = "MoTh";
    std::string input;
    std::vector<std::string> want;
    for (const std::size_t starts : {PAIR_SPAN - 1, PAIR_SPAN, PAIR_SPAN + 1}) {
        const std::string filler(starts - 1, 'x');
        for (const std::string& name : {filler + "moth", "moth" + filler, filler + "xmot", "mo" + filler + "th"}) {
            input += name + "\r\ntype\r\n\r\nafter\r\nillustrator\r\nR\r\n--\r\n";
            if (name.find("moth") != std::string::npos)
                want.push_back(name);
        }
    }
    test_support::for_each_scanner([&] { EXPECT_EQ(want, hits_with_hint(input, key, MATCH_PART)); });
}

}  // namespace
}  // namespace qfind
