// Code page 932 from Windows' own converter. Each code is converted on its
// own, with the flag that refuses invalid bytes: given a lead byte followed
// by no trail byte, the converter would otherwise take both as one
// character, and a LF after a cut character would be lost.
#include <windows.h>

#include "platform/encoding.h"

namespace qfind {
namespace {

constexpr UINT CODE_PAGE = 932;

std::uint16_t character_of(const unsigned char* bytes, int count)
{
    wchar_t wide[2] = {};
    const int got = MultiByteToWideChar(CODE_PAGE, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(bytes), count,
                                        wide, 2);
    if (got != 1 || (wide[0] >= 0xD800 && wide[0] <= 0xDFFF))
        return 0;
    return static_cast<std::uint16_t>(wide[0]);
}

}  // namespace

bool fill_code_tables(code_tables& tables)
{
    CPINFO info;
    if (!GetCPInfo(CODE_PAGE, &info))
        return false;
    for (unsigned c = 0x80; c < 0x100; ++c) {
        const auto byte = static_cast<unsigned char>(c);
        if (!is_lead_byte(byte)) {
            tables.from_single[c - 0x80] = character_of(&byte, 1);
            continue;
        }
        for (unsigned trail = 0x40; trail < 0x100; ++trail) {
            const unsigned char pair[2] = {byte, static_cast<unsigned char>(trail)};
            if (is_trail_byte(pair[1]))
                tables.from_pair[c - 0x80][trail] = character_of(pair, 2);
        }
    }
    return true;
}

int encode_character(std::uint16_t character, unsigned char* bytes)
{
    const wchar_t wide = static_cast<wchar_t>(character);
    BOOL used_default = FALSE;
    // No best fit: a character the table lacks is lacking, not an
    // approximation of it.
    const int stored = WideCharToMultiByte(CODE_PAGE, WC_NO_BEST_FIT_CHARS, &wide, 1, reinterpret_cast<char*>(bytes),
                                           static_cast<int>(ENCODED_SIZE), nullptr, &used_default);
    return stored > 0 && !used_default ? stored : 0;
}

}  // namespace qfind
