// What the two encoding fuzz targets both look at.
#pragma once

#include <cstddef>
#include <string>

namespace qfind::fuzz {

// The bytes of `text` below `below`, in order: no conversion may lose or
// invent a line end, a blank or a digit.
inline std::string low_bytes(const char* text, std::size_t size, unsigned below)
{
    std::string low;
    for (std::size_t i = 0; i < size; ++i) {
        if (static_cast<unsigned char>(text[i]) < below)
            low += text[i];
    }
    return low;
}

}  // namespace qfind::fuzz
