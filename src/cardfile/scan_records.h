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

// What follows is built into each variant's file with that variant's
// processor features: it has internal linkage, so that no copy of it built
// for one variant can stand in for another's.
namespace {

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

}  // namespace

// A record settled and not yet handed on: where its name line begins, the
// name's length, where its separator's LF stands, its text lines, and the
// LFs from the scan's start to that one.
struct settled {
    std::uint32_t name_start;
    std::uint32_t name_length;
    std::uint32_t end;
    std::uint32_t text;
    std::uint32_t lines;
};

// Settled records are handed on in batches, so that the walk over the
// blocks calls nothing and keeps its state in registers.
inline constexpr std::size_t BATCH = 24;
inline constexpr std::size_t MOST_PER_BLOCK = MOST_PENDING / (PLACE_AFTER_TEXT - 1) + 1;
static_assert(BATCH > MOST_PER_BLOCK, "a batch holds the records of a block");

// Hands on the `count` records of `batch`: their names to `wanted`, each
// wanted record's view to `take`. The number of the record that `take` said
// false to, or `count` when it said false to none.
std::size_t hand_on(const unsigned char* begin, const settled* batch, std::size_t count, name_test wanted,
                    record_taker take, void* context);

namespace {

// The masks of the block at `at` that is first or last of the `size` bytes
// at `begin`, from a copy: before the first, the scan begins a line, as if
// after an LF; after the last stand bytes that give no bit.
template <block_bits (*Masks)(const unsigned char*)>
[[gnu::noinline]] block_bits edge_masks(const unsigned char* begin, std::size_t at, std::size_t size)
{
    unsigned char copy[LOOK_BACK + SCAN_BLOCK];
    std::memset(copy, 'x', sizeof copy);
    copy[LOOK_BACK - 1] = LF;
    const std::size_t from = at < LOOK_BACK ? 0 : at - LOOK_BACK;
    const std::size_t to = size - at < SCAN_BLOCK ? size : at + SCAN_BLOCK;
    std::memcpy(copy + LOOK_BACK - (at - from), begin + from, to - from);
    return Masks(copy + LOOK_BACK);
}

// Whether the `length` bytes of a name at `name` (with the slack after
// them) may be wanted, by what `hint` says every wanted name holds; Pairs
// is the variant's folded_pairs.
template <std::uint32_t (*Pairs)(const unsigned char*, unsigned char, unsigned char)>
[[gnu::always_inline]] inline bool may_want(const unsigned char* name, std::size_t length, const name_hint& hint)
{
    if (length < hint.shortest || (hint.exact_length & (length != hint.shortest)))
        return false;
    if (!hint.pair)
        return true;
    if (hint.at_start)
        return fold_byte(name[0]) == hint.first && fold_byte(name[1]) == hint.second;
    // The places that may begin the key; a longer name is simply asked about.
    const std::size_t starts = length - hint.shortest + 1;
    if (starts > PAIR_SPAN)
        return true;
    return (Pairs(name, hint.first, hint.second) & ((std::uint64_t{1} << starts) - 1)) != 0;
}

// Masks: the block_bits of the 64 bytes at a pointer (reads the LOOK_BACK
// bytes before them, and may read 63 bytes past the bytes at hand). Pack:
// the bits of a mask at the places of the set bits of another, packed low
// (pext). Select: the place of the set bit of a mask numbered k from 0
// (pdep and tzcnt). Pairs: the variant's folded_pairs.
template <block_bits (*Masks)(const unsigned char*), std::uint64_t (*Pack)(std::uint64_t, std::uint64_t),
          unsigned (*Select)(std::uint64_t, unsigned),
          std::uint32_t (*Pairs)(const unsigned char*, unsigned char, unsigned char)>
int scan_records(text_stream& stream, name_test wanted, record_taker take, void* context, const name_hint* hint)
{
    const unsigned char* const begin = stream.bytes.next;
    // A window is far smaller than 4 GiB: offsets fit in 32 bits.
    const std::size_t size = static_cast<std::size_t>(stream.bytes.limit - begin);
    if (size == 0)
        return SCAN_MORE;
    int stop = SCAN_MORE;
    settled batch[BATCH];
    std::size_t batched = 0;
    std::size_t record = 0;       // where the first record not yet settled begins
    std::size_t done = 0;         // where the first record not yet handed on begins
    std::size_t lines_done = 0;   // the LFs before it
    std::size_t settled_end = 0;  // where the last record settled ends, its LF taken
    std::size_t settled_lines = 0;  // the LFs up to there
    std::size_t run = 0;          // bytes since the last LF, before the block
    std::size_t lf_count = 0;     // the LFs of the blocks before
    std::uint64_t comment = 0;    // 1: a comment line runs on into the block
    // The lines not yet settled, one bit each, the first record's name first.
    line_bits empty = 0;
    line_bits separator = 0;
    line_bits bad = 0;
    std::size_t pending = 0;
    constexpr std::size_t UNKNOWN = ~std::size_t{0};
    std::size_t name_end = UNKNOWN;   // the LF of its name line, once it is known

    std::size_t at = 0;
    // The blocks, a batch of records at a time: the loop over them calls
    // nothing, and what it settles is handed on between two batches.
    while (stop == SCAN_MORE) {
        for (;;) {
            // The first block and the last one are read from a copy: before
            // the first, the scan begins a line, as if after an LF.
            const block_bits m = ((at != 0) & (size - at >= SCAN_BLOCK)) ? Masks(begin + at)
                                                                        : edge_masks<Masks>(begin, at, size);
            const std::uint64_t lf = m.lf;
            // Whether a block holds an LF follows no pattern: no branch on it.
            const bool has_lf = lf != 0;
            const auto after_last = static_cast<std::size_t>(std::countl_zero(lf));
            const bool long_line = has_lf & (run + static_cast<std::size_t>(std::countr_zero(lf)) > PLAIN_LINE);
            // A comment line's "#" added to the bytes that are no LF carries
            // on up to its LF, the carry out of the block into the next.
            std::uint64_t lines = lf;
            if ((m.comment | comment) != 0) [[unlikely]] {
                const std::uint64_t part = ~lf + m.comment;
                const std::uint64_t sum = part + comment;
                comment = (part < m.comment) | (sum < part);
                lines = lf & ~sum;
            }
            const auto count = static_cast<std::size_t>(std::popcount(lines));
            const std::uint64_t bad_bytes = m.bad;
            // A bad byte in a comment line counts for the line after it; a
            // block of little but line ends leaves its record to the exact
            // reader.
            if ((bad_bytes != 0) | long_line | (pending + count >= MOST_PENDING)) [[unlikely]] {
                if (pending + count >= MOST_PENDING) {
                    stop = SCAN_EXACT;
                    break;
                }
                bad |= bad_lines(bad_bytes, lines, pending);
                if (long_line)
                    bad |= line_bits{1} << pending;
            }
            empty |= Pack(m.empty, lines) << pending;
            separator |= Pack(m.separator, lines) << pending;
            // The number, among the lines not settled, of this block's first line.
            auto first_line = static_cast<long>(pending);
            pending += count;
            // Where the first record's name line ends, once it has.
            if ((name_end == UNKNOWN) & (pending != 0))
                name_end = at + Select(lines, static_cast<unsigned>(-first_line));
            // The records whose separator line ends in this block: a record
            // has at least seven lines.
            while (pending > PLACE_AFTER_TEXT - 1) {
                const auto text = static_cast<std::size_t>(
                    std::countr_zero((static_cast<unsigned>(empty >> PLACE_TEXT) & 0x1Fu) | 0x20u));
                const std::size_t last = PLACE_TEXT + text + (text < TEXT_LINES ? 1 : 0) + 3;
                if (pending <= last)
                    break;
                if (((separator >> last) & 1) == 0 || (bad & ((line_bits{2} << last) - 1)) != 0) {
                    stop = SCAN_EXACT;
                    break;
                }
                const unsigned bit = Select(lines, static_cast<unsigned>(static_cast<long>(last) - first_line));
                // The name line is the first line of the record that is no
                // comment line.
                std::size_t name_start = record;
                while (begin[name_start] == COMMENT_MARK) [[unlikely]]
                    name_start += static_cast<std::size_t>(
                        static_cast<const unsigned char*>(std::memchr(begin + name_start, LF, name_end - name_start)) -
                        (begin + name_start)) + 1;
                const std::size_t name_length =
                    name_end - name_start - (name_end != name_start && begin[name_end - 1] == CR);
                const std::size_t lines_to_end =
                    lf_count + static_cast<std::size_t>(std::popcount(lf & ((std::uint64_t{2} << bit) - 1)));
                settled_end = at + bit + 1;
                settled_lines = lines_to_end;
                // Records whose names cannot be wanted are not handed on.
                if (hint == nullptr || may_want<Pairs>(begin + name_start, name_length, *hint))
                    batch[batched++] = {static_cast<std::uint32_t>(name_start),
                                        static_cast<std::uint32_t>(name_length), static_cast<std::uint32_t>(at + bit),
                                        static_cast<std::uint32_t>(text), static_cast<std::uint32_t>(lines_to_end)};
                record = at + bit + 1;
                empty >>= last + 1;
                separator >>= last + 1;
                bad >>= last + 1;
                pending -= last + 1;
                first_line -= static_cast<long>(last + 1);
                // The next record's name line, when it ends in this block too.
                name_end = pending != 0 ? at + Select(lines, static_cast<unsigned>(-first_line)) : UNKNOWN;
            }
            if (stop != SCAN_MORE)
                break;
            lf_count += static_cast<std::size_t>(std::popcount(lf));
            run = (run & (std::size_t{0} - !has_lf)) + after_last;
            at += SCAN_BLOCK;
            if (at >= size)
                break;
            // A batch with no room for the records of one more block is
            // handed on before that block.
            if (batched > BATCH - MOST_PER_BLOCK) [[unlikely]]
                break;
        }
        const std::size_t ended = batched != 0 ? hand_on(begin, batch, batched, wanted, take, context) : 0;
        if (ended < batched) {
            done = batch[ended].end + 1;
            lines_done = batch[ended].lines;
            stop = SCAN_ENDED;
        } else {
            done = settled_end;
            lines_done = settled_lines;
        }
        batched = 0;
        if (at >= size)
            break;
    }
    stream.bytes.next = begin + done;
    if (done != 0) {
        // Every LF up to the last record passed counts, comment lines' too.
        stream.lines_taken += lines_done;
        stream.line_number = stream.lines_taken;
        stream.column = 0;
    }
    return stop;
}

}  // namespace
}  // namespace qfind::scan_detail
