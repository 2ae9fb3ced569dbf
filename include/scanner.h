// The fast scanner: the second reader of card lists, beside the exact one
// (cardfile.h). It passes over whole records in a stream's buffer, a block
// of bytes at a time, and holds all of the search's vector code. Its
// variants give the same answers; the best one the processor runs is used,
// unless QFIND_SCANNER names another (avx512, avx2, sse2 or portable; an
// unknown or unavailable name gives the best).
#pragma once

#include <cstddef>
#include <cstdint>

#include "cardfile.h"

namespace qfind {

inline constexpr int SCAN_PORTABLE = 0;
inline constexpr int SCAN_SSE2 = 1;
inline constexpr int SCAN_AVX2 = 2;
inline constexpr int SCAN_AVX512 = 3;
inline constexpr int SCAN_VARIANTS = 4;

// The bytes of one block.
inline constexpr std::size_t SCAN_BLOCK = 64;

// A scan reads up to this many bytes past the end it is given (never
// writes there); the byte source's slack covers them.
inline constexpr std::size_t SCAN_SLACK = SCAN_BLOCK;
static_assert(SCAN_SLACK <= SOURCE_SLACK, "the source's slack covers a scan's reads");
static_assert(VIEW_SLACK <= SOURCE_SLACK, "the source's slack covers a view's reads");

// Why scan_records stopped.
inline constexpr int SCAN_MORE = 0;    // at the end of the bytes at hand, before a record not whole there
inline constexpr int SCAN_EXACT = 1;   // before a record that the exact reader must read
inline constexpr int SCAN_ENDED = 2;   // after a record that the taker said false to

// The bytes one folded_pairs call looks at: as many as most card names hold.
inline constexpr std::size_t PAIR_SPAN = 32;

struct record_scanner {
    const char* name;
    // Passes, from a record's first line, over the records that need no
    // exact reading: each lies whole in the stream's buffer, every line of
    // it is one that read_line would deliver as it stands (at most 254
    // bytes before its LF or CR LF, no zero, Ctrl-Z or other CR, not a
    // comment line), and it is well formed. Each of them whose name
    // `wanted` wants is handed to `take` as a card_view, which holds what
    // read_card would have read; `hint`, where not null, says what each
    // name `wanted` wants holds. Leaves the stream (its line count and line
    // number too) exactly as the exact reader would after the records
    // passed, and says why it stopped.
    int (*scan)(text_stream& stream, name_test wanted, record_taker take, void* context, const name_hint* hint);
    // The places among the PAIR_SPAN bytes at `at` where `first` and then
    // `second` stand once the ASCII capitals (0x41-0x5A, wherever they
    // stand) are folded to small letters: bit i when bytes i and i + 1
    // match. Reads the byte after them.
    std::uint32_t (*folded_pairs)(const unsigned char* at, unsigned char first, unsigned char second);
};

// The variant in use, null before the first use; scanner() sets it.
extern constinit const record_scanner* scanner_in_use;

// Chooses the variant (QFIND_SCANNER, or the best this processor runs) and
// makes it the one in use.
const record_scanner& scanner_start();

// The variant in use: on first use the one scanner_start chooses.
inline const record_scanner& scanner()
{
    return scanner_in_use != nullptr ? *scanner_in_use : scanner_start();
}

// Whether this build has `variant` and this processor can run it.
bool scanner_available(int variant);

// Makes `variant` the one in use, if it is available (tests and benchmarks
// compare the variants); returns whether it now is.
bool scanner_choose(int variant);

// A variant by number, whether or not it is the one in use; only for a
// variant that is available.
const record_scanner& scanner_variant(int variant);

// The best variant available here.
int scanner_best();

}  // namespace qfind
