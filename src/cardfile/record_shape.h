// The shape of a record, for the card reader's files only: next_place's
// rule, inline, so that the walk through a record costs no call per line.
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

}  // namespace qfind
