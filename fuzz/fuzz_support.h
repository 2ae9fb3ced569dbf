// What the fuzz targets share: a check that stops the run with a message, a
// byte supply that hands out an input in chunks of a pattern chosen by the
// fuzzer (with failing reads and typed ends of input among them), and plain
// reference models of the program's reading and matching rules, written
// byte by byte so that they share nothing with the program's fast paths
// (the reading rules are the tests' own reference, tests/support).
//
// The same sources are built with clang and libFuzzer for fuzzing and with
// the program's compiler for the replay of the corpora in `make test`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cardfile.h"
#include "cardfile.h"
#include "support/plain_reader.h"

namespace qfind::fuzz {

// ---- checks -------------------------------------------------------------

[[noreturn]] inline void fail(const char* file, int line, const char* condition, const std::string& detail)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n%s\n", file, line, condition, detail.c_str());
    std::fflush(stderr);
    std::abort();
}

#define FUZZ_CHECK(condition, detail)                                  \
    do {                                                               \
        if (!(condition))                                              \
            ::qfind::fuzz::fail(__FILE__, __LINE__, #condition, (detail)); \
    } while (0)

// Bytes as C escapes, for failure messages.
inline std::string shown(const void* bytes, std::size_t count)
{
    std::string s = "\"";
    const auto* p = static_cast<const unsigned char*>(bytes);
    constexpr std::size_t most = 4096;
    for (std::size_t i = 0; i < count; ++i) {
        if (i == most) {
            s += "\"... (" + std::to_string(count) + " bytes)";
            return s;
        }
        char buf[8];
        if (p[i] >= 0x20 && p[i] < 0x7F && p[i] != '"' && p[i] != '\\')
            s += static_cast<char>(p[i]);
        else {
            std::snprintf(buf, sizeof buf, "\\x%02X", p[i]);
            s += buf;
        }
    }
    return s + "\"";
}

inline std::string shown(const std::string& s)
{
    return shown(s.data(), s.size());
}

inline std::string shown(const char* s)
{
    return shown(s, std::strlen(s));
}

// ---- the chunked supply -------------------------------------------------

// Pattern entries: a chunk of 1 to 240 bytes, or one of these events.
inline constexpr std::uint8_t CHUNK_REST = 0xF0;    // 0xF0-0xFC: all the bytes left
inline constexpr std::uint8_t PAUSE = 0xFD;         // one read gives 0 (an end typed on a terminal)
inline constexpr std::uint8_t FAIL_FOREVER = 0xFE;  // this read and every later one fails
inline constexpr std::uint8_t FAIL_ONCE = 0xFF;     // this read fails, the next goes on

inline constexpr std::size_t MAX_PATTERN = 8;

// The input of a target that reads through a stream: its first byte gives
// the pattern length (1 + byte % 8), the pattern bytes follow, then the data.
// The pattern is used round and round: a chunk entry is handed out over as
// many reads as the reader's capacity needs, an event takes one read, so
// what happens where in the data does not depend on how much a reader asks
// for. At the end of the data every read gives 0, unless a failure came first.
struct chunked_feed {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
    std::uint8_t pattern[MAX_PATTERN] = {CHUNK_REST};
    std::size_t pattern_length = 1;
    std::size_t step = 0;
    std::size_t chunk_left = 0;  // bytes of the current chunk entry not yet handed out
    bool failing = false;

    // Takes the pattern from the front of `input` and keeps the rest as data.
    void take(const std::uint8_t* input, std::size_t length)
    {
        data = input;
        size = length;
        if (size == 0)
            return;
        pattern_length = 1 + data[0] % MAX_PATTERN;
        ++data;
        --size;
        for (std::size_t i = 0; i < pattern_length; ++i) {
            pattern[i] = size != 0 ? data[0] : CHUNK_REST;
            if (size != 0) {
                ++data;
                --size;
            }
        }
    }

    bool exhausted() const { return failing || at == size; }

    static long supply(void* context, unsigned char* into, std::size_t capacity)
    {
        auto& feed = *static_cast<chunked_feed*>(context);
        if (feed.failing)
            return -1;
        if (feed.chunk_left == 0) {
            const std::uint8_t entry = feed.pattern[feed.step++ % feed.pattern_length];
            if (entry == FAIL_FOREVER) {
                feed.failing = true;
                return -1;
            }
            if (entry == FAIL_ONCE)
                return -1;
            if (entry == PAUSE)
                return 0;
            feed.chunk_left = entry < CHUNK_REST ? std::size_t{entry} + 1 : feed.size;
        }
        std::size_t count = feed.size - feed.at;
        if (count > feed.chunk_left)
            count = feed.chunk_left;
        if (count > capacity)
            count = capacity;
        // At the end of the data the entry is used up.
        feed.chunk_left = count == 0 ? 0 : feed.chunk_left - count;
        std::memcpy(into, feed.data + feed.at, count);
        feed.at += count;
        return static_cast<long>(count);
    }
};

// ---- reference: the reading rules ---------------------------------------

// The tests' reference reader, a byte at a time.
using ref_stream = test_support::plain_stream;

inline constexpr int REF_END = STREAM_END;
inline constexpr int REF_ERROR = STREAM_ERROR;

// read_line by the reference. `line` has LINE_SIZE bytes.
inline int ref_read_line(ref_stream& s, unsigned char* line, std::size_t& length)
{
    std::string got;
    const int result = test_support::plain_read_line(s, got);
    if (result == READ_OK) {
        std::memcpy(line, got.data(), got.size());
        line[got.size()] = 0;
        length = got.size();
    }
    return result;
}

inline int ref_read_card(ref_stream& s, card_record& card)
{
    return test_support::plain_read_card(s, card);
}

// The record invariants: each field ends with a zero inside its
// width and holds only zeros after its string; the text slots in use first.
// `context` gives the text for a failure message; it is called only then.
template <typename Context>
void check_record_invariants(const card_record& card, const Context& context)
{
    auto field = [&](const char* bytes, std::size_t width, const char* name) {
        std::size_t n = 0;
        while (n < width && bytes[n] != 0)
            ++n;
        FUZZ_CHECK(n < width, std::string(name) + " has no zero inside its width; " + context());
        for (std::size_t i = n; i < width; ++i)
            FUZZ_CHECK(bytes[i] == 0, std::string(name) + " has a byte after its string: " +
                                          shown(bytes, width) + "; " + context());
    };
    field(card.name, NAME_SIZE, "name");
    field(card.type, TYPE_SIZE, "type");
    bool empty_seen = false;
    for (std::size_t slot = 0; slot < TEXT_LINES; ++slot) {
        field(card.text[slot], TEXT_SIZE, "text");
        if (card.text[slot][0] == 0)
            empty_seen = true;
        else
            FUZZ_CHECK(!empty_seen, "a text slot in use after an empty one; " + context());
    }
    field(card.after_text, AFTER_TEXT_SIZE, "after_text");
    field(card.illustrator, ILLUSTRATOR_SIZE, "illustrator");
    field(card.rarity, RARITY_SIZE, "rarity");
}

// ---- reference: name matching -----------------------------------------

inline int ref_fold(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
}

inline int ref_compare_nocase(const char* a, const char* b)
{
    for (std::size_t i = 0;; ++i) {
        const int x = ref_fold(static_cast<unsigned char>(a[i]));
        const int y = ref_fold(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x - y;
        if (x == 0)
            return 0;
    }
}

inline int ref_compare_nocase_n(const char* a, const char* b, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const int x = ref_fold(static_cast<unsigned char>(a[i]));
        const int y = ref_fold(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x - y;
        if (x == 0)
            return 0;
    }
    return 0;
}

inline int ref_match_part(const char* name, const char* key)
{
    const std::size_t n = std::strlen(name);
    const std::size_t k = std::strlen(key);
    if (k > n)
        return 0;
    for (std::size_t i = 0; i <= n - k; ++i)
        if (ref_compare_nocase_n(name + i, key, k) == 0)
            return static_cast<int>(i + 1);
    return 0;
}

}  // namespace qfind::fuzz
