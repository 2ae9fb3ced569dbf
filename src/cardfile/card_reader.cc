// Card records of a card list file.
//
// A record is, line by line: name, type, up to five text lines (an empty line
// ends a shorter block), the after-text line, illustrator, rarity and the
// separator "--". Comment lines may stand anywhere and are skipped by the
// line reader. next_place (record_shape.h) is the one description of that
// shape: reading a record, skipping one, the fast scanner and the list
// checker all walk it.
#include <cstdint>
#include <cstring>

#include "cardfile.h"
#include "record_shape.h"

namespace qfind {
namespace {

// The bytes of an earlier, longer string that a reused field still holds
// after the `length` bytes and the zero just put there. A field holds a
// string and zeros after it, so the byte after the new zero tells.
void clear_rest(char* field, std::size_t length, std::size_t width)
{
    if (length + 1 < width && field[length + 1] != 0)
        std::memset(field + length + 1, 0, strnlen(field + length + 1, width - length - 1));
}

// Clears the fields of the places in [from, to) that an earlier record
// left a string in.
void clear_places(card_record& card, int from, int to)
{
    for (int place = from; place < to; ++place) {
        char* field = field_at(card, place);
        if (field[0] != 0)
            std::memset(field, 0, FIELDS[place].width);
    }
}

// Walks the record from `place` to its end. With a record, each line is
// kept in its field; each field must hold zeros, or, when `reuse`, a string
// and zeros after it, which is cleared where the new record does not
// overwrite it. Without a record only the separator is looked at.
int walk_record(text_stream& stream, card_record* card, int place, bool reuse)
{
    char line[LINE_SIZE];
    while (place != PLACE_DONE) {
        std::size_t length = 0;
        const bool keep = card != nullptr && place < PLACE_SEPARATOR;
        // A field as wide as a line buffer takes the line straight in.
        const std::size_t width = keep ? FIELDS[place].width : 0;
        const bool straight = width == LINE_SIZE;
        char* field = keep ? field_at(*card, place) : nullptr;
        char* into = straight ? field : line;
        int result = 0;
        if (card != nullptr || place == PLACE_SEPARATOR)
            result = read_line(stream, into, length);
        else
            result = skip_line(stream, length);
        if (result != READ_OK) {
            // The part of a line read before the end or the failure is no field.
            if (straight)
                std::memset(into, 0, LINE_SIZE);
            if (reuse)
                clear_places(*card, straight ? place + 1 : place, PLACE_SEPARATOR);
            return result;
        }
        std::size_t stored = length;
        if (keep && !straight) {
            stored = length < width - 1 ? length : width - 1;
            std::memcpy(field, line, stored);
            field[stored] = 0;
        }
        if (reuse && keep)
            clear_rest(field, stored, width);
        const int next = place_after(place, into, length);
        // An empty line ends the text block before its fifth slot.
        if (reuse && next == PLACE_AFTER_TEXT && place + 1 < PLACE_AFTER_TEXT)
            clear_places(*card, place + 1, PLACE_AFTER_TEXT);
        place = next;
        if (place == PLACE_MALFORMED)
            return READ_ERROR;
    }
    return READ_OK;
}

}  // namespace

int next_place(int place, const char* line, std::size_t length)
{
    return place_after(place, line, length);
}

int read_card_name(text_stream& stream, card_record& card)
{
    std::size_t length = 0;
    return read_line(stream, card.name, length);
}

int read_card_rest(text_stream& stream, card_record& card)
{
    // The name is a string followed by whatever an earlier name left; all
    // after it is cleared, as read_card clears it.
    const std::size_t name_length = strnlen(card.name, NAME_SIZE - 1);
    std::memset(card.name + name_length, 0, NAME_SIZE - name_length);
    std::memset(card.type, 0, sizeof card - offsetof(card_record, type));
    return walk_record(stream, &card, PLACE_TYPE, false);
}

int read_card_rest_reusing(text_stream& stream, card_record& card)
{
    // The name is cleared after its string as read_card_rest clears it: the
    // names read since the last record may have left bytes anywhere there.
    const std::size_t name_length = strnlen(card.name, NAME_SIZE - 1);
    std::memset(card.name + name_length, 0, NAME_SIZE - name_length);
    // Every other field holds a string and zeros after it, and is cleared
    // as the walk puts its new line there, or passes it by.
    return walk_record(stream, &card, PLACE_TYPE, true);
}

int skip_card_rest(text_stream& stream)
{
    return walk_record(stream, nullptr, PLACE_TYPE, false);
}

int read_card(text_stream& stream, card_record& card)
{
    std::memset(&card, 0, sizeof card);
    return walk_record(stream, &card, PLACE_NAME, false);
}

}  // namespace qfind
