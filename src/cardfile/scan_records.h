// The fast scanner's record walk, the same for every variant: each variant's
// source file gives it the bits of a block (its `ops`), and builds it with
// the processor features that they need.
//
// A block of 64 bytes gives one bit per byte for LF and for what the text
// rules look at, each found with the bytes before it: the LFs that end an
// empty line, the LFs that may end a line "--", the "#"s that begin a
// comment line, and the bytes that keep a line from being plain (a zero, a
// Ctrl-Z, the byte after a lone CR). The walk goes in two steps. The first
// passes over the plain blocks (no comment line, no bad byte, no line that
// may be too long) with no branch that their bytes decide: it counts their
// lines, and keeps the bits of each block that holds an empty line or a
// "--" line in a short queue. The second goes through the queue: an LF that
// ends an empty line or a "--" line settles where a record's text ends or
// whether the record ends there, from its line's number within the record.
// A block that is not plain is looked at on its own, from all of its bits.
// No line is looked at on its own but the name, and the lines of a wanted
// record.
#pragma once

#include <bit>
#include <cstring>
#include <cstdint>

#include "record_shape.h"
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

// What the walk over plain blocks needs of a block, which a variant may
// make with fewer looks back than block_bits.
struct plain_bits {
    std::uint64_t lf;
    std::uint64_t empty;   // an LF that ends an empty line
    std::uint64_t dashes;  // an LF with a "-" just before it, or before the CR just before it
    std::uint64_t hard;    // not zero where the block holds a "#" that begins a line or a bad byte
                           // (or any "#", for a variant that does not tell them)
    std::size_t lfs;       // how many LFs the block holds
};

// The bytes that a block's bits depend on before the block.
inline constexpr std::size_t LOOK_BACK = 4;

// The `carried` of the variants whose plain bits read the bytes before the
// block where they stand.
struct nothing_carried {};

// A variant's ops, each a static function of a type of its own:
//   masks(block): the block_bits of the 64 bytes at `block`; reads the
//     LOOK_BACK bytes before them.
//   plain(block, carried): their plain_bits; reads up to LOOK_BACK bytes
//     before them (the AVX-512 and AVX2 variants two), or takes what it needs of them
//     from `carried` (of the type Ops::carried), which it then sets for the
//     next block.
//   carried_before(block): the `carried` for the block at `block`.
//   lfs(at): the LFs of the 64 bytes at `at` (reads none before them).
//   key(first, second): what pairs needs of the two bytes, made once a
//     scan (of the type Ops::pair_key).
//   pairs(at, key): the variant's folded_pairs of the key's two bytes.

// The most bytes before the LF of a line that the scanner settles, its CR
// counted: a line one byte longer may still come whole, but it is rare
// enough to be left to the exact reader.
inline constexpr std::size_t PLAIN_LINE = LONGEST_WHOLE_LINE;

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

// How far ahead of the block the walk asks for the bytes to be fetched: a
// mapped window's bytes are in memory, not in the processor's caches, and
// those of a read may be no nearer than the second-level cache.
inline constexpr std::size_t PREFETCH = 1536;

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

// The number of the lowest set bit of `bits` (64 where none is set), and
// one more than the number of the highest (of some bit, where none is):
// with no branch, also where the variant is built without TZCNT and LZCNT.
[[gnu::always_inline]] inline std::size_t lowest_bit(std::uint64_t bits)
{
#if defined(__BMI__)
    return static_cast<std::size_t>(std::countr_zero(bits));
#else
    return static_cast<std::size_t>(__builtin_ctzll(bits | std::uint64_t{1} << 63)) + (bits == 0);
#endif
}

[[gnu::always_inline]] inline std::size_t above_highest_bit(std::uint64_t bits)
{
#if defined(__LZCNT__)
    return SCAN_BLOCK - static_cast<std::size_t>(std::countl_zero(bits));
#else
    return SCAN_BLOCK - static_cast<std::size_t>(__builtin_clzll(bits | 1));
#endif
}

// The masks of the block at `at` that is first or last of the `size` bytes
// at `begin`, from a copy: before the first, the scan begins a line, as if
// after an LF; after the last stand bytes that give no bit.
template <typename Ops>
[[gnu::noinline]] block_bits edge_masks(const unsigned char* begin, std::size_t at, std::size_t size)
{
    unsigned char copy[LOOK_BACK + SCAN_BLOCK];
    std::memset(copy, 'x', sizeof copy);
    copy[LOOK_BACK - 1] = LF;
    const std::size_t from = at < LOOK_BACK ? 0 : at - LOOK_BACK;
    const std::size_t to = size - at < SCAN_BLOCK ? size : at + SCAN_BLOCK;
    std::memcpy(copy + LOOK_BACK - (at - from), begin + from, to - from);
    return Ops::masks(copy + LOOK_BACK);
}

// Whether the `length` bytes of a name at `name` (with the slack after
// them) may be wanted, by what `hint` says every wanted name holds.
template <typename Ops>
[[gnu::always_inline]] inline bool may_want(const unsigned char* name, std::size_t length, const name_hint& hint,
                                            const typename Ops::pair_key& key)
{
    // Whether a name is wanted follows no pattern, so it is worked out
    // without branches; what the hint holds is the same for every name.
    const bool long_enough = length - hint.shortest <= hint.spread;
    if (hint.pair == NO_PAIR)
        return long_enough;
    if (hint.pair == PAIR_AT_START) {
        const bool first = fold_byte(name[0]) == hint.first;
        const bool second = fold_byte(name[1]) == hint.second;
        return long_enough & first & second;
    }
    // The places that may begin the key, as many as one pair test looks at;
    // a longer name is simply asked about.
    const std::size_t starts = length - hint.shortest + 1;
    const std::size_t looked_at = starts < PAIR_SPAN ? starts : PAIR_SPAN;
    const std::uint64_t places = (std::uint64_t{1} << looked_at) - 1;
    const bool paired = (Ops::pairs(name, key) & places) != 0;
    return long_enough & ((starts > PAIR_SPAN) | paired);
}

// Where the LF that ends the line from `from` stands, the line being one of
// a settled record: plain, so that its LF is among the LINE_SIZE bytes from
// its start, and the bytes of the blocks that hold it there to be read.
template <typename Ops>
[[gnu::always_inline]] inline const unsigned char* line_end(const unsigned char* from)
{
    std::uint64_t near = Ops::lfs(from);
    while (near == 0) [[unlikely]] {
        from += SCAN_BLOCK;
        near = Ops::lfs(from);
    }
    return from + std::countr_zero(near);
}

// The first line from `at` of a settled record that is no comment line:
// where it begins, its length without the CR before its LF, and where its
// LF stands.
struct record_line {
    const unsigned char* start;
    std::size_t length;
    const unsigned char* lf;
};

template <typename Ops>
[[gnu::always_inline]] inline record_line next_record_line(const unsigned char* at)
{
    const unsigned char* lf = line_end<Ops>(at);
    while (*at == COMMENT_MARK) [[unlikely]] {
        at = lf + 1;
        lf = line_end<Ops>(at);
    }
    const auto length = static_cast<std::size_t>(lf - at);
    return {at, length - (length != 0 && lf[-1] == CR), lf};
}

// The view of a settled record whose name line begins at `start` and which
// has `text` text lines, each field cut as read_card cuts it for its place;
// comment lines may stand between its lines.
template <typename Ops>
card_view view_of_record(const unsigned char* start, std::size_t text)
{
    card_view card{};
    card.text_lines = text;
    const unsigned char* at = start;  // where the next line begins
    // The next line that is no comment line, cut to the field's `width`.
    auto next_field = [&](std::size_t width) __attribute__((always_inline)) {
        const record_line line = next_record_line<Ops>(at);
        at = line.lf + 1;
        return field_view{reinterpret_cast<const char*>(line.start), line.length < width - 1 ? line.length : width - 1};
    };
    for (int place = PLACE_NAME; place < PLACE_TEXT + static_cast<int>(text); ++place)
        card.fields[place] = next_field(FIELDS[place].width);
    // The empty line that ends fewer than five text lines is no field.
    if (text < TEXT_LINES)
        next_field(LINE_SIZE);
    // A slot not in use is empty, in the buffer as every field is.
    for (std::size_t k = text; k < TEXT_LINES; ++k)
        card.fields[PLACE_TEXT + k] = {reinterpret_cast<const char*>(start), 0};
    for (int place = PLACE_AFTER_TEXT; place < PLACE_SEPARATOR; ++place)
        card.fields[place] = next_field(FIELDS[place].width);
    return card;
}

// Hands on the `count` records of `batch`: their names to `wanted`, each
// wanted record's view to `take`. The number of the record that `take` said
// false to, or `count` when it said false to none.
template <typename Ops>
[[gnu::noinline]] std::size_t hand_on(const unsigned char* begin, const settled* batch, std::size_t count,
                                      name_test wanted, record_taker take, void* context)
{
    for (std::size_t k = 0; k < count; ++k) {
        const settled& r = batch[k];
        if (wanted(context, begin + r.name_start, r.name_length) &&
            !take(context, view_of_record<Ops>(begin + r.name_start, r.text)))
            return k;
    }
    return count;
}

constexpr std::size_t NO_LINE = ~std::size_t{0};

// Where the walk over the blocks stands. Lines are numbered from the scan's
// start, comment lines left out.
struct walk {
    std::size_t lines = 0;       // the lines that end before the block
    std::size_t lf_count = 0;    // the LFs before the block, comment lines' too
    std::size_t line_start = 0;  // where the line that runs into the block begins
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
};

// What a walk reads and writes besides its state: the hint is held by
// value, so that what it holds stays in registers, with its two bytes made
// ready for the name test.
template <typename Ops>
struct walk_place {
    const unsigned char* begin;
    settled* batch;
    name_hint hint;
    typename Ops::pair_key key;
};

template <typename Ops>
walk_place<Ops> place_of(const unsigned char* begin, settled* batch, const name_hint* hint)
{
    const name_hint held = hint != nullptr ? *hint : name_hint{};
    return {begin, batch, held, Ops::key(held.first, held.second)};
}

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

// Where the line after the last LF of `lf`, in the block at `at`, begins
// (or `line_start` where the block has no LF).
[[gnu::always_inline]] inline std::size_t next_line_start(std::size_t at, std::uint64_t lf, std::size_t line_start)
{
#if defined(__LZCNT__)
    return lf != 0 ? at + above_highest_bit(lf) : line_start;
#else
    // A select by masks, which the compiler does not make a branch of
    // around BSR: a block with no LF follows no pattern.
    const std::size_t some = 0 - std::size_t{lf != 0};
    return ((at + above_highest_bit(lf)) & some) | (line_start & ~some);
#endif
}

// Whether the line that runs into the block at `at`, whose LFs are `lf`,
// is too long: its LF (or the block's end, where it has none) too far from
// where it begins. The block's other lines are shorter than a block.
[[gnu::always_inline]] inline bool runs_too_long(std::size_t line_start, std::size_t at, std::uint64_t lf)
{
    return at + lowest_bit(lf) - line_start > PLAIN_LINE;
}

// The records that end in the block at `at`, whose LFs that end lines are
// `ends`, their empty lines `empty` and "--" lines `separators`: a record
// ends at the "--" line where its shape puts the separator (one before
// that is a field), and is settled there, put in the batch if its name may
// be wanted. False, and the scan is to stop before the record not yet
// settled, where a record cannot be settled here.
template <typename Ops>
[[gnu::always_inline]] inline bool settle_records(walk& w, const walk_place<Ops>& to, std::size_t at, std::uint64_t lf,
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
        // line.
        const record_line name = next_record_line<Ops>(begin + w.record);
        const std::size_t text = w.text;
        w.record = at + bit + 1;
        // Where every LF of the block ends a line that counts, the LFs up to
        // the separator's are known from its line's number.
        if (ends == lf) [[likely]]
            w.record_lfs = w.lf_count + (line - w.lines) + 1;
        else
            w.record_lfs = w.lf_count + count_bits(lf & ((std::uint64_t{2} << bit) - 1));
        w.record_line = line + 1;
        w.text = TEXT_LINES;
        // Records whose names cannot be wanted are not handed on.
        if (may_want<Ops>(name.start, name.length, to.hint, to.key)) {
            to.batch[w.batched++] = {static_cast<std::uint32_t>(name.start - begin), static_cast<std::uint32_t>(name.length),
                                     static_cast<std::uint32_t>(at + bit), static_cast<std::uint32_t>(text),
                                     static_cast<std::uint32_t>(w.record_lfs)};
            w.full |= w.batched > BATCH - MOST_PER_BLOCK;
        }
        // The next record's empty lines in this block, where it has any.
        empty &= ~std::uint64_t{1} << bit;
        if (empty != 0) [[unlikely]]
            find_text_end(w, ends, empty);
    }
    return true;
}

// Whether the LF at `lf` ends a line "--" (with a CR before its LF or not):
// the four bytes before it are LF "-" "-" CR, or the last three of them LF
// "-" "-". At least LOOK_BACK bytes before `lf` may be read. The four bytes
// are compared as one word, in the order they stand in memory.
[[gnu::always_inline]] inline bool ends_separator(const unsigned char* lf)
{
    auto word = [](const unsigned char (&bytes)[LOOK_BACK]) {
        std::uint32_t w = 0;
        std::memcpy(&w, bytes, LOOK_BACK);
        return w;
    };
    constexpr unsigned char WITH_CR[LOOK_BACK] = {LF, '-', '-', CR};
    constexpr unsigned char WITHOUT_CR[LOOK_BACK] = {0, LF, '-', '-'};
    constexpr unsigned char LAST_THREE[LOOK_BACK] = {0, 0xFF, 0xFF, 0xFF};
    std::uint32_t seen = 0;
    std::memcpy(&seen, lf - LOOK_BACK, LOOK_BACK);
    return seen == word(WITH_CR) || (seen & word(LAST_THREE)) == word(WITHOUT_CR);
}

// A plain block that holds an empty line or may hold a "--" line, kept by
// the first step of the walk for the second: its bits, where it begins,
// and the lines before it.
struct kept_block {
    std::uint64_t lf;
    std::uint64_t empty;
    std::uint64_t dashes;
    std::uint32_t at;
    std::uint32_t lines;
};

// The blocks the first step passes at most before the second goes through
// those it kept: the bytes they span stay near at hand for it.
inline constexpr std::size_t KEPT = 64;

// The first step of the walk: the plain blocks from `at` on, as far as the
// first one that is not plain (a comment line, a bad byte, or a line that
// may be too long), the last block whole before `end`, or KEPT blocks.
// Their lines are counted in `w`, and those that hold an empty line or may
// hold a "--" line are kept in `kept`, their number in `count`. Returns
// where the first block not passed begins. The loop calls nothing and
// decides no branch by the bytes but its end, so that its state stays in
// registers and the processor can run ahead.
template <typename Ops>
[[gnu::noinline]] std::size_t plain_blocks(const unsigned char* begin, std::size_t at, std::size_t end, walk& w,
                                           kept_block* kept, std::size_t& count)
{
    std::size_t lines = w.lines;
    std::size_t line_start = w.line_start;
    kept_block* next = kept;
    // The queue has room for every block passed.
    const std::size_t stop = end - at < KEPT * SCAN_BLOCK ? end : at + KEPT * SCAN_BLOCK;
    typename Ops::carried carried = Ops::carried_before(begin + at);
    for (; at + SCAN_BLOCK <= stop; at += SCAN_BLOCK) {
        __builtin_prefetch(begin + at + PREFETCH);
        const plain_bits b = Ops::plain(begin + at, carried);
        if (b.hard != 0) [[unlikely]]
            break;
        if (runs_too_long(line_start, at, b.lf)) [[unlikely]]
            break;
        *next = {b.lf, b.empty, b.dashes, static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(lines)};
        next += (b.empty | b.dashes) != 0;
        // In a plain block every LF ends a line that counts.
        lines += b.lfs;
        line_start = next_line_start(at, b.lf, line_start);
    }
    w.lf_count += lines - w.lines;
    w.lines = lines;
    w.line_start = line_start;
    count = static_cast<std::size_t>(next - kept);
    return at;
}

// The second step of the walk, through the blocks the first kept from the
// one numbered `from` on: their "--" lines told by the four bytes before
// each LF that may end one, and the records settled. Returns the number of
// the first block not gone through: `count`, or the one after the block
// that filled the batch or where a record could not be settled (then
// `stuck`). It calls nothing and works on a copy of the walk's state, so
// that the compiler keeps what it needs in registers.
template <typename Ops>
[[gnu::noinline]] std::size_t settle_kept(const walk_place<Ops>& place, const kept_block* kept, std::size_t from,
                                          std::size_t count, walk& state, bool& stuck)
{
    walk w = state;
    // A copy that no store of the walk can touch: what it holds stays in
    // registers.
    const walk_place<Ops> to = place;
    // The first step has counted the lines of all its blocks.
    const std::size_t lines = w.lines;
    const std::size_t lf_count = w.lf_count;
    std::size_t k = from;
    while (k < count) {
        const kept_block& b = kept[k++];
        std::uint64_t separators = 0;
        for (std::uint64_t maybe = b.dashes; maybe != 0; maybe &= maybe - 1)
            separators |= ends_separator(to.begin + b.at + static_cast<std::size_t>(std::countr_zero(maybe)))
                              ? maybe & (0 - maybe)
                              : 0;
        w.lines = b.lines;
        w.lf_count = b.lines + (lf_count - lines);
        if (!settle_records<Ops>(w, to, b.at, b.lf, b.lf, b.empty, separators)) {
            stuck = true;
            break;
        }
        if (w.full)
            break;
    }
    w.lines = lines;
    w.lf_count = lf_count;
    state = w;
    return k;
}

template <typename Ops>
int scan_records(text_stream& stream, name_test wanted, record_taker take, void* context, const name_hint* hint)
{
    const unsigned char* const begin = stream.bytes.next;
    // Offsets fit in 32 bits: a scan looks at no more than two windows'
    // bytes (the bytes at hand are never more than a window's or the
    // buffer's), and stops there as if at the end of the bytes at hand.
    static_assert(2 * SOURCE_WINDOW_SIZE + SOURCE_SLACK < (std::size_t{1} << 32));
    const auto at_hand = static_cast<std::size_t>(stream.bytes.limit - begin);
    const std::size_t size = at_hand < 2 * SOURCE_WINDOW_SIZE ? at_hand : 2 * SOURCE_WINDOW_SIZE;
    if (size == 0)
        return SCAN_MORE;
    int stop = SCAN_MORE;
    settled batch[BATCH];
    kept_block kept[KEPT];
    const walk_place<Ops> to = place_of<Ops>(begin, batch, hint);
    walk w;
    std::size_t done = 0;        // where the first record not yet handed on begins
    std::size_t lines_done = 0;  // the LFs before it

    // Hands on the records settled; false when the taker said false to one.
    auto hand_on_batch = [&]() {
        const std::size_t ended = hand_on<Ops>(begin, batch, w.batched, wanted, take, context);
        const bool all = ended == w.batched;
        done = all ? w.record : batch[ended].end + 1;
        lines_done = all ? w.record_lfs : batch[ended].lines;
        w.batched = 0;
        w.full = false;
        return all;
    };

    // A block that is not plain, from all of its bits; false when the scan
    // stops there.
    auto step = [&](std::size_t at, const block_bits& m) {
        const std::uint64_t lf = m.lf;
        const bool long_line = runs_too_long(w.line_start, at, lf);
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
        if (!settle_records<Ops>(w, to, at, lf, ends, m.empty & ends, m.separator & ends)) {
            stop = SCAN_EXACT;
            return false;
        }
        w.lines += count_bits(ends);
        w.lf_count += count_bits(lf);
        w.line_start = next_line_start(at, lf, w.line_start);
        return true;
    };

    // The first block and the last one are read from a copy: before the
    // first, the scan begins a line, as if after an LF. The blocks between
    // are read where they stand, most of them by the two steps; a full
    // batch is handed on after the block that filled it.
    std::size_t at = 0;
    bool go = true;
    while (go && at < size) {
        if ((at == 0) | (size - at < SCAN_BLOCK)) {
            go = step(at, edge_masks<Ops>(begin, at, size));
            at += SCAN_BLOCK;
        } else if (w.comment != 0) {
            go = step(at, Ops::masks(begin + at));
            at += SCAN_BLOCK;
        } else {
            std::size_t count = 0;
            const std::size_t from = at;
            at = plain_blocks<Ops>(begin, at, size, w, kept, count);
            for (std::size_t k = 0; go && k < count;) {
                bool stuck = false;
                k = settle_kept<Ops>(to, kept, k, count, w, stuck);
                if (stuck) {
                    stop = SCAN_EXACT;
                    go = false;
                } else if (w.full && !hand_on_batch()) {
                    stop = SCAN_ENDED;
                    go = false;
                }
            }
            // Where the first step stopped before the last whole block and
            // before KEPT blocks, the block is not plain.
            if (go && at - from < KEPT * SCAN_BLOCK && at + SCAN_BLOCK <= size) {
                go = step(at, Ops::masks(begin + at));
                at += SCAN_BLOCK;
            }
        }
        // The records settled are handed on while their bytes are still at
        // hand in the processor's caches.
        if (go && w.batched != 0 && !hand_on_batch()) {
            stop = SCAN_ENDED;
            go = false;
        }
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
