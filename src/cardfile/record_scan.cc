// The fast scanner: whole records walked in the stream's buffer from the
// scanner's masks, with no call and few branches per line. It settles only
// records whose every line the exact reader would deliver unchanged, so the
// two agree by construction; anything else is left to the exact reader,
// which hands back at the next record.
#include <cstdint>

#include "cardfile.h"
#include "record_shape.h"

namespace qfind {
namespace {

constexpr unsigned char CR = 0x0D;

// The most bytes of a line that is one piece.
constexpr std::size_t PLAIN_LINE = LINE_SIZE - 2;

constexpr std::size_t FIRST_BATCH = 2 * SCAN_BLOCK;

}  // namespace

void skip_plain_records(text_stream& stream, name_test wanted, void* context)
{
    const auto line_ends = scanner().line_ends;
    const unsigned char* const end = stream.limit;
    const unsigned char* done = stream.next;  // just after the last record skipped
    std::size_t done_lines = 0;               // LFs up to `done`
    std::size_t lines = 0;                    // LFs up to `line`
    const unsigned char* line = done;         // the start of the next line
    int place = PLACE_NAME;
    std::uint32_t ends[LINE_ENDS_SIZE + 8];

    // The first batch is short: where hits are many, the scanner stops at
    // the first name, and a long batch would be looked at for nothing.
    std::size_t batch_size = FIRST_BATCH;
    for (const unsigned char* batch = done; batch < end; batch += batch_size, batch_size = LINE_ENDS_SIZE) {
        // The LFs of the batch, up to the first barrier or the end of the
        // bytes: a line past either is not whole and plain.
        const auto left = static_cast<std::size_t>(end - batch);
        const bool last = left <= batch_size;
        const line_ends_found found = line_ends(batch, last ? left : batch_size, ends);
        for (std::size_t i = 0; i < found.count; ++i) {
            const unsigned char* lf_at = batch + ends[i];
            auto length = static_cast<std::size_t>(lf_at - line);
            if (length != 0 && lf_at[-1] == CR)
                --length;
            if (length > PLAIN_LINE)
                goto stop;
            const unsigned char* start = line;
            line = lf_at + 1;
            ++lines;
            // A comment line; an empty line begins with its CR or LF.
            if (*start == '#')
                continue;
            if (place == PLACE_NAME && wanted(context, start, length))
                goto stop;
            place = place_after(place, reinterpret_cast<const char*>(start), length);
            if (place == PLACE_MALFORMED)
                goto stop;
            if (place == PLACE_DONE) {
                done = line;
                done_lines = lines;
                place = PLACE_NAME;
            }
        }
        if (last || found.barrier)
            break;
    }
stop:
    stream.next = done;
    stream.lines_taken += done_lines;
}

}  // namespace qfind
