// The output converter (Shift-JIS to UTF-8, caret notation) on any bytes:
// cut into pieces anywhere it gives what it gives for the whole; what comes
// out is well-formed UTF-8; no byte below 0x40 is lost or invented; at a
// terminal no control byte but LF and tab comes out, and unconverted none
// in 0x80-0x9F either, but within a double-byte character.
//
// Input: one byte (bit 7: caret notation; bits 0-6: the size of each piece
// less one), then the output bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "encoding_checks.h"
#include "fuzz_support.h"
#include "platform/encoding.h"

using namespace qfind;
using namespace qfind::fuzz;

namespace {

std::string converted(const std::uint8_t* data, std::size_t size, std::size_t piece, bool utf8, bool caret)
{
    output_converter converter;
    std::vector<unsigned char> out(OUTPUT_GROWTH * (piece + 1));
    std::string got;
    for (std::size_t at = 0; at < size; at += piece) {
        const std::size_t count = size - at < piece ? size - at : piece;
        got.append(reinterpret_cast<const char*>(out.data()),
                   convert_output(converter, data + at, count, out.data(), utf8, caret));
    }
    got.append(reinterpret_cast<const char*>(out.data()), finish_output(converter, out.data(), utf8, caret));
    return got;
}

// Well-formed UTF-8, walked the plain way: each lead byte says how many
// continuation bytes follow; overlong forms and surrogates are refused.
bool well_formed(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const auto c = static_cast<unsigned char>(text[at]);
        std::size_t more = c < 0x80 ? 0 : c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2 : 9;
        if (more == 9 || at + more >= text.size())
            return false;
        unsigned long value = more == 0 ? c : more == 1 ? c & 0x1Fu : c & 0x0Fu;
        for (std::size_t i = 1; i <= more; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80)
                return false;
            value = value << 6 | (next & 0x3Fu);
        }
        if ((more == 2 && value < 0x800) || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        at += more + 1;
    }
    return true;
}

// Shift-JIS shown at a terminal, walked the plain way: a lead byte and a
// trail byte are a character; every other byte is one of its own and must
// be no control, C1 included.
bool shows_no_control(const std::string& text)
{
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (at + 1 < text.size() && is_lead_byte(c) && is_trail_byte(static_cast<unsigned char>(text[at + 1]))) {
            ++at;
            continue;
        }
        if ((c < 0x20 && c != '\n' && c != '\t') || (c >= 0x7F && c < 0xA0))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size)
{
    if (size == 0)
        return 0;
    FUZZ_CHECK(load_code_tables(), "no CP932 converter");
    const bool caret = (input[0] & 0x80) != 0;
    const std::size_t piece = (input[0] & 0x7Fu) + 1;
    const std::uint8_t* data = input + 1;
    size -= 1;
    const char* text = reinterpret_cast<const char*>(data);

    const std::string whole = converted(data, size, size + 1, true, caret);
    const std::string cut = converted(data, size, piece, true, caret);
    const std::string where = "output " + shown(data, size) + " in pieces of " + std::to_string(piece);
    FUZZ_CHECK(whole == cut, "whole " + shown(whole) + ", cut " + shown(cut) + "; " + where);
    FUZZ_CHECK(well_formed(whole), "not UTF-8: " + shown(whole) + "; " + where);
    if (!caret) {
        FUZZ_CHECK(low_bytes(text, size, 0x40) == low_bytes(whole.data(), whole.size(), 0x40),
                   "bytes below 0x40 differ: " + shown(whole) + "; " + where);
    } else {
        for (const char c : whole) {
            const auto b = static_cast<unsigned char>(c);
            FUZZ_CHECK((b >= 0x20 && b != 0x7F) || b == '\n' || b == '\t',
                       "a control byte came out: " + shown(whole) + "; " + where);
        }
        std::string ends;
        for (std::size_t i = 0; i < size; ++i) {
            if (text[i] == '\n' || text[i] == '\t')
                ends += text[i];
        }
        FUZZ_CHECK(ends == low_bytes(whole.data(), whole.size(), 0x0B),
                   "line ends and tabs differ: " + shown(whole) + "; " + where);
        const std::string bytes = converted(data, size, size + 1, false, true);
        const std::string bytes_cut = converted(data, size, piece, false, true);
        FUZZ_CHECK(bytes == bytes_cut, "unconverted whole " + shown(bytes) + ", cut " + shown(bytes_cut) + "; " + where);
        FUZZ_CHECK(shows_no_control(bytes), "unconverted, a control byte came out: " + shown(bytes) + "; " + where);
        FUZZ_CHECK(ends == low_bytes(bytes.data(), bytes.size(), 0x0B),
                   "unconverted, line ends and tabs differ: " + shown(bytes) + "; " + where);
    }
    return 0;
}
