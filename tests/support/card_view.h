// A card_view as the card_record that read_card would have filled, so that
// the tests compare what the fast scanner hands on with what the exact
// reader reads, byte for byte.
#pragma once

#include <cstring>

#include "cardfile.h"

namespace qfind::test_support {

// Fills `card` (cleared whole first) from `view`; false when the view breaks
// its own rules: a field longer than a card_record keeps, a zero byte in
// one, more than five text lines.
inline bool record_of(const card_view& view, card_record& card)
{
    std::memset(&card, 0, sizeof card);
    if (view.text_lines > TEXT_LINES)
        return false;
    char* const fields[PLACE_SEPARATOR] = {card.name,    card.type,    card.text[0],      card.text[1],
                                           card.text[2], card.text[3], card.text[4],      card.after_text,
                                           card.illustrator, card.rarity};
    const std::size_t widths[PLACE_SEPARATOR] = {NAME_SIZE, TYPE_SIZE, TEXT_SIZE,       TEXT_SIZE,       TEXT_SIZE,
                                                 TEXT_SIZE, TEXT_SIZE, AFTER_TEXT_SIZE, ILLUSTRATOR_SIZE, RARITY_SIZE};
    for (int place = PLACE_NAME; place < PLACE_SEPARATOR; ++place) {
        const bool text = place >= PLACE_TEXT && place < PLACE_AFTER_TEXT;
        if (text && static_cast<std::size_t>(place - PLACE_TEXT) >= view.text_lines)
            continue;
        const field_view& field = view.fields[place];
        if (field.length >= widths[place] || std::memchr(field.bytes, 0, field.length) != nullptr)
            return false;
        std::memcpy(fields[place], field.bytes, field.length);
    }
    return true;
}

}  // namespace qfind::test_support
