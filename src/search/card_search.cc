// One search over one card list: the fast scanner over the records it can
// settle where they stand, the exact reader for every other record.
#include <cstdlib>
#include <memory>

#include "platform/output.h"
#include "scanner.h"
#include "search.h"

namespace qfind {
namespace {

// The most records left to the exact reader in a row before the fast
// scanner is tried again.
constexpr std::size_t MOST_PAUSE = 64;

bool is_wanted(void* key, const unsigned char* name, std::size_t length)
{
    return name_matches_in(*static_cast<const name_key*>(key), name, length);
}

// Whether the search goes on after a hit was shown (`shown`, what the
// display gave): not when the user ended it at the pager, nor when the
// reader of the output has gone, so that a list is not read on for nothing.
bool goes_on(int shown)
{
    return shown != 1 && !output_gone();
}

bool show_hit(void*, const card_view& card)
{
    return goes_on(show_card_view(card));
}

}  // namespace

int search_cards(text_stream& file, const char* key, int method)
{
    // One record for the whole search and the key it looks for, released on
    // every way out; the record starts all zeros, as read_card_rest_reusing
    // needs.
    struct search_state {
        card_record card;
        name_key key;
    };
    const std::unique_ptr<search_state, decltype(&std::free)> state(
        static_cast<search_state*>(std::calloc(1, sizeof(search_state))), &std::free);
    if (!state)
        return -1;
    card_record* const card = &state->card;
    name_key* const wanted = &state->key;
    prepare_key(*wanted, key, method);
    const auto scan = scanner().scan;
    // Records left to the exact reader before the fast scanner is tried
    // again, and how many the next time it settles nothing.
    std::size_t pause = 0;
    std::size_t backoff = 1;
    // The end-of-file test comes before each read: a last line without a
    // line end has already met the end, and another read would wait on a
    // terminal or start again after a Ctrl-Z.
    while (!file.bytes.end_of_file) {
        // Most records need no exact reading: the fast scanner passes over
        // them where they stand and shows the hits among them. It stops
        // before a record it cannot settle, or at the end of the bytes at
        // hand; the exact reader takes that record. Where such records
        // follow each other the scanner would stop at once every time, so
        // it rests for a while after each such stop.
        if (pause == 0) {
            const unsigned char* before = file.bytes.next;
            const int stop = scan(file, is_wanted, show_hit, wanted);
            if (stop == SCAN_ENDED)
                break;
            if (stop == SCAN_EXACT && file.bytes.next == before) {
                pause = backoff;
                backoff = backoff < MOST_PAUSE ? 2 * backoff : MOST_PAUSE;
            } else {
                backoff = 1;
            }
        } else {
            --pause;
        }
        // The name decides whether the rest of the record is stored or only
        // read and checked; either way the record is read whole before a
        // hit is shown.
        int result = read_card_name(file, *card);
        const bool hit = result == READ_OK && name_matches(*wanted, card->name);
        if (result == READ_OK)
            result = hit ? read_card_rest_reusing(file, *card) : skip_card_rest(file);
        if (result == READ_ERROR)
            return -1;
        if (result == READ_END)
            break;
        if (hit && !goes_on(show_card(*card)))
            break;
    }
    return 0;
}

}  // namespace qfind
