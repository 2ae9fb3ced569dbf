// The one home of the program's vector code: finding the bytes that the text
// rules care about (LF, CR, Ctrl-Z, zero) in the bytes of a stream buffer.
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

// What line_ends found: how many LFs, and whether a barrier byte stopped it.
struct line_ends_found {
    std::size_t count = 0;
    bool barrier = false;
};
inline constexpr std::size_t LINE_ENDS_SIZE = 16 * SCAN_BLOCK;

struct byte_scanner {
    const char* name;
    // The masks of the SCAN_BLOCK bytes at `block`.
    block_masks (*masks)(const unsigned char* block);
    // The first LF, CR, Ctrl-Z or zero byte in [from, to), or `to`.
    const unsigned char* (*find_special)(const unsigned char* from, const unsigned char* to);
    // find_special and a copy of the bytes before what it finds into
    // `into`, in one pass: writes exactly those bytes, nothing after them.
    const unsigned char* (*copy_plain)(const unsigned char* from, const unsigned char* to, unsigned char* into);
    // The LFs among the `size` bytes at `from` (at most LINE_ENDS_SIZE)
    // that come before the first byte a plain line cannot hold (zero,
    // Ctrl-Z, a CR not followed by an LF): their offsets from `from`, in
    // order, in `ends`, which has room for LINE_ENDS_SIZE + 8. Reads
    // SCAN_SLACK bytes past the `size` bytes.
    line_ends_found (*line_ends)(const unsigned char* from, std::size_t size, std::uint32_t* ends);
    // The bytes of the block that equal `value` once the ASCII capitals
    // (0x41-0x5A, wherever they stand) are folded to small letters.
    std::uint64_t (*folded_equal)(const unsigned char* block, unsigned char value);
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
