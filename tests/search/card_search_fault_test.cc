// Read failures in the middle of a card list: the search ends with -1 at
// once, the cards found before the failure stay shown, and nothing of the
// record that failed is printed.
#include <gtest/gtest.h>

#include <string>

#include "platform/output.h"
#include "search.h"
#include "support/byte_feed.h"
#include "texts.h"

namespace qfind {
namespace {

using test_support::byte_feed;

// `context` is the string whose address `search` passes to `output_attach`. The bytes are appended
// by count, so a zero byte would not cut the output short.
void capture(void* context, const unsigned char* bytes, std::size_t count)
{
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), count);
}

struct search_run {
    int result;
    std::string output;
};

search_run search(byte_feed& feed, const char* key)
{
    text_stream stream;
    feed.attach(stream);
    search_run run{0, ""};
    output_attach(capture, &run.output);
    run.result = search_cards(stream, key, MATCH_PART);
    // Flushed while `capture` is still attached, so that text held back by the output side reaches
    // `run.output` before the string is detached and returned.
    out_flush();
    output_attach(nullptr, nullptr);
    return run;
}

// Both names contain "gate", so one key finds both cards. Each text block has fewer than five
// lines and is closed by an empty line.
const std::string two_cards =
    "Gate One\r\nIce\r\nfirst text\r\n\r\nafter\r\nA. Painter\r\nC\r\n--\r\n"
    "#between the cards\r\n"
    "Gate Two\r\nIce\r\nsecond text\r\nmore text\r\n\r\nafter\r\nB. Painter\r\nR\r\n--\r\n";

TEST(search_cards, read_failures_end_the_search)
{
    byte_feed whole{two_cards};
    const search_run both = search(whole, "gate");
    ASSERT_EQ(0, both.result);
    // Starting at offset 1 passes over a rule that opens the output, so the cut falls where the
    // second card begins.
    const std::size_t second_card = both.output.find(CARD_RULE, 1);
    ASSERT_NE(std::string::npos, second_card);
    const std::string first_card_only = both.output.substr(0, second_card);

    struct row {
        const char* what;
        // Bytes handed out before the failure: the offset of "One" is 5, so the reader gets "Gate
        // " and then -1.
        std::size_t fail_after;
        bool fail_forever;
        std::string shown;
    };
    const row rows[] = {
        {"inside the first name line", two_cards.find("One"), true, ""},
        {"inside the second name line", two_cards.find("Two"), true, first_card_only},
        {"inside the comment line between the cards", two_cards.find("between"), true, first_card_only},
        {"between two lines of a record", two_cards.find("second text"), true, first_card_only},
        {"inside a text line", two_cards.find("more text") + 2, true, first_card_only},
        {"inside the separator line", two_cards.rfind("--") + 1, true, first_card_only},
        {"once, inside a text line, the data going on after it", two_cards.find("more text") + 2, false,
         first_card_only},
    };
    for (const row& r : rows) {
        for (std::size_t chunk : {1, 4, 4096}) {
            SCOPED_TRACE(std::string(r.what) + ", chunk " + std::to_string(chunk));
            // A fresh feed for each run, because `supply` advances `at` and sets `failed_once`.
            byte_feed feed{two_cards};
            feed.chunk = chunk;
            feed.fail_after = r.fail_after;
            feed.fail_forever = r.fail_forever;
            const search_run run = search(feed, "gate");
            EXPECT_EQ(-1, run.result);
            EXPECT_EQ(r.shown, run.output);
        }
    }
}

}  // namespace
}  // namespace qfind
