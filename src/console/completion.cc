// What Tab completes at the prompt: the words of a command as the word
// splitter will take them, and the card names that the command would find,
// read from the side's card list exactly as a search reads it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "cardfile.h"
#include "console.h"
#include "platform/encoding.h"
#include "platform/line_editor.h"
#include "cardfile.h"
#include "search.h"

namespace qfind {
namespace {

// The word that the cursor stands in: which word of the command it is, where
// its typed bytes begin in the line, and what the word splitter makes of
// them so far.
struct word_at_cursor {
    int index = -1;
    std::size_t start = 0;
    char content[COMPLETION_TEXT_SIZE] = {};
};

// A letter stands for the cursor: the word that holds it is the one being
// typed, whether the line ends inside a word, inside quotes or after a
// blank. False when no word can be typed there: after an unquoted comma,
// which leaves every later word empty.
bool find_word(const char* line, word_at_cursor& word)
{
    char marked[COMPLETION_TEXT_SIZE];
    const std::size_t length = std::strlen(line);
    if (length + 2 > sizeof marked)
        return false;
    std::memcpy(marked, line, length);
    marked[length] = 'X';
    marked[length + 1] = 0;
    std::size_t at = 0;
    while (marked[at] != 0) {
        std::size_t start = at;
        const std::size_t next = next_token(marked, at, word.content);
        if (next == at)
            return false;
        while (marked[start] == ' ' || marked[start] == '\t')
            ++start;
        word.start = start;
        ++word.index;
        at = next;
    }
    const std::size_t size = std::strlen(word.content);
    if (size == 0 || word.content[size - 1] != 'X' || at != length + 1)
        return false;
    word.content[size - 1] = 0;
    return true;
}

void add_name(completion& result, const char* name)
{
    if (result.listed < COMPLETION_LISTED)
        std::strcpy(result.names[result.listed++], name);
    ++result.found;
}

// The letters of the side word or of the method word. A word already
// begun with one of them only needs its blank (unless it holds a quote,
// which the blank would fall inside).
void complete_letters(const char* word, const char* typed, const char* letters, int (*meaning)(char),
                      completion& result)
{
    if (typed[0] == 0) {
        for (const char* letter = letters; *letter != 0; ++letter) {
            const char name[2] = {*letter, 0};
            add_name(result, name);
        }
        return;
    }
    if (meaning(typed[0]) < 0 || std::strlen(word) + 2 > sizeof result.replacement)
        return;
    add_name(result, typed);
    if (std::strcmp(word, typed) == 0) {
        std::strcpy(result.replacement, word);
        std::strcat(result.replacement, " ");
    }
}

// The bytes of `name` that a typed word can hold: a double quote can be in
// none, so a name is taken up to it.
std::size_t typeable_length(const char* name, bool& whole)
{
    const char* quote = std::strchr(name, '"');
    whole = quote == nullptr;
    return whole ? std::strlen(name) : static_cast<std::size_t>(quote - name);
}

// The replacement of the typed word by the first `count` bytes of `name`:
// in double quotes when they hold a blank, a tab or a comma, or when the
// word was begun with a quote; closed when the name is complete.
void put_replacement(completion& result, const char* name, std::size_t count, bool complete, bool quoted)
{
    for (std::size_t k = 0; k < count && !quoted; ++k)
        quoted = name[k] == ' ' || name[k] == '\t' || name[k] == ',';
    char* out = result.replacement;
    if (quoted)
        *out++ = '"';
    std::memcpy(out, name, count);
    out += count;
    if (quoted && complete)
        *out++ = '"';
    *out = 0;
}

// The record of the list being read; the list's stream is made for each
// Tab, so that the program carries no second stream's buffer for it.
constinit card_record card = {};

// The card list of the side, open while a Tab reads it.
struct open_list {
    explicit open_list(const char* name)
        : stream(static_cast<text_stream*>(std::malloc(sizeof(text_stream))), &std::free)
    {
        opened = stream && stream_open(*new (stream.get()) text_stream, name);
    }
    ~open_list()
    {
        if (stream)
            stream_close(*stream);
    }
    open_list(const open_list&) = delete;
    open_list& operator=(const open_list&) = delete;
    std::unique_ptr<text_stream, decltype(&std::free)> stream;
    bool opened = false;
};

// The names found so far, by a hash of their bytes, so that a name that
// several cards share is offered once. Past three quarters full, names are
// no longer told apart: they only count.
constexpr std::size_t SEEN_SIZE = 8192;
constinit std::uint64_t seen[SEEN_SIZE] = {};
constinit std::size_t seen_count = 0;

// True when `name` was not seen before in this completion.
bool first_sight(const char* name)
{
    std::uint64_t hash = 14695981039346656037u;
    for (; *name != 0; ++name)
        hash = (hash ^ static_cast<unsigned char>(*name)) * 1099511628211u;
    hash |= 1;  // 0 marks a free place
    if (4 * seen_count >= 3 * SEEN_SIZE)
        return true;
    for (std::size_t at = hash % SEEN_SIZE;; at = (at + 1) % SEEN_SIZE) {
        if (seen[at] == hash)
            return false;
        if (seen[at] == 0) {
            seen[at] = hash;
            ++seen_count;
            return true;
        }
    }
}

// The search word, from the names of the side's list that the command
// would find, each different name once, in the order of the list.
void complete_name(const word_at_cursor& word, const char* line, int side, int method, completion& result)
{
    const char* key = word.content;
    const std::size_t key_length = std::strlen(key);
    const open_list opened(card_list_files[side]);
    if (!opened.opened)
        return;
    text_stream& list = *opened.stream;
    std::memset(seen, 0, sizeof seen);
    seen_count = 0;
    char common[NAME_SIZE] = {};
    std::size_t common_length = 0;
    // The search's own loop: it stops where a search stops.
    while (!list.bytes.end_of_file && read_card(list, card) == READ_OK) {
        const bool hit = method == MATCH_PART ? match_part(card.name, key) != 0
                                              : compare_nocase_n(card.name, key, key_length) == 0;
        if (!hit || !first_sight(card.name))
            continue;
        add_name(result, card.name);
        if (result.found == 1) {
            std::strcpy(common, card.name);
            common_length = std::strlen(common);
            continue;
        }
        // The longest beginning of the first name that every name found
        // shares, compared as a search compares, in whole characters.
        std::size_t shared = 0;
        for (std::size_t at = 0; at < common_length;) {
            const std::size_t step =
                is_lead_byte(static_cast<unsigned char>(common[at])) && at + 1 < common_length ? 2 : 1;
            if (compare_nocase_n(common, card.name, at + step) != 0)
                break;
            at += step;
            shared = at;
        }
        common_length = shared;
    }

    const bool quoted = line[word.start] == '"';
    bool whole = true;
    if (result.found == 1) {
        const std::size_t count = typeable_length(result.names[0], whole);
        put_replacement(result, result.names[0], count, whole, quoted);
        return;
    }
    // Several: what they share goes in when it is more than was typed and
    // the command with it still finds them all.
    common[common_length] = 0;
    const std::size_t count = typeable_length(common, whole);
    common[count] = 0;
    if (count > key_length && (method != MATCH_PART || match_part(common, key) != 0))
        put_replacement(result, common, count, false, quoted);
}

}  // namespace

void complete_command(const char* line, completion& result)
{
    word_at_cursor word;
    if (line[0] == '#' || !find_word(line, word))
        return;
    result.word_start = word.start;
    const char* typed_word = line + word.start;
    if (word.index == 0) {
        complete_letters(typed_word, word.content, "CR", side_of, result);
        return;
    }
    if (word.index == 1) {
        complete_letters(typed_word, word.content, "AFP", method_of, result);
        return;
    }
    if (word.index != 2)
        return;
    char side_word[COMPLETION_TEXT_SIZE];
    char method_word[COMPLETION_TEXT_SIZE];
    const std::size_t at = next_token(line, 0, side_word);
    next_token(line, at, method_word);
    const int side = side_of(side_word[0]);
    const int method = method_of(method_word[0]);
    if (side >= 0 && method >= 0)
        complete_name(word, line, side, method, result);
}

}  // namespace qfind
