// The fast scanner's record walk, the same for every variant: each variant's
// source file gives it the masks of a block and the two bit operations, and
// builds it with the processor features that they need.
//
// A block of 64 bytes gives one bit per byte for LF, CR, "-", "#" and the
// bytes that stop a scan (zero, Ctrl-Z). From them, with the bits of the
// block before carried in, come the LFs that end a comment line (a "#" that
// begins a line, carried to the LF after it by an addition), those that end
// an empty line, those that end a line "--", and the bytes that keep a line
// from being plain (a zero, a Ctrl-Z, the byte after a lone CR, a line too
// long). The lines that are no comment lines are packed one bit per line,
// in order, so that a record's shape is settled from the bits of its lines
// alone: the text block ends at the first empty line among the five text
// slots (or after them), and the line after the next three must be "--".
// No line is looked at on its own but the name, and the lines of a wanted
// record.
#pragma once

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdint>

#include "scanner.h"

namespace qfind::scan_detail {

// One bit for each byte of a block, bit i for byte i, each found with a
// look at the four bytes before it.
struct block_bits {
    std::uint64_t lf;
    std::uint64_t comment;    // a "#" that begins a line
    std::uint64_t empty;      // an LF that ends an empty line (a CR before it dropped)
    std::uint64_t separator;  // an LF that ends a line "--"
    std::uint64_t bad;        // zero, Ctrl-Z, or the byte after a CR that is no LF
};

// The bytes that a block's bits depend on before the block.
inline constexpr std::size_t LOOK_BACK = 4;

// The most bytes before the LF of a line that the scanner settles, its CR
// counted: a line one byte longer may still come whole, but it is rare
// enough to be left to the exact reader.
inline constexpr std::size_t PLAIN_LINE = LONGEST_WHOLE_LINE;

// The view of a settled record whose name line begins at `start` and which
// has `text` text lines; comment lines may stand between its lines
// (record_scan.cc).
card_view view_of_record(const unsigned char* start, std::size_t text);

// The lines not yet settled, one bit each: a record's lines and those of the
// block that ends it fit, but for blocks of little but line ends.
using line_bits = std::uint64_t;
inline constexpr std::size_t MOST_PENDING = 64;

// The lines, from the line numbered `first` on, that a bad byte at each
// set bit of `bad` falls in, as bits; `lf` is the block's LF bits.
inline line_bits bad_lines(std::uint64_t bad, std::uint64_t lf, std::size_t first)
{
    line_bits lines = 0;
    for (; bad != 0; bad &= bad - 1) {
        const std::uint64_t below = (bad & (0 - bad)) - 1;
        lines |= line_bits{1} << (first + static_cast<std::size_t>(std::popcount(lf & below)));
    }
    return lines;
}

// Masks: the block_bits of the 64 bytes at a pointer (reads the LOOK_BACK
// bytes before them, and may read 63 bytes past the bytes at hand). Pack:
// the bits of a mask at the places of the set bits of another, packed low
// (pext). Select: the place of the set bit of a mask numbered k from 0
// (pdep and tzcnt).
template <block_bits (*Masks)(const unsigned char*), std::uint64_t (*Pack)(std::uint64_t, std::uint64_t),
          unsigned (*Select)(std::uint64_t, unsigned)>
struct record_walk {
    const unsigned char* begin;
    std::size_t size;
    name_test wanted;
    record_taker take;
    void* context;
    std::size_t record = 0;      // where the first record not yet settled begins
    std::size_t run = 0;         // bytes since the last LF, before the block
    std::size_t after_lf = 0;    // just after the last LF of the blocks before
    std::size_t lf_count = 0;    // the LFs of all the blocks taken
    std::uint64_t comment = 0;   // 1: a comment line runs on into the block
    // The lines not yet settled, one bit each, the first record's name first.
    line_bits empty = 0;
    line_bits separator = 0;
    line_bits bad = 0;
    std::size_t pending = 0;
    bool name_known = false;
    std::size_t name_start = 0;  // where the first record's name line begins
    std::size_t name_end = 0;    // its LF

    // Takes the block at `at`, with its bits `m`: SCAN_MORE to go on.
    [[gnu::always_inline]] int block(block_bits m, std::size_t at)
    {
        if (size - at < SCAN_BLOCK) {
            const std::uint64_t here = (std::uint64_t{1} << (size - at)) - 1;
            m.lf &= here;
            m.comment &= here;
            m.empty &= here;
            m.separator &= here;
            m.bad &= here;
        }
        const std::uint64_t lf = m.lf;
        // Whether a block holds an LF follows no pattern: no branch on it.
        const bool has_lf = lf != 0;
        const bool long_line = has_lf & (run + static_cast<std::size_t>(std::countr_zero(lf)) > PLAIN_LINE);
        // A comment line's "#" added to the bytes that are no LF carries on
        // up to its LF, the carry out of the block into the next.
        const std::uint64_t part = ~lf + m.comment;
        const std::uint64_t sum = part + comment;
        comment = (part < m.comment) | (sum < part);
        const std::uint64_t lines = lf & ~(sum & lf);
        const auto count = static_cast<std::size_t>(std::popcount(lines));
        // A bad byte in a comment line counts for the line after it; a
        // block of little but line ends leaves its record to the exact reader.
        if ((m.bad != 0) | long_line | (pending + count >= MOST_PENDING)) [[unlikely]] {
            if (pending + count >= MOST_PENDING)
                return SCAN_EXACT;
            bad |= bad_lines(m.bad, lines, pending);
            if (long_line)
                bad |= line_bits{1} << pending;
        }
        empty |= Pack(m.empty, lines) << pending;
        separator |= Pack(m.separator, lines) << pending;
        // The number, among the lines not settled, of this block's first line.
        auto first = static_cast<long>(pending);
        pending += count;
        lf_count += static_cast<std::size_t>(std::popcount(lf));
        const auto after_last = static_cast<std::size_t>(std::countl_zero(lf));
        run = (run & (std::size_t{0} - !has_lf)) + after_last;

        // The records whose separator line ends in this block.
        for (;;) {
            if (!name_known) {
                if (pending == 0)
                    break;
                const unsigned bit = Select(lines, static_cast<unsigned>(-first));
                const std::uint64_t lf_before = lf & ((std::uint64_t{1} << bit) - 1);
                name_start = lf_before != 0 ? at + SCAN_BLOCK - static_cast<std::size_t>(std::countl_zero(lf_before))
                                            : after_lf;
                name_end = at + bit;
                name_known = true;
            }
            const auto text = static_cast<std::size_t>(
                std::countr_zero((static_cast<unsigned>(empty >> PLACE_TEXT) & 0x1Fu) | 0x20u));
            const std::size_t last = PLACE_TEXT + text + (text < TEXT_LINES ? 1 : 0) + 3;
            if (pending <= last)
                break;
            if (((separator >> last) & 1) == 0 || (bad & ((line_bits{2} << last) - 1)) != 0)
                return SCAN_EXACT;
            const std::size_t end = at + Select(lines, static_cast<unsigned>(static_cast<long>(last) - first));
            const std::size_t name_length =
                name_end - name_start - (name_end != name_start && begin[name_end - 1] == CR);
            const bool hit = wanted(context, begin + name_start, name_length);
            record = end + 1;
            if (hit && !take(context, view_of_record(begin + name_start, text)))
                return SCAN_ENDED;
            empty >>= last + 1;
            separator >>= last + 1;
            bad >>= last + 1;
            pending -= last + 1;
            first -= static_cast<long>(last + 1);
            name_known = false;
        }
        const std::size_t keep = std::size_t{0} - !has_lf;
        after_lf = (after_lf & keep) | ((at + SCAN_BLOCK - after_last) & ~keep);
        return SCAN_MORE;
    }
};

template <block_bits (*Masks)(const unsigned char*), std::uint64_t (*Pack)(std::uint64_t, std::uint64_t),
          unsigned (*Select)(std::uint64_t, unsigned)>
int scan_records(text_stream& stream, name_test wanted, record_taker take, void* context)
{
    const unsigned char* const begin = stream.bytes.next;
    const std::size_t size = static_cast<std::size_t>(stream.bytes.limit - begin);
    if (size == 0)
        return SCAN_MORE;
    record_walk<Masks, Pack, Select> walk{begin, size, wanted, take, context};
    // The bytes before the first block are none of the scanner's: it
    // begins a line, as if after an LF.
    unsigned char first[LOOK_BACK + SCAN_BLOCK] = {0, 0, 0, LF};
    std::memcpy(first + LOOK_BACK, begin, size < SCAN_BLOCK ? size : SCAN_BLOCK);
    int stop = walk.block(Masks(first + LOOK_BACK), 0);
    std::size_t at = SCAN_BLOCK;
    for (; stop == SCAN_MORE && at < size; at += SCAN_BLOCK)
        stop = walk.block(Masks(begin + at), at);
    // The bytes the blocks taken cover.
    const std::size_t scanned = at < size ? at : size;
    stream.bytes.next = begin + walk.record;
    if (walk.record != 0) {
        // Every LF up to the last record passed counts, comment lines' too.
        const auto after = static_cast<std::size_t>(std::count(begin + walk.record, begin + scanned, LF));
        stream.lines_taken += walk.lf_count - after;
        stream.line_number = stream.lines_taken;
        stream.column = 0;
    }
    return stop;
}

}  // namespace qfind::scan_detail
