// read_line over arbitrary bytes, handed out in chunks of a fuzzer-chosen
// pattern with failing reads and typed ends among them. Every call is
// checked against the line rules and against the byte-by-byte
// reference model: same result, same line, same length, same indicators.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "cardfile.h"
#include "fuzz_support.h"

using namespace qfind;
using namespace qfind::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size)
{
    chunked_feed feed, ref_feed;
    feed.take(input, size);
    ref_feed.take(input, size);

    // Kept from one input to the next, since their buffers are large;
    // attaching starts them afresh.
    static text_stream real;
    static ref_stream ref;
    text_stream* stream = &real;
    stream_attach(real, chunked_feed::supply, &feed);
    ref.attach(chunked_feed::supply, &ref_feed);

    // Exactly LINE_SIZE bytes on the heap, so that a byte written past the
    // buffer is caught.
    auto line = std::make_unique<char[]>(LINE_SIZE);
    unsigned char want[LINE_SIZE];

    // Every call takes at least one byte or one read of the supply, so this
    // many calls reach the end of any input; then a few more at the end.
    const std::size_t calls = 2 * feed.size + 2 * MAX_PATTERN + 4;
    for (std::size_t call = 0; call < calls; ++call) {
        // Built only when a check fails.
        auto where = [&] { return "call " + std::to_string(call) + " at byte " + std::to_string(feed.at); };
        std::memset(line.get(), 0xA5, LINE_SIZE);
        std::size_t length = 9999;
        const int result = read_line(*stream, line.get(), length);
        std::size_t want_length = 0;
        const int want_result = ref_read_line(ref, want, want_length);

        FUZZ_CHECK(result == READ_OK || result == READ_END || result == READ_ERROR, where());
        FUZZ_CHECK(result == want_result,
                   "result " + std::to_string(result) + ", reference " + std::to_string(want_result) + "; " + where());
        FUZZ_CHECK(stream->bytes.end_of_file == ref.end_of_file, "end-of-file indicator; " + where());
        FUZZ_CHECK(stream->bytes.error == ref.error, "error indicator; " + where());
        if (result == READ_END)
            FUZZ_CHECK(stream->bytes.end_of_file, "READ_END with the end-of-file indicator clear; " + where());
        if (result == READ_ERROR) {
            FUZZ_CHECK(!stream->bytes.end_of_file, "READ_ERROR with the end-of-file indicator set; " + where());
            FUZZ_CHECK(stream->bytes.error, "READ_ERROR with the error indicator clear; " + where());
        }
        if (result != READ_OK) {
            // Nothing buffered and nothing more to come: only ends and failures follow.
            if (feed.exhausted() && stream->bytes.next == stream->bytes.limit)
                break;
            continue;
        }

        const std::size_t n = strnlen(line.get(), LINE_SIZE);
        FUZZ_CHECK(n < LINE_SIZE, "delivered line not zero-terminated; " + where());
        FUZZ_CHECK(n <= LINE_SIZE - 1, where());
        FUZZ_CHECK(length == n, "length " + std::to_string(length) + " for a line of " + std::to_string(n) + "; " + where());
        FUZZ_CHECK(n == 0 || line[n - 1] != '\n', "LF at the end of a delivered line; " + where());
        FUZZ_CHECK(line[0] != '#', "a comment line delivered; " + where());
        // An LF ends a piece and a Ctrl-Z ends the input, so neither is ever inside a line.
        FUZZ_CHECK(std::memchr(line.get(), '\n', n) == nullptr, "LF inside a delivered line; " + where());
        FUZZ_CHECK(std::memchr(line.get(), 0x1A, n) == nullptr, "Ctrl-Z inside a delivered line; " + where());
        FUZZ_CHECK(length == want_length && std::memcmp(line.get(), want, n + 1) == 0,
                   "line " + shown(line.get(), n) + ", reference " + shown(want, want_length) + "; " + where());
    }
    return 0;
}
