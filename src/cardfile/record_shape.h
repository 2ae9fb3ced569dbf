// The shape of a record and where its lines are kept, for the card
// reader's files only: next_place's rule, inline, so that the walk through
// a record costs no call per line, and the fields of a card_record by
// place: where the exact reader stores each line, and how much of it the
// fast scanner's views keep.
#pragma once

#include <cstddef>

#include "cardfile.h"

namespace qfind {

inline int place_after(int place, const char* line, std::size_t length)
{
    if (place >= PLACE_TEXT && place < PLACE_AFTER_TEXT)
        return length == 0 ? PLACE_AFTER_TEXT : place + 1;
    if (place == PLACE_SEPARATOR)
        return length == 2 && line[0] == '-' && line[1] == '-' ? PLACE_DONE : PLACE_MALFORMED;
    if (place < PLACE_NAME || place > PLACE_SEPARATOR)
        return place;
    return place + 1;
}

// Where each place's line is kept in a record, and how wide the field is: a
// field keeps the first width - 1 bytes of its line.
struct field_place {
    std::size_t offset;
    std::size_t width;
};

inline constexpr field_place FIELDS[PLACE_SEPARATOR] = {
    {offsetof(card_record, name), NAME_SIZE},
    {offsetof(card_record, type), TYPE_SIZE},
    {offsetof(card_record, text) + 0 * TEXT_SIZE, TEXT_SIZE},
    {offsetof(card_record, text) + 1 * TEXT_SIZE, TEXT_SIZE},
    {offsetof(card_record, text) + 2 * TEXT_SIZE, TEXT_SIZE},
    {offsetof(card_record, text) + 3 * TEXT_SIZE, TEXT_SIZE},
    {offsetof(card_record, text) + 4 * TEXT_SIZE, TEXT_SIZE},
    {offsetof(card_record, after_text), AFTER_TEXT_SIZE},
    {offsetof(card_record, illustrator), ILLUSTRATOR_SIZE},
    {offsetof(card_record, rarity), RARITY_SIZE},
};
static_assert(PLACE_TEXT + TEXT_LINES == PLACE_AFTER_TEXT, "five text slots before the after-text line");

inline char* field_at(card_record& card, int place)
{
    return reinterpret_cast<char*>(&card) + FIELDS[place].offset;
}

}  // namespace qfind
