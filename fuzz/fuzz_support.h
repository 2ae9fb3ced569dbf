// What the fuzz targets share: a check that stops the run with a message, a
// byte supply that hands out an input in chunks of a pattern chosen by the
// fuzzer (with failing reads and typed ends of input among them), and plain
// reference models of the program's reading and matching rules, written
// byte by byte so that they share nothing with the program's fast paths.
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
#include "platform/text_stream.h"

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
// The pattern is used round and round, one entry a read. At the end of the
// data every read gives 0, unless a failure came first.
struct chunked_feed {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
    std::uint8_t pattern[MAX_PATTERN] = {CHUNK_REST};
    std::size_t pattern_length = 1;
    std::size_t step = 0;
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
        const std::uint8_t entry = feed.pattern[feed.step++ % feed.pattern_length];
        if (entry == FAIL_FOREVER) {
            feed.failing = true;
            return -1;
        }
        if (entry == FAIL_ONCE)
            return -1;
        if (entry == PAUSE)
            return 0;
        std::size_t count = feed.size - feed.at;
        if (entry < CHUNK_REST && count > std::size_t{entry} + 1)
            count = std::size_t{entry} + 1;
        if (count > capacity)
            count = capacity;
        std::memcpy(into, feed.data + feed.at, count);
        feed.at += count;
        return static_cast<long>(count);
    }
};

// ---- reference: the text-mode byte source and read_line ----------------

inline constexpr int REF_END = -1;
inline constexpr int REF_ERROR = -2;

// Reads the same supply as a text_stream would, refill by refill with the
// same capacity, so that both see the same chunks, ends and failures.
struct ref_stream {
    byte_supply supply = nullptr;
    void* context = nullptr;
    std::vector<unsigned char> chunk = std::vector<unsigned char>(STREAM_BUFFER_SIZE);
    std::size_t next = 0;
    std::size_t limit = 0;
    bool end_of_file = false;
    bool error = false;
    bool terminal = false;  // a typed Ctrl-Z ends only what was typed so far
    bool ended = false;     // a Ctrl-Z has ended the data for good

    // As stream_attach: nothing buffered, both indicators clear.
    void attach(byte_supply new_supply, void* new_context)
    {
        supply = new_supply;
        context = new_context;
        next = limit = 0;
        end_of_file = error = terminal = ended = false;
    }

    int raw()
    {
        if (ended) {
            end_of_file = true;
            return REF_END;
        }
        if (next == limit) {
            next = limit = 0;
            long got = supply(context, chunk.data(), chunk.size());
            if (got == 0) {
                end_of_file = true;
                return REF_END;
            }
            if (got < 0) {
                error = true;
                return REF_ERROR;
            }
            limit = static_cast<std::size_t>(got);
        }
        return chunk[next++];
    }

    // CR is dropped and the byte after it taken untested; Ctrl-Z is the end,
    // for good unless it was typed at a terminal.
    int getc()
    {
        int c = raw();
        if (c == 0x0D)
            c = raw();
        if (c == 0x1A) {
            end_of_file = true;
            ended = !terminal;
            return REF_END;
        }
        return c;
    }
};

// read_line, step by step. `line` has LINE_SIZE bytes.
inline int ref_read_line(ref_stream& s, unsigned char* line, std::size_t& length)
{
    for (;;) {
        std::size_t stored = 0;
        int status = 0;
        while (stored < LINE_SIZE - 1) {
            const int c = s.getc();
            if (c < 0) {
                status = c;
                break;
            }
            line[stored++] = static_cast<unsigned char>(c);
            if (c == '\n')
                break;
        }
        if (stored == 0 || status == REF_ERROR)
            return s.end_of_file ? READ_END : READ_ERROR;
        line[stored] = 0;
        std::size_t content = 0;
        while (line[content] != 0)
            ++content;
        if (content != 0 && line[content - 1] == '\n')
            line[--content] = 0;
        if (line[0] == '#')
            continue;
        length = content;
        return READ_OK;
    }
}

// ---- reference: read_card ----------------------------------------------

inline int ref_read_card(ref_stream& s, card_record& card)
{
    std::memset(&card, 0, sizeof card);
    unsigned char line[LINE_SIZE];
    std::size_t length = 0;
    auto next_line = [&]() { return ref_read_line(s, line, length); };
    auto copy = [&](char* field, std::size_t keep) {
        std::memcpy(field, line, length < keep ? length : keep);
    };
    int r = next_line();
    if (r != READ_OK)
        return r;
    copy(card.name, NAME_SIZE - 1);
    if ((r = next_line()) != READ_OK)
        return r;
    copy(card.type, TYPE_SIZE - 1);
    for (std::size_t slot = 0; slot < TEXT_LINES; ++slot) {
        if ((r = next_line()) != READ_OK)
            return r;
        if (length == 0)
            break;
        copy(card.text[slot], TEXT_SIZE - 1);
    }
    if ((r = next_line()) != READ_OK)
        return r;
    copy(card.after_text, AFTER_TEXT_SIZE - 1);
    if ((r = next_line()) != READ_OK)
        return r;
    copy(card.illustrator, ILLUSTRATOR_SIZE - 1);
    if ((r = next_line()) != READ_OK)
        return r;
    copy(card.rarity, RARITY_SIZE - 1);
    if ((r = next_line()) != READ_OK)
        return r;
    return length == 2 && line[0] == '-' && line[1] == '-' ? READ_OK : READ_ERROR;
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
