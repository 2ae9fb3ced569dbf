// One search over one card list.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "search.h"

namespace qfind {
namespace {

bool is_hit(const char* name, const char* key, std::size_t key_length, int method)
{
    switch (method) {
    case MATCH_EXACT:
        return compare_nocase(name, key) == 0;
    case MATCH_PREFIX:
        return compare_nocase_n(name, key, key_length) == 0;
    case MATCH_PART:
        return match_part(name, key) != 0;
    default:
        return false;
    }
}

}  // namespace

int search_cards(text_stream& file, const char* key, int method)
{
    const std::size_t key_length = std::strlen(key);
    // One record for the whole search, released on every way out.
    const std::unique_ptr<card_record, decltype(&std::free)> card(
        static_cast<card_record*>(std::calloc(1, sizeof(card_record))), &std::free);
    if (!card)
        return -1;
    // The end-of-file test comes before each read: a last line without a
    // line end has already met the end, and another read would wait on a
    // terminal or start again after a Ctrl-Z.
    while (!file.end_of_file) {
        // The name decides whether the rest of the record is stored or only
        // read and checked; either way the record is read whole before a
        // hit is shown.
        int result = read_card_name(file, *card);
        const bool hit = result == READ_OK && is_hit(card->name, key, key_length, method);
        if (result == READ_OK)
            result = hit ? read_card_rest(file, *card) : skip_card_rest(file);
        if (result == READ_ERROR)
            return -1;
        if (result == READ_END)
            break;
        if (hit && show_card(*card) == 1)
            break;
    }
    return 0;
}

}  // namespace qfind
