// Card records of a card list file.
//
// A record is, line by line: name, type, up to five text lines (an empty line
// ends a shorter block), the after-text line, illustrator, rarity and the
// separator "--". Comment lines may stand anywhere and are skipped by the
// line reader.
#include <cstring>

#if defined(__SSE2__) && !defined(QFIND_NO_VECTOR)
#include <emmintrin.h>
#endif

#include "cardfile.h"

namespace qfind {
namespace {

// The record's fields in file order, and their widths: a field keeps the
// first width - 1 bytes of its line.
struct field_place {
    std::size_t offset;
    std::size_t width;
};

// The fields are indexed by the places of their lines in a record.
constexpr std::size_t FIELD_COUNT = 10;
constexpr auto AFTER_TEXT = static_cast<std::size_t>(PLACE_AFTER_TEXT);
static_assert(PLACE_TEXT + TEXT_LINES == AFTER_TEXT && PLACE_RARITY + 1 == FIELD_COUNT);

constexpr field_place FIELDS[FIELD_COUNT] = {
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

char* field_at(card_record& card, std::size_t index)
{
    return reinterpret_cast<char*>(&card) + FIELDS[index].offset;
}

// Clearing a whole record for every record would cost as much as reading it.
// Every byte after a field's string is zero, so only the bytes the last read
// wrote and the old string need clearing: the bytes from `from` up to
// `written`, and on from there up to the first zero byte, which is where the
// old string ended. Every field is a whole number of 16-byte blocks, so the
// blocks looked at never leave the field.
[[gnu::noinline]] void clear_blocks(char* field, std::size_t from, std::size_t written, std::size_t width)
{
    const std::size_t dirty = written > from ? written : from;
#if defined(__SSE2__) && !defined(QFIND_NO_VECTOR)
    const __m128i zero = _mm_setzero_si128();
    const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (std::size_t at = from & ~std::size_t{15}; at < width; at += 16) {
        auto* place = reinterpret_cast<__m128i*>(field + at);
        const __m128i block = _mm_loadu_si128(place);
        // Bytes of the block before `from` belong to the new string.
        const int keep = at < from ? static_cast<int>(from - at) : 0;
        _mm_storeu_si128(place, _mm_and_si128(block, _mm_cmplt_epi8(index, _mm_set1_epi8(static_cast<char>(keep)))));
        // A zero byte at or after `dirty` is the old end; all after it is zero.
        if (at + 16 > dirty) {
            const unsigned zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, zero)));
            if ((zeros >> (at < dirty ? dirty - at : 0)) != 0)
                return;
        }
    }
#else
    std::size_t at = from;
    for (; at < dirty && at < width; ++at)
        field[at] = 0;
    for (; at < width && field[at] != 0; ++at)
        field[at] = 0;
#endif
}

inline void clear_field(char* field, std::size_t from, std::size_t written, std::size_t width)
{
#if defined(__SSE2__) && !defined(QFIND_NO_VECTOR)
    // The usual case: a line read straight into the field has written at
    // most 65 bytes from its end on, and the old string ended before 80.
    if (written <= from + 80 && from + 80 < width) {
        const __m128i zero = _mm_setzero_si128();
        auto* place = reinterpret_cast<__m128i*>(field + from);
        for (int i = 0; i < 5; ++i)
            _mm_storeu_si128(place + i, zero);
        if (field[from + 80] == 0)
            return;
        // The old string goes on; all before it is clear now.
        from = written = from + 80;
    }
#endif
    clear_blocks(field, from, written, width);
}

// The record keeps what was read before field `index`; that field and the
// ones after it are cleared, the first also where the failed read wrote.
int stop_at(card_record& card, std::size_t index, std::size_t written, int result)
{
    for (; index < FIELD_COUNT; ++index, written = 0)
        clear_field(field_at(card, index), 0, written, FIELDS[index].width);
    return result;
}

// Reads a line straight into a field as wide as a line buffer.
int read_wide(text_stream& stream, card_record& card, std::size_t index, std::size_t& length)
{
    char* field = field_at(card, index);
    std::size_t written = 0;
    const int result = read_line(stream, field, length, written);
    if (result != READ_OK)
        return stop_at(card, index, written, result);
    clear_field(field, length, written, LINE_SIZE);
    return READ_OK;
}

// Reads a line aside and keeps its first `width - 1` bytes in a narrower
// field, the rest of which is cleared; the whole field is written, in a
// fixed number of blocks.
template <std::size_t width>
int read_narrow(text_stream& stream, card_record& card, std::size_t index, char* line, std::size_t& length)
{
    const int result = read_line(stream, line, length);
    if (result != READ_OK)
        return stop_at(card, index, 0, result);
    char* field = field_at(card, index);
    const std::size_t keep = length < width - 1 ? length : width - 1;
#if defined(__SSE2__) && !defined(QFIND_NO_VECTOR)
    const __m128i at_index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (std::size_t at = 0; at < width; at += 16) {
        const std::size_t part = keep > at ? keep - at : 0;
        const __m128i kept = _mm_cmplt_epi8(at_index, _mm_set1_epi8(static_cast<char>(part < 16 ? part : 16)));
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(field + at), _mm_and_si128(bytes, kept));
    }
#else
    std::memcpy(field, line, keep);
    std::memset(field + keep, 0, width - keep);
#endif
    return READ_OK;
}

}  // namespace

int next_place(int place, const char* line, std::size_t length)
{
    if (place >= PLACE_TEXT && place < PLACE_AFTER_TEXT)
        return length == 0 ? PLACE_AFTER_TEXT : place + 1;
    if (place == PLACE_SEPARATOR)
        return length == 2 && line[0] == '-' && line[1] == '-' ? PLACE_DONE : PLACE_MALFORMED;
    return place + 1;
}

int read_card_name(text_stream& stream, card_record& card)
{
    std::size_t length = 0;
    return read_wide(stream, card, PLACE_NAME, length);
}

int read_card_rest(text_stream& stream, card_record& card)
{
    // The places are the field indexes; the walk decides which line goes
    // where, so that the checker, which takes the same walk, reads every
    // list as this reader does.
    char line[LINE_SIZE];
    std::size_t length = 0;
    int place = next_place(PLACE_NAME, card.name, 0);
    while (place != PLACE_DONE) {
        const auto index = static_cast<std::size_t>(place);
        int result = READ_OK;
        const char* read = line;
        if (place <= PLACE_AFTER_TEXT) {
            result = read_wide(stream, card, index, length);
            read = field_at(card, index);
        } else if (place == PLACE_ILLUSTRATOR) {
            result = read_narrow<ILLUSTRATOR_SIZE>(stream, card, index, line, length);
        } else if (place == PLACE_RARITY) {
            result = read_narrow<RARITY_SIZE>(stream, card, index, line, length);
        } else {
            result = read_line(stream, line, length);
        }
        if (result != READ_OK)
            return result;
        const int next = next_place(place, read, length);
        if (next == PLACE_MALFORMED)
            return READ_ERROR;
        if (next == PLACE_AFTER_TEXT && place < PLACE_AFTER_TEXT - 1) {
            // The empty line that ended a short text block went into its
            // slot and left it empty. The slots in use come first, so the
            // first one that is empty already ends the clearing of the
            // unused ones an earlier record left.
            for (auto slot = index + 1; slot < AFTER_TEXT && *field_at(card, slot) != 0; ++slot)
                clear_field(field_at(card, slot), 0, 0, TEXT_SIZE);
        }
        place = next;
    }
    return READ_OK;
}

int skip_card_rest(text_stream& stream)
{
    // The same walk as read_card_rest, storing only the separator line, the
    // one line whose bytes decide where the walk goes.
    char line[LINE_SIZE];
    std::size_t length = 0;
    int place = next_place(PLACE_NAME, line, 0);
    while (place != PLACE_DONE) {
        const int result = place == PLACE_SEPARATOR ? read_line(stream, line, length) : skip_line(stream, length);
        if (result != READ_OK)
            return result;
        place = next_place(place, line, length);
        if (place == PLACE_MALFORMED)
            return READ_ERROR;
    }
    return READ_OK;
}

int read_card(text_stream& stream, card_record& card)
{
    const int result = read_card_name(stream, card);
    return result == READ_OK ? read_card_rest(stream, card) : result;
}

}  // namespace qfind
