// The one home of the program's vector code: finding the bytes that the text
// rules care about (LF, CR, Ctrl-Z, zero, and "#" where a line begins) in the
// bytes of a stream buffer, marking the line ends there for the fast record
// scanner, and finding the folded byte pairs a name test looks for.
//
// Each variant gives the same answers. AVX2 is used where the processor has
// it, chosen when the program first scans; SSE2 stands in on every other
// x86-64; a portable variant serves other processors and the build without
// vector code (QFIND_NO_VECTOR), and the tests run it everywhere.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qfind {

// A scan may read up to this many bytes past the end it is given (never
// writes there): a buffer handed to the scanner has this much readable room
// after its last byte. The bytes found there never change an answer.
inline constexpr std::size_t SCAN_SLACK = 64;

// The bytes of one block, one bit each (bit i for byte i).
inline constexpr std::size_t SCAN_BLOCK = 64;
struct block_masks {
    std::uint64_t lf = 0;
    std::uint64_t cr = 0;
    std::uint64_t ctrl_z = 0;
    std::uint64_t zero = 0;
    bool operator==(const block_masks&) const = default;
};

inline constexpr int SCAN_PORTABLE = 0;
inline constexpr int SCAN_SSE2 = 1;
inline constexpr int SCAN_AVX2 = 2;
inline constexpr int SCAN_VARIANTS = 3;

// What mark_lines carries from one run of bytes to the next that follows
// it: where the line under way stands.
struct line_marks {
    bool line_start = true;      // the next byte begins a line
    bool in_comment = false;     // the line under way began with "#"
    std::size_t run = 0;         // the bytes of the line under way so far
    std::size_t line_feeds = 0;  // LF bytes among all the bytes marked
};

// What one mark_lines call found.
struct lines_marked {
    std::size_t count = 0;  // line ends written
    std::size_t size = 0;   // bytes marked: all that were given, or those before a barrier
    bool barrier = false;   // a barrier stopped it
};

// The most bytes one mark_lines call takes; its `ends` needs room for as
// many entries and MARK_SPARE more.
inline constexpr std::size_t MARK_SIZE = 32 * SCAN_BLOCK;
inline constexpr std::size_t MARK_SPARE = 8;

// The bytes one folded_pairs call looks at: as many as most card names hold.
inline constexpr std::size_t PAIR_SPAN = 32;

struct byte_scanner {
    const char* name;
    // The masks of the SCAN_BLOCK bytes at `block`.
    block_masks (*masks)(const unsigned char* block);
    // The first LF, CR, Ctrl-Z or zero byte in [from, to), or `to`.
    const unsigned char* (*find_special)(const unsigned char* from, const unsigned char* to);
    // find_special and a copy of the bytes before what it finds into
    // `into`, in one pass: writes exactly those bytes, nothing after them.
    const unsigned char* (*copy_plain)(const unsigned char* from, const unsigned char* to, unsigned char* into);
    // The lines of the `size` bytes at `from` (at most MARK_SIZE), which
    // follow the bytes last marked with `state` (a new state: the bytes
    // begin a line). Writes into `ends`, in order, the offset (from `from`,
    // plus `base`) of the LF of each line that is no comment line (first
    // byte "#"), and stops before the first barrier: a zero or Ctrl-Z byte,
    // a CR not followed by an LF, or the LF of a line of more than
    // `longest` bytes (its CR counted; `longest` is SCAN_BLOCK or more).
    // Reads SCAN_SLACK bytes past the `size` bytes.
    lines_marked (*mark_lines)(const unsigned char* from, std::size_t size, line_marks& state, std::size_t longest,
                               std::uint32_t base, std::uint32_t* ends);
    // The places among the PAIR_SPAN bytes at `at` where `first` and then
    // `second` stand once the ASCII capitals (0x41-0x5A, wherever they
    // stand) are folded to small letters: bit i when bytes i and i + 1
    // match. Reads the byte after them.
    std::uint32_t (*folded_pairs)(const unsigned char* at, unsigned char first, unsigned char second);
};

// The variant in use, null before the first use; scanner() sets it.
extern constinit const byte_scanner* scanner_in_use;

// Chooses the best variant this processor runs and makes it the one in use.
const byte_scanner& scanner_start();

// The variant in use: on first use the best one this processor runs. Inline,
// since the readers ask for it at every line.
inline const byte_scanner& scanner()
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
const byte_scanner& scanner_variant(int variant);

}  // namespace qfind
