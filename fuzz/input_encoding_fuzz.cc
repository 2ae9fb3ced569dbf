// The input converter (UTF-8 to Shift-JIS) on any bytes: read through the
// converting supply in any sizes it gives what converting the whole gives;
// never more bytes than went in; no byte below 0x40 lost or invented; what
// comes out is Shift-JIS, every lead byte with its trail.
//
// Input: one byte (bits 0-5: the size of each raw read less one; bit 6: a
// read ends after each LF, as a terminal's does), then the typed bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "encoding_checks.h"
#include "fuzz_support.h"
#include "platform/encoding.h"

using namespace qfind;
using namespace qfind::fuzz;

namespace {

struct raw_reads {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::size_t piece;
    bool by_line;

    static long supply(void* context, unsigned char* into, std::size_t capacity)
    {
        auto& raw = *static_cast<raw_reads*>(context);
        std::size_t count = raw.size - raw.at;
        if (count > raw.piece)
            count = raw.piece;
        if (count > capacity)
            count = capacity;
        if (raw.by_line) {
            const void* lf = std::memchr(raw.data + raw.at, '\n', count);
            if (lf)
                count = static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - (raw.data + raw.at)) + 1;
        }
        std::memcpy(into, raw.data + raw.at, count);
        raw.at += count;
        return static_cast<long>(count);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size)
{
    if (size == 0)
        return 0;
    FUZZ_CHECK(load_code_tables(), "no CP932 converter");
    raw_reads raw{input + 1, size - 1, 0, (input[0] & 0x3Fu) + 1, (input[0] & 0x40) != 0};
    const std::string typed(reinterpret_cast<const char*>(raw.data), raw.size);
    const std::string where = "typed " + shown(typed) + " in reads of " + std::to_string(raw.piece);

    std::string whole = typed;
    auto* bytes = reinterpret_cast<unsigned char*>(whole.data());
    const input_step step = convert_input(bytes, whole.size(), bytes, true);
    FUZZ_CHECK(step.taken == typed.size(), "not all taken; " + where);
    FUZZ_CHECK(step.stored <= typed.size(), "more came out than went in; " + where);
    whole.resize(step.stored);

    input_converter converter{raw_reads::supply, &raw};
    std::string read;
    unsigned char buffer[80];
    for (;;) {
        const long got = read_converted(&converter, buffer, sizeof buffer);
        FUZZ_CHECK(got >= 0, "a read failed; " + where);
        if (got == 0)
            break;
        read.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(got));
    }
    FUZZ_CHECK(read == whole, "read " + shown(read) + ", whole " + shown(whole) + "; " + where);
    FUZZ_CHECK(low_bytes(typed.data(), typed.size(), 0x40) == low_bytes(whole.data(), whole.size(), 0x40), "bytes below 0x40 differ: " + shown(whole) + "; " + where);
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const auto c = static_cast<unsigned char>(whole[i]);
        if (!is_lead_byte(c))
            continue;
        FUZZ_CHECK(i + 1 < whole.size() && is_trail_byte(static_cast<unsigned char>(whole[i + 1])),
                   "a lead byte without its trail: " + shown(whole) + "; " + where);
        ++i;
    }
    return 0;
}
