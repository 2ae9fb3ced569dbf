// read_card over arbitrary card lists, handed out in chunks of a
// fuzzer-chosen pattern with failing reads and typed ends among them. One
// record is reused for every call, as the card search does; after every
// call it must keep the record invariants and equal, byte for byte,
// what the reference reader (which clears the whole record first) gives.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "cardfile.h"
#include "fuzz_support.h"

using namespace qfind;
using namespace qfind::fuzz;

namespace {

std::string fields(const card_record& c)
{
    std::string s = "name=" + shown(c.name) + " type=" + shown(c.type) + " text=";
    for (const auto& t : c.text)
        s += shown(t) + ",";
    return s + " after=" + shown(c.after_text) + " ill=" + shown(c.illustrator) + " rar=" + shown(c.rarity);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size)
{
    chunked_feed feed, ref_feed;
    feed.take(input, size);
    ref_feed.take(input, size);

    static text_stream stream;
    static ref_stream ref;
    stream_attach(stream, chunked_feed::supply, &feed);
    ref.attach(chunked_feed::supply, &ref_feed);

    // On the heap and zeroed, as the card search takes it.
    auto card = std::make_unique<card_record>();
    card_record want;

    // Every call takes at least one byte or one read of the supply. The end
    // of the data does not stop the calls: a typed end may be followed by
    // more, and the record must stay sound whatever the order of calls.
    const std::size_t calls = 2 * feed.size + 2 * MAX_PATTERN + 4;
    for (std::size_t call = 0; call < calls; ++call) {
        auto where = [&] { return "call " + std::to_string(call) + " at byte " + std::to_string(feed.at); };
        const int result = read_card(stream, *card);
        const int want_result = ref_read_card(ref, want);

        FUZZ_CHECK(result == READ_OK || result == READ_END || result == READ_ERROR, where());
        check_record_invariants(*card, where);
        FUZZ_CHECK(result == want_result,
                   "result " + std::to_string(result) + ", reference " + std::to_string(want_result) + "; " + where());
        FUZZ_CHECK(std::memcmp(card.get(), &want, sizeof want) == 0,
                   "record\n  " + fields(*card) + "\nreference\n  " + fields(want) + "\n" + where());
        FUZZ_CHECK(stream.bytes.end_of_file == ref.end_of_file, "end-of-file indicator; " + where());
        FUZZ_CHECK(stream.bytes.error == ref.error, "error indicator; " + where());
        if (result == READ_END)
            FUZZ_CHECK(stream.bytes.end_of_file, "READ_END with the end-of-file indicator clear; " + where());
        // Nothing buffered and nothing more to come: only ends and failures follow.
        if (result != READ_OK && feed.exhausted() && stream.bytes.next == stream.bytes.limit)
            break;
    }
    return 0;
}
