// next_token over arbitrary lines, three chained calls as the prompt loop
// makes them: positions never go back and never pass the end,
// each word fits its buffer and holds no double quote, the line is left as
// it was, and words and positions are those of the splitting rules,
// worked out here by marking the bytes first.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "console.h"
#include "fuzz_support.h"
#include "word_model.h"

using namespace qfind;
using namespace qfind::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size)
{
    // The line is the input up to its first zero byte. Lines from read_line
    // have at most 255 bytes, but the splitter's contract holds for any.
    std::size_t length = 0;
    while (length < size && input[length] != 0)
        ++length;
    const std::string text(reinterpret_cast<const char*>(input), length);

    // The line and each word buffer have exactly the room the contract
    // promises (the line's length plus one), on the heap, so that a byte
    // read or written past them is caught.
    auto line = std::make_unique<char[]>(length + 1);
    std::memcpy(line.get(), input, length);
    line[length] = 0;

    std::size_t at = 0;
    std::size_t want_at = 0;
    for (int call = 0; call < 3; ++call) {
        auto where = [&] { return "word " + std::to_string(call + 1) + " of " + shown(text); };
        auto word = std::make_unique<char[]>(length + 1);
        std::memset(word.get(), 0x5A, length + 1);
        const std::size_t from = at;
        at = next_token(line.get(), at, word.get());
        std::string want;
        want_at = ref_next_token(text, want_at, want);

        FUZZ_CHECK(at >= from, "position went back from " + std::to_string(from) + " to " + std::to_string(at) + "; " + where());
        FUZZ_CHECK(at <= length, "position " + std::to_string(at) + " past the end; " + where());
        const std::size_t n = strnlen(word.get(), length + 1);
        FUZZ_CHECK(n <= length, "word not zero-terminated inside its buffer; " + where());
        FUZZ_CHECK(n <= at - from, "word longer than the bytes scanned; " + where());
        FUZZ_CHECK(std::memchr(word.get(), '"', n) == nullptr, "double quote in a word; " + where());
        FUZZ_CHECK(want == std::string(word.get(), n),
                   "word " + shown(word.get(), n) + ", reference " + shown(want) + "; " + where());
        FUZZ_CHECK(at == want_at,
                   "position " + std::to_string(at) + ", reference " + std::to_string(want_at) + "; " + where());
        FUZZ_CHECK(std::memcmp(line.get(), text.data(), length) == 0 && line[length] == 0, "line changed; " + where());
    }
    return 0;
}
