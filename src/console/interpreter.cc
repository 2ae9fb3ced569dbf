// Carrying out one command of three words.
#include <cstddef>

#include "console.h"
#include "platform/output.h"
#include "cardfile.h"
#include "search.h"
#include "texts.h"

namespace qfind {
namespace {

bool is_missing(const char* word)
{
    return word == nullptr || word[0] == 0;
}

// Prints a message group and refuses the command.
template <std::size_t N>
int refuse(const char* const (&lines)[N])
{
    for (const char* line : lines)
        out_line(line);
    return -1;
}

// The stream of the card list and its buffer, far larger than a small
// stack should hold. One list is open at a time, so one stream serves every
// command. Zero-initialised, so that nothing runs before main.
constinit text_stream list_stream;

// The card list of one command, closed on every way out of run_query.
struct card_list {
    text_stream& stream = list_stream;
    card_list() = default;
    card_list(const card_list&) = delete;
    card_list& operator=(const card_list&) = delete;
    ~card_list() { stream_close(stream); }
};

}  // namespace

int side_of(char letter)
{
    switch (letter) {
    case 'C': case 'c': return SIDE_CORP;
    case 'R': case 'r': return SIDE_RUNNER;
    default: return -1;
    }
}

int method_of(char letter)
{
    switch (letter) {
    case 'A': case 'a': return MATCH_EXACT;
    case 'F': case 'f': return MATCH_PREFIX;
    case 'P': case 'p': return MATCH_PART;
    default: return -1;
    }
}

int run_query(const char* side_word, const char* method_word, const char* key)
{
    if (is_missing(side_word) || is_missing(method_word) || is_missing(key))
        return refuse(FORMAT_MESSAGE);
    const int side = side_of(side_word[0]);
    if (side < 0)
        return refuse(SIDE_MESSAGE);
    const int method = method_of(method_word[0]);
    if (method < 0)
        return refuse(METHOD_MESSAGE);

    card_list list;
    if (!stream_open(list.stream, card_list_files[side])) {
        out_line(MSG_OPEN_FAILED);
        return -1;
    }
    if (search_cards(list.stream, key, method) != 0) {
        out_line(MSG_SEARCH_FAILED);
        return -1;
    }
    return 0;
}

}  // namespace qfind
