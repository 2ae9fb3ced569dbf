// Splitting a typed command line into words.
#include "console.h"

namespace qfind {

std::size_t next_token(const char* line, std::size_t start, char* word)
{
    bool quoted = false;
    bool begun = false;  // only a byte outside quotes begins a word
    std::size_t at = start;
    std::size_t length = 0;
    for (; line[at] != 0; ++at) {
        const char c = line[at];
        if (quoted) {
            if (c == '"')
                quoted = false;
            else
                word[length++] = c;
            continue;
        }
        if (c == '"') {
            quoted = true;
            continue;
        }
        if (c == ' ' || c == '\t') {
            if (begun) {
                ++at;
                break;
            }
            continue;
        }
        begun = true;
        // The comma is left in place, so every later word of the line is empty.
        if (c == ',')
            break;
        word[length++] = c;
    }
    word[length] = 0;
    return at;
}

}  // namespace qfind
