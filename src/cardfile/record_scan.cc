// The fast scanner: whole records passed over in the stream's buffer, a
// record at a time, from the line ends that the scanner module marks. No
// line is looked at on its own but the name, the text lines (is it empty?)
// and the separator, and the lines of a wanted record, which it hands on
// where they stand. It settles only records whose every line the exact
// reader would deliver unchanged, so the two agree by construction;
// anything else is left to the exact reader, which hands back at the next
// record.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/byte_source.h"
#include "platform/byte_scan.h"
#include "record_shape.h"

namespace qfind {
namespace {


// The most bytes of a line that is one piece, its CR counted: a line one
// byte shorter than a piece may still be plain, but it is rare enough to
// be left to the exact reader.
constexpr std::size_t PLAIN_LINE = LINE_SIZE - 2;

// The most lines of a record, comment lines not counted: name, type, five
// text lines, after-text line, illustrator, rarity, separator.
constexpr std::size_t MOST_LINES = 11;

// The first marking is short and each next one twice as long, up to
// MARK_SIZE: where the exact reader must take record after record, the
// scanner stops at once, and what was marked after it is marked for
// nothing.
constexpr std::size_t FIRST_MARK = 2 * SCAN_BLOCK;

// A view's fields lie in the stream's buffer, before its limit: the scan
// slack after it lets VIEW_SLACK bytes be read from any of them.
static_assert(VIEW_SLACK <= SCAN_SLACK, "the buffer's slack covers a view's reads");

// Whether the line that ends at the LF at `lf` is empty once a CR before
// its LF is dropped. A line here is never a comment and holds no CR but
// the one before its LF.
inline bool ends_empty_line(const unsigned char* lf)
{
    // The two bytes before the LF in one load, tested without a branch:
    // which lines are empty follows no pattern.
    constexpr bool little = std::endian::native == std::endian::little;
    std::uint16_t before = 0;
    std::memcpy(&before, lf - 2, sizeof before);
    const unsigned last = little ? before >> 8 : before & 0xFFu;
    constexpr unsigned lf_cr = little ? LF | CR << 8 : LF << 8 | CR;
    return (last == LF) | (before == lf_cr);
}

// Whether the line that ends at the LF at `lf` is exactly "--".
inline bool ends_separator(const unsigned char* lf)
{
    const unsigned char* dashes = lf[-1] == CR ? lf - 3 : lf - 2;
    return dashes[0] == '-' && dashes[1] == '-' && dashes[-1] == LF;
}

// Where the line that ends at the LF at `bytes + end` begins, when the
// line before it in the record ended at `before`: just after it, unless
// comment lines stand between the two.
inline std::size_t line_start(const unsigned char* bytes, std::size_t before, std::size_t end)
{
    std::size_t start = before;
    if (bytes[start] == '#') {
        start = end;
        while (bytes[start - 1] != LF)
            --start;
    }
    return start;
}

// The length of the line from `start` to its LF at `end`, a CR before the
// LF not counted.
inline std::size_t line_length(const unsigned char* bytes, std::size_t start, std::size_t end)
{
    return end - start - (end != start && bytes[end - 1] == CR ? 1 : 0);
}

// The fields of a plain record where they stand: `ends` holds the LFs of
// its lines, name first, `text` is the count of its text lines (five: no
// empty line ends them), `start` is where the name line begins.
card_view view_of_record(const unsigned char* bytes, const std::uint32_t* ends, std::size_t text, std::size_t start)
{
    card_view card{};
    card.text_lines = text;
    std::size_t line = 0;
    std::size_t before = start;
    auto next_line = [&](int place) {
        const std::size_t end = ends[line++];
        const std::size_t from = line_start(bytes, before, end);
        before = end + 1;
        const std::size_t length = line_length(bytes, from, end);
        const std::size_t most = FIELDS[place].width - 1;
        card.fields[place] = {reinterpret_cast<const char*>(bytes + from), length < most ? length : most};
    };
    next_line(PLACE_NAME);
    next_line(PLACE_TYPE);
    for (std::size_t k = 0; k < text; ++k)
        next_line(PLACE_TEXT + static_cast<int>(k));
    // The empty line that ends fewer than five text lines is no field.
    if (text < TEXT_LINES)
        before = ends[line++] + 1;
    // A slot not in use is empty, in the buffer as every field is.
    for (std::size_t k = text; k < TEXT_LINES; ++k)
        card.fields[PLACE_TEXT + k] = {reinterpret_cast<const char*>(bytes + start), 0};
    next_line(PLACE_AFTER_TEXT);
    next_line(PLACE_ILLUSTRATOR);
    next_line(PLACE_RARITY);
    return card;
}

// Counts the LF bytes in [from, to).
std::size_t line_feeds(const unsigned char* from, const unsigned char* to)
{
    return static_cast<std::size_t>(std::count(from, to, LF));
}

}  // namespace

bool scan_plain_records(text_stream& stream, name_test wanted, record_taker take, void* context)
{
    const auto mark_lines = scanner().mark_lines;
    const unsigned char* const bytes = stream.bytes.next;
    const auto size = static_cast<std::size_t>(stream.bytes.limit - bytes);
    line_marks marks;
    std::size_t marked = 0;  // bytes marked so far
    bool more = size != 0;   // bytes left to mark before the end or a barrier
    // The LF offsets of the lines marked and not yet passed over: `ends[first]`
    // ends the next record's first line.
    std::uint32_t ends[2 * MOST_LINES + MARK_SIZE + MARK_SPARE];
    std::size_t first = 0;
    std::size_t count = 0;
    std::size_t done = 0;    // the offset just after the last record passed
    std::size_t mark_size = FIRST_MARK;
    bool ended = false;

    for (;;) {
        if (count - first < MOST_LINES) {
            if (more) {
                // Keep the ends still needed, mark the next bytes after them.
                std::memmove(ends, ends + first, (count - first) * sizeof ends[0]);
                count -= first;
                first = 0;
                const std::size_t next_size = std::min(mark_size, size - marked);
                mark_size = std::min(2 * mark_size, MARK_SIZE);
                const lines_marked found = mark_lines(bytes + marked, next_size, marks, PLAIN_LINE,
                                                      static_cast<std::uint32_t>(marked), ends + count);
                count += found.count;
                marked += found.size;
                more = !found.barrier && marked < size;
                continue;
            }
            // Nothing more to mark: the last records have fewer lines after
            // them than a record may need. Stand-ins after the real ends
            // are read and never used: each leaves the record unsettled.
            if (count == first)
                break;
            const std::uint32_t stand_in = std::max<std::uint32_t>(ends[count - 1], 2);
            std::fill(ends + count, ends + first + MOST_LINES, stand_in);
        }
        // The text block ends at its first empty line or after five lines;
        // then come the after-text line, the illustrator, the rarity and
        // the separator.
        unsigned empty = 0;
        for (std::size_t k = 0; k < TEXT_LINES; ++k)
            empty |= unsigned{ends_empty_line(bytes + ends[first + PLACE_TEXT + k])} << k;
        const auto text = static_cast<std::size_t>(__builtin_ctz(empty | 1u << TEXT_LINES));
        const std::size_t separator = first + PLACE_TEXT + text + (text < TEXT_LINES ? 1 : 0) + 3;
        if (separator >= count || !ends_separator(bytes + ends[separator]))
            break;
        const std::size_t name_end = ends[first];
        const std::size_t name_start = line_start(bytes, done, name_end);
        const bool hit = wanted(context, bytes + name_start, line_length(bytes, name_start, name_end));
        const std::size_t record = first;
        first = separator + 1;
        done = ends[separator] + 1;
        if (hit && !take(context, view_of_record(bytes, ends + record, text, name_start))) {
            ended = true;
            break;
        }
    }
    stream.bytes.next = bytes + done;
    if (done != 0) {
        stream.lines_taken += marks.line_feeds - line_feeds(bytes + done, bytes + marked);
        stream.line_number = stream.lines_taken;
    }
    return ended;
}

}  // namespace qfind
