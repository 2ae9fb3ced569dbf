// Card records of a card list file.
//
// A record is, line by line: name, type, up to five text lines (an empty line
// ends a shorter block), the after-text line, illustrator, rarity and the
// separator "--". Comment lines may stand anywhere and are skipped by the
// line reader.
#include <cstring>

#include "cardfile.h"

namespace qfind {
namespace {

// The record's fields in file order, with how many bytes of a line each keeps.
struct field_place {
    std::size_t offset;
    std::size_t keep;
};

constexpr std::size_t FIELD_COUNT = 10;
constexpr std::size_t FIRST_TEXT = 2;
constexpr std::size_t AFTER_TEXT = FIRST_TEXT + TEXT_LINES;

constexpr field_place FIELDS[FIELD_COUNT] = {
    {offsetof(card_record, name), NAME_SIZE - 1},
    {offsetof(card_record, type), TYPE_SIZE - 1},
    {offsetof(card_record, text) + 0 * TEXT_SIZE, TEXT_SIZE - 1},
    {offsetof(card_record, text) + 1 * TEXT_SIZE, TEXT_SIZE - 1},
    {offsetof(card_record, text) + 2 * TEXT_SIZE, TEXT_SIZE - 1},
    {offsetof(card_record, text) + 3 * TEXT_SIZE, TEXT_SIZE - 1},
    {offsetof(card_record, text) + 4 * TEXT_SIZE, TEXT_SIZE - 1},
    {offsetof(card_record, after_text), AFTER_TEXT_SIZE - 1},
    {offsetof(card_record, illustrator), ILLUSTRATOR_SIZE - 1},
    {offsetof(card_record, rarity), RARITY_SIZE - 1},
};

char* field_at(card_record& card, std::size_t index)
{
    return reinterpret_cast<char*>(&card) + FIELDS[index].offset;
}

// Clearing a whole record for every record would cost as much as reading it.
// Every byte after a field's string is zero, so only the bytes up to the old
// string's end need clearing: the loops below stop at the first zero.
void clear_field(char* field)
{
    for (; *field != 0; ++field)
        *field = 0;
}

void put_field(char* field, const char* line, std::size_t length)
{
    std::memcpy(field, line, length);
    clear_field(field + length);
}

// The record keeps what was read up to `index`; the fields from there on are
// cleared.
int stop_at(card_record& card, std::size_t index, int result)
{
    for (; index < FIELD_COUNT; ++index)
        clear_field(field_at(card, index));
    return result;
}

}  // namespace

int read_card(text_stream& stream, card_record& card)
{
    char line[LINE_SIZE];
    std::size_t length = 0;
    std::size_t index = 0;
    for (; index < FIELD_COUNT; ++index) {
        const int result = read_line(stream, line, length);
        if (result != READ_OK)
            return stop_at(card, index, result);
        if (index >= FIRST_TEXT && index < AFTER_TEXT && length == 0) {
            // The empty line that ends a short text block belongs to no
            // field; the unused text slots are cleared and the next line is
            // the after-text line.
            for (std::size_t slot = index; slot < AFTER_TEXT; ++slot)
                clear_field(field_at(card, slot));
            index = AFTER_TEXT - 1;
            continue;
        }
        const std::size_t keep = FIELDS[index].keep;
        put_field(field_at(card, index), line, length < keep ? length : keep);
    }
    const int result = read_line(stream, line, length);
    if (result != READ_OK)
        return result;
    return length == 2 && line[0] == '-' && line[1] == '-' ? READ_OK : READ_ERROR;
}

}  // namespace qfind
