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

// Where each place's line is kept in a record, and how wide the field is: a
// field keeps the first width - 1 bytes of its line.
struct field_place {
    std::size_t offset;
    std::size_t width;
};

constexpr field_place FIELDS[PLACE_SEPARATOR] = {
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

char* field_at(card_record& card, int place)
{
    return reinterpret_cast<char*>(&card) + FIELDS[place].offset;
}

// Walks the record from `place` to its end. With a record, each line is
// kept in its field, which must hold zeros; without one, only the separator
// is looked at.
int walk_record(text_stream& stream, card_record* card, int place)
{
    char line[LINE_SIZE];
    while (place != PLACE_DONE) {
        std::size_t length = 0;
        const bool keep = card != nullptr && place < PLACE_SEPARATOR;
        // A field as wide as a line buffer takes the line straight in.
        const bool straight = keep && FIELDS[place].width == LINE_SIZE;
        char* into = straight ? field_at(*card, place) : line;
        int result = 0;
        if (card != nullptr || place == PLACE_SEPARATOR)
            result = read_line(stream, into, length);
        else
            result = skip_line(stream, length);
        if (result != READ_OK) {
            // The part of a line read before the end or the failure is no field.
            if (straight)
                std::memset(into, 0, LINE_SIZE);
            return result;
        }
        if (keep && !straight) {
            const std::size_t width = FIELDS[place].width;
            std::memcpy(field_at(*card, place), line, length < width - 1 ? length : width - 1);
        }
        place = place_after(place, into, length);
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
    return walk_record(stream, &card, PLACE_TYPE);
}

int read_card_rest_reusing(text_stream& stream, card_record& card)
{
    // The name is cleared after its string as read_card_rest clears it: the
    // names read since the last record may have left bytes anywhere there.
    const std::size_t name_length = strnlen(card.name, NAME_SIZE - 1);
    std::memset(card.name + name_length, 0, NAME_SIZE - name_length);
    // Every other field holds a string and zeros after it, so its first
    // piece of zeros ends what the last record wrote there.
    constexpr std::size_t PIECE = 16;
    static_assert(TYPE_SIZE % PIECE == 0 && TEXT_SIZE % PIECE == 0 && AFTER_TEXT_SIZE % PIECE == 0 &&
                      ILLUSTRATOR_SIZE % PIECE == 0 && RARITY_SIZE % PIECE == 0,
                  "every field is cleared in whole pieces");
    for (int place = PLACE_TYPE; place < PLACE_SEPARATOR; ++place) {
        char* field = field_at(card, place);
        for (std::size_t at = 0; at < FIELDS[place].width; at += PIECE) {
            std::uint64_t half[2];
            std::memcpy(half, field + at, PIECE);
            if ((half[0] | half[1]) == 0)
                break;
            std::memset(field + at, 0, PIECE);
        }
    }
    return walk_record(stream, &card, PLACE_TYPE);
}

int skip_card_rest(text_stream& stream)
{
    return walk_record(stream, nullptr, PLACE_TYPE);
}

int read_card(text_stream& stream, card_record& card)
{
    std::memset(&card, 0, sizeof card);
    return walk_record(stream, &card, PLACE_NAME);
}

}  // namespace qfind
