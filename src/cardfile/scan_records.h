// The fast scanner's record walk, the same for every variant: each variant's
// source file gives it the masks of a block, and builds it with the
// processor features that they need.
//
// A block of 64 bytes gives one bit per byte for LF, CR, "-", "#" and the
// bytes that stop a scan (zero, Ctrl-Z). From them, with the bytes before
// the block looked at too, come the LFs that end an empty line, those that
// end a line "--", the "#"s that begin a comment line, and the bytes that
// keep a line from being plain (a zero, a Ctrl-Z, the byte after a lone
// CR). Most blocks hold none of these but LFs, which the walk tells from a
// block's own LF, CR and "-" bits, its zeros, Ctrl-Zs and "#"s, and the
// last bits of the block before (one load and a compare for each): it
// counts their lines and goes on.
// An LF that ends an empty line or a "--" line settles where a record's
// text ends or whether the record ends there, from its line's number
// within the record; a block with anything else in it (a comment line, a
// bad byte, a line that may be too long) is looked at more closely. No
// line is looked at on its own but the name, and the lines of a wanted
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
// A record has at least seven lines, each at least its LF.
inline constexpr std::size_t MOST_PER_BLOCK = SCAN_BLOCK / (PLACE_SEPARATOR - PLACE_AFTER_TEXT + PLACE_TEXT + 2) + 1;
static_assert(BATCH > MOST_PER_BLOCK, "a batch holds the records of a block");

// How far ahead of the block the walk asks for the bytes to be fetched:
// the read that brought them may have left them no nearer than the
// second-level cache, or in memory.
inline constexpr std::size_t PREFETCH = 1536;

// Hands on the `count` records of `batch`: their names to `wanted`, each
// wanted record's view to `take`. The number of the record that `take` said
// false to, or `count` when it said false to none.
std::size_t hand_on(const unsigned char* begin, const settled* batch, std::size_t count, name_test wanted,
                    record_taker take, void* context);

namespace {

// The set bits of `bits`: the processor's POPCNT where the variant is built
// for it, else a few word operations in line (the library's fallback is a
// call).
[[gnu::always_inline]] inline std::size_t count_bits(std::uint64_t bits)
{
#if defined(__POPCNT__)
    return static_cast<std::size_t>(std::popcount(bits));
#else
    bits -= (bits >> 1) & 0x5555555555555555u;
    bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<std::size_t>((bits * 0x0101010101010101u) >> 56);
#endif
}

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
    // Whether a name is wanted follows no pattern, so it is worked out
    // without branches; what the hint holds is the same for every name.
    const bool long_enough = (length >= hint.shortest) & !(hint.exact_length & (length != hint.shortest));
    if (!hint.pair)
        return long_enough;
    if (hint.at_start) {
        const bool first = fold_byte(name[0]) == hint.first;
        const bool second = fold_byte(name[1]) == hint.second;
        return long_enough & first & second;
    }
    // The places that may begin the key; a longer name is simply asked about.
    const std::size_t starts = length - hint.shortest + 1;
    const std::uint64_t places = (std::uint64_t{1} << (starts & (PAIR_SPAN - 1))) - 1;
    const bool paired = (Pairs(name, hint.first, hint.second) & places) != 0;
    return long_enough & ((starts >= PAIR_SPAN) | paired);
}

// What the walk over quiet blocks needs of a block: its LFs, the LFs that
// end empty lines, LFs that may end a "--" line (all that do, and maybe
// others), and bits that are set wherever the block holds a "#" that
// begins a line or a bad byte (and maybe elsewhere: such a block is simply
// looked at more closely).
struct quiet_bits {
    std::uint64_t lf;
    std::uint64_t empty;
    std::uint64_t dashes;
    std::uint64_t hard;
};

// The bits of a block's own bytes that its quiet bits come from, one
// compare each: LF, CR, "-", and any zero, Ctrl-Z or "#".
struct own_bits {
    std::uint64_t lf;
    std::uint64_t cr;
    std::uint64_t dash;
    std::uint64_t odd;
};

// What the quiet bits of a block need of the one before it: its LF, CR and
// "-" bits (only the top two bits of each count).
struct carried_bits {
    std::uint64_t lf;
    std::uint64_t cr;
    std::uint64_t dash;
};

// carried_bits from the two bytes before `block`.
[[gnu::always_inline]] inline carried_bits carried_before(const unsigned char* block)
{
    auto last_two = [block](unsigned char value) {
        return std::uint64_t{block[-1] == value} << 63 | std::uint64_t{block[-2] == value} << 62;
    };
    return {last_two(LF), last_two(CR), last_two('-')};
}

// What is carried from a block to the next.
[[gnu::always_inline]] inline carried_bits carried_from(const own_bits& own)
{
    return {own.lf, own.cr, own.dash};
}

// The bytes one and two before each byte of the block, for the bits `own`
// and those of the block before.
[[gnu::always_inline]] inline std::uint64_t one_before(std::uint64_t own, std::uint64_t before)
{
    return own << 1 | before >> 63;
}

[[gnu::always_inline]] inline std::uint64_t two_before(std::uint64_t own, std::uint64_t before)
{
    return own << 2 | before >> 62;
}

// The LFs of a block that end an empty line (with a CR before the LF or not).
[[gnu::always_inline]] inline std::uint64_t empty_lines(const own_bits& own, const carried_bits& before)
{
    const std::uint64_t cr1 = one_before(own.cr, before.cr);
    return own.lf & (one_before(own.lf, before.lf) | (cr1 & two_before(own.lf, before.lf)));
}

// The bytes after a CR that is no LF.
[[gnu::always_inline]] inline std::uint64_t after_lone_cr(const own_bits& own, const carried_bits& before)
{
    return one_before(own.cr, before.cr) & ~own.lf;
}

// Bits set wherever a block may be other than quiet: its empty lines, any
// "-" in it or in the two bytes before it, any zero, Ctrl-Z or "#", and the
// bytes after a lone CR.
[[gnu::always_inline]] inline std::uint64_t loud_bits(const own_bits& own, const carried_bits& before)
{
    return empty_lines(own, before) | own.dash | (before.dash >> 62) | own.odd | after_lone_cr(own, before);
}

// The quiet bits of a block from its own bits: an LF with a "-" one or two
// bytes before it may end a "--" line, and any "#" may begin a comment
// line.
[[gnu::always_inline]] inline quiet_bits quiet_of(const own_bits& own, const carried_bits& before)
{
    const std::uint64_t dashes = own.lf & (one_before(own.dash, before.dash) | two_before(own.dash, before.dash));
    return {own.lf, empty_lines(own, before), dashes, own.odd | after_lone_cr(own, before)};
}

constexpr std::size_t NO_LINE = ~std::size_t{0};

// Where the walk over the blocks stands. Lines are numbered from the scan's
// start, comment lines left out.
struct walk {
    std::size_t lines = 0;       // the lines that end before the block
    std::size_t lf_count = 0;    // the LFs before the block, comment lines' too
    std::size_t dry = 0;         // the blocks with no LF just before the block
    std::uint64_t comment = 0;   // 1: that line is a comment line
    std::size_t first_bad = NO_LINE;  // the first line that is not plain
    // The record not yet settled: where it begins, the LFs before it, the
    // number of its name line, and its text lines as far as known (five
    // until an empty line among its text slots says fewer).
    std::size_t record = 0;
    std::size_t record_lfs = 0;
    std::size_t record_line = 0;
    std::size_t text = TEXT_LINES;
    // The records settled and not yet handed on, and whether the batch has
    // no room for the records of another block.
    std::size_t batched = 0;
    bool full = false;
    // Whether a record cannot be settled where it stands: the scan stops
    // before it.
    bool stuck = false;
};

// What a walk reads and writes besides its state.
struct walk_place {
    const unsigned char* begin;
    settled* batch;
    const name_hint* hint;
};

// The number of the line that the lowest LF of `lfs` ends, `ends` being the
// block's LFs that end lines (or, where `lfs` is zero, of the line after
// the block's last).
[[gnu::always_inline]] inline std::size_t line_of(const walk& w, std::uint64_t ends, std::uint64_t lfs)
{
    return w.lines + count_bits(ends & ((lfs & (0 - lfs)) - 1));
}

// The first empty line among a record's text slots ends its text: of the
// block's empty lines `empty`, only the first one can say so (unless the
// record's name or type line is empty), and it does when the text's end is
// not yet known. Whether a block holds an empty line follows no pattern, so
// that test does not branch: the bits from bit 40 up of `slot` are set where
// there is no such line or the text's end is known.
[[gnu::always_inline]] inline void find_text_end(walk& w, std::uint64_t ends, std::uint64_t empty)
{
    const std::size_t none = std::size_t{empty == 0} << 40;
    std::size_t place = line_of(w, ends, empty) - w.record_line;
    const std::size_t slot = (place - PLACE_TEXT) | none | ((w.text ^ TEXT_LINES) << 40);
    w.text = slot < TEXT_LINES ? slot : w.text;
    // An empty name or type line: the empty lines after it.
    while ((place | none) < PLACE_TEXT) [[unlikely]] {
        empty &= empty - 1;
        if (empty == 0)
            break;
        place = line_of(w, ends, empty) - w.record_line;
        if ((w.text == TEXT_LINES) & (place - PLACE_TEXT < TEXT_LINES))
            w.text = place - PLACE_TEXT;
    }
}

// The end of the walk over a block: its lines counted, and whether it has
// no LF.
[[gnu::always_inline]] inline void count_block(walk& w, std::uint64_t lf, std::uint64_t ends)
{
    w.lines += count_bits(ends);
    w.lf_count += count_bits(lf);
    w.dry = (w.dry + 1) & (std::size_t{0} - (lf == 0));
}

// Whether the line that runs into the block at `at`, whose LFs are `lf`, is
// too long: its LF (or the block's end, where it has none) too far from
// its start. A line that has run through fewer than two blocks with no LF
// is not (it began at most 63 bytes before the block before); for one that
// has, where it begins is found by looking back for the LF before it (or
// the scan's start), no further than makes a line too long.
template <own_bits (*Own)(const unsigned char*)>
[[gnu::always_inline]] inline bool runs_too_long(const walk& w, const unsigned char* begin, std::size_t at,
                                                 std::uint64_t lf)
{
    static_assert((SCAN_BLOCK - 1) + 2 * SCAN_BLOCK <= PLAIN_LINE,
                  "a line that has run through fewer than two blocks with no LF is not too long");
    if (w.dry < 2) [[likely]]
        return false;
    const std::size_t line_end = at + static_cast<std::size_t>(std::countr_zero(lf));
    std::size_t line_start = 0;
    for (std::size_t from = at; from != 0 && line_end - from <= PLAIN_LINE;) {
        const std::size_t block = from >= SCAN_BLOCK ? from - SCAN_BLOCK : 0;
        const std::uint64_t before = Own(begin + block).lf & ((std::uint64_t{1} << (from - block - 1) << 1) - 1);
        if (before != 0) {
            line_start = block + static_cast<std::size_t>(std::bit_width(before));
            break;
        }
        from = block;
        line_start = from;
    }
    return line_end - line_start > PLAIN_LINE;
}

// The records that end in the block at `at`, whose LFs that end lines are
// `ends`, their empty lines `empty` and "--" lines `separators`: a record
// ends at the "--" line where its shape puts the separator (one before
// that is a field), and is settled there, put in the batch if its name may
// be wanted. False, and the scan is to stop before the record not yet
// settled, where a record cannot be settled here. Own: the own_bits of the
// 64 bytes at a pointer (only their LFs are used); Pairs: the variant's
// folded_pairs.
template <own_bits (*Own)(const unsigned char*),
          std::uint32_t (*Pairs)(const unsigned char*, unsigned char, unsigned char)>
[[gnu::always_inline]] inline bool settle_records(walk& w, const walk_place& to, std::size_t at, std::uint64_t lf,
                                                  std::uint64_t ends, std::uint64_t empty, std::uint64_t separators)
{
    const unsigned char* const begin = to.begin;
    find_text_end(w, ends, empty);
    for (; separators != 0; separators &= separators - 1) {
        const auto bit = static_cast<unsigned>(std::countr_zero(separators));
        const std::size_t line = line_of(w, ends, separators);
        const std::size_t place = line - w.record_line;
        const std::size_t separator_place = PLACE_TEXT + w.text + (w.text < TEXT_LINES) + 3;
        if (place < separator_place) [[unlikely]]
            continue;
        if ((place > separator_place) | (w.first_bad <= line)) [[unlikely]]
            return false;
        // The name line is the first line of the record that is no comment
        // line; every line of the record is plain, so its LF is among the
        // LINE_SIZE bytes from its start.
        auto line_end = [begin](std::size_t from) __attribute__((always_inline)) {
            std::uint64_t near = Own(begin + from).lf;
            while (near == 0) [[unlikely]] {
                from += SCAN_BLOCK;
                near = Own(begin + from).lf;
            }
            return from + static_cast<std::size_t>(std::countr_zero(near));
        };
        std::size_t name_start = w.record;
        std::size_t name_end = line_end(name_start);
        while (begin[name_start] == COMMENT_MARK) [[unlikely]] {
            name_start = name_end + 1;
            name_end = line_end(name_start);
        }
        const std::size_t name_length = name_end - name_start - (name_end != name_start && begin[name_end - 1] == CR);
        const std::size_t text = w.text;
        w.record = at + bit + 1;
        w.record_lfs = w.lf_count + count_bits(lf & ((std::uint64_t{2} << bit) - 1));
        w.record_line = line + 1;
        w.text = TEXT_LINES;
        // Records whose names cannot be wanted are not handed on.
        if (to.hint == nullptr || may_want<Pairs>(begin + name_start, name_length, *to.hint)) {
            to.batch[w.batched++] = {static_cast<std::uint32_t>(name_start), static_cast<std::uint32_t>(name_length),
                                     static_cast<std::uint32_t>(at + bit), static_cast<std::uint32_t>(text),
                                     static_cast<std::uint32_t>(w.record_lfs)};
            w.full |= w.batched > BATCH - MOST_PER_BLOCK;
        }
        // The next record's empty lines in this block.
        find_text_end(w, ends, empty & (~std::uint64_t{1} << bit));
    }
    return true;
}

// Whether the LF at `lf` ends a line "--" (with a CR before its LF or not):
// the four bytes before it are LF "-" "-" CR, or the last three of them LF
// "-" "-". At least LOOK_BACK bytes before `lf` may be read.
[[gnu::always_inline]] inline bool ends_separator(const unsigned char* lf)
{
    const unsigned char before[LOOK_BACK] = {LF, '-', '-', CR};
    unsigned char seen[LOOK_BACK];
    std::memcpy(seen, lf - LOOK_BACK, LOOK_BACK);
    return std::memcmp(seen, before, LOOK_BACK) == 0 || std::memcmp(seen + 1, before, LOOK_BACK - 1) == 0;
}

// The walk over the blocks from `at` on, as far as it goes without a
// comment line, a bad byte or a line that may be too long: most blocks are
// quiet (no empty line, no "-", no comment line and no bad byte) and have
// their lines counted in a loop of their own; in the others the text's end
// is found and records are settled, from the quiet bits where the block has
// no comment line and no bad byte. Returns where the first block it leaves begins (or the one after
// the block that filled the batch), or where the blocks whole before `end`
// end; where a record cannot be settled, it marks the walk stuck. It calls
// nothing and works on a copy of the walk's state, so that the compiler
// keeps what it needs in registers.
template <block_bits (*Masks)(const unsigned char*), own_bits (*Own)(const unsigned char*),
          std::uint32_t (*Pairs)(const unsigned char*, unsigned char, unsigned char)>
[[gnu::noinline]] std::size_t quiet_blocks(const walk_place& to, std::size_t at, std::size_t end, walk& state)
{
    walk w = state;
    carried_bits before = carried_before(to.begin + at);
    for (;;) {
        // A block is quiet when it has no empty line, no "-" (nor one in
        // the two bytes before it), no zero, Ctrl-Z or "#" and no lone CR:
        // its lines are only counted.
        own_bits own{};
        for (; at + SCAN_BLOCK <= end; at += SCAN_BLOCK) {
            __builtin_prefetch(to.begin + at + PREFETCH);
            own = Own(to.begin + at);
            if ((loud_bits(own, before) | w.comment | (w.dry >= 2)) != 0)
                break;
            count_block(w, own.lf, own.lf);
            before = carried_from(own);
        }
        if (at + SCAN_BLOCK > end || (w.comment | (w.dry >= 2)) != 0)
            break;
        // A block with no comment line and no bad byte is settled from its
        // quiet bits, its "--" lines told by the four bytes before each LF
        // that may end one.
        const quiet_bits q = quiet_of(own, before);
        std::uint64_t separators = 0;
        if (q.hard == 0) {
            for (std::uint64_t maybe = q.dashes; maybe != 0; maybe &= maybe - 1)
                separators |= ends_separator(to.begin + at + static_cast<std::size_t>(std::countr_zero(maybe)))
                                  ? maybe & (0 - maybe)
                                  : 0;
        } else {
            const block_bits m = Masks(to.begin + at);
            if ((m.comment | m.bad) != 0)
                break;
            separators = m.separator;
        }
        if (!settle_records<Own, Pairs>(w, to, at, q.lf, q.lf, q.empty, separators)) {
            w.stuck = true;
            break;
        }
        count_block(w, q.lf, q.lf);
        before = carried_from(own);
        at += SCAN_BLOCK;
        if (w.full)
            break;
    }
    state = w;
    return at;
}

// Masks: the block_bits of the 64 bytes at a pointer (reads the LOOK_BACK
// bytes before them, and may read 63 bytes past the bytes at hand). Own:
// the own_bits of the 64 bytes at a pointer. Pairs: the variant's
// folded_pairs.
template <block_bits (*Masks)(const unsigned char*), own_bits (*Own)(const unsigned char*),
          std::uint32_t (*Pairs)(const unsigned char*, unsigned char, unsigned char)>
int scan_records(text_stream& stream, name_test wanted, record_taker take, void* context, const name_hint* hint)
{
    const unsigned char* const begin = stream.bytes.next;
    // The bytes at hand are a buffer's: offsets fit in 32 bits.
    static_assert(SOURCE_BUFFER_SIZE + SOURCE_SLACK < (std::size_t{1} << 32));
    const std::size_t size = static_cast<std::size_t>(stream.bytes.limit - begin);
    if (size == 0)
        return SCAN_MORE;
    int stop = SCAN_MORE;
    settled batch[BATCH];
    const walk_place to{begin, batch, hint};
    walk w;
    std::size_t done = 0;        // where the first record not yet handed on begins
    std::size_t lines_done = 0;  // the LFs before it

    // Hands on the records settled; false when the taker said false to one.
    auto hand_on_batch = [&]() {
        const std::size_t ended = hand_on(begin, batch, w.batched, wanted, take, context);
        const bool all = ended == w.batched;
        done = all ? w.record : batch[ended].end + 1;
        lines_done = all ? w.record_lfs : batch[ended].lines;
        w.batched = 0;
        w.full = false;
        return all;
    };

    // Any block, from all of its bits; false when the scan stops there.
    auto step = [&](std::size_t at, const block_bits& m) {
        const std::uint64_t lf = m.lf;
        const bool long_line = runs_too_long<Own>(w, begin, at, lf);
        std::uint64_t ends = lf;  // the LFs that end lines, comment lines' left out
        if ((m.comment | w.comment | m.bad | long_line) != 0) {
            // A comment line's "#" added to the bytes that are no LF carries
            // on up to its LF, the carry out of the block into the next.
            const std::uint64_t part = ~lf + m.comment;
            const std::uint64_t sum = part + w.comment;
            w.comment = (part < m.comment) | (sum < part);
            ends = lf & ~sum;
            // A bad byte in a comment line counts for the line after it.
            std::size_t bad = NO_LINE;
            if (long_line)
                bad = w.lines;
            else if (m.bad != 0)
                bad = line_of(w, ends, m.bad);
            w.first_bad = bad < w.first_bad ? bad : w.first_bad;
        }
        if (!settle_records<Own, Pairs>(w, to, at, lf, ends, m.empty & ends, m.separator & ends)) {
            stop = SCAN_EXACT;
            return false;
        }
        count_block(w, lf, ends);
        return true;
    };

    // The first block and the last one are read from a copy: before the
    // first, the scan begins a line, as if after an LF. The blocks between
    // are read where they stand, most of them by quiet_blocks; a full batch
    // is handed on after the block that filled it.
    std::size_t at = 0;
    for (;;) {
        bool go = true;
        if ((at == 0) | (size - at < SCAN_BLOCK)) {
            go = step(at, edge_masks<Masks>(begin, at, size));
            at += SCAN_BLOCK;
        }
        while (go && !w.full && at + SCAN_BLOCK <= size) {
            at = quiet_blocks<Masks, Own, Pairs>(to, at, size, w);
            if (w.stuck) {
                stop = SCAN_EXACT;
                go = false;
                break;
            }
            if (w.full || at + SCAN_BLOCK > size)
                break;
            go = step(at, Masks(begin + at));
            at += SCAN_BLOCK;
        }
        if (w.full && !hand_on_batch()) {
            stop = SCAN_ENDED;
            break;
        }
        if (!go || at >= size)
            break;
    }
    // The records still in the batch (an empty one passes the scan up to
    // the last record settled).
    if (stop != SCAN_ENDED && !hand_on_batch())
        stop = SCAN_ENDED;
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
