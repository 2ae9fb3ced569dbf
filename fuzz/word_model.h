// The reference for the command word splitter, written in another form than
// next_token: every byte from the start on is first marked with its part
// (a quote, a byte inside quotes, a blank, a comma or another byte outside
// quotes), and the word and the next position are then read off the marks.
// So a rule the program gets wrong is not repeated here by a copied loop.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qfind::fuzz {

enum class word_mark { QUOTE, INSIDE, BLANK, COMMA, OTHER };

// The part of each byte of `line` from `start` to its end. Only the quotes
// before a byte decide whether it is inside quotes.
inline std::vector<word_mark> mark_bytes(const std::string& line, std::size_t start)
{
    std::vector<word_mark> marks;
    bool inside = false;
    for (std::size_t i = start; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            marks.push_back(word_mark::QUOTE);
            inside = !inside;
        } else if (inside) {
            marks.push_back(word_mark::INSIDE);
        } else if (c == ' ' || c == '\t') {
            marks.push_back(word_mark::BLANK);
        } else if (c == ',') {
            marks.push_back(word_mark::COMMA);
        } else {
            marks.push_back(word_mark::OTHER);
        }
    }
    return marks;
}

// The word that begins at or after `start`, into `word`, and the position
// where the next word is looked for. The word begins at the first byte
// outside quotes that is no blank (a comma too); it ends at the first blank
// or comma outside quotes from there on, which a blank is taken with and a
// comma is not. Its bytes are the ones inside quotes and the other bytes
// outside quotes before that end.
inline std::size_t ref_next_token(const std::string& line, std::size_t start, std::string& word)
{
    const std::vector<word_mark> marks = mark_bytes(line, start);
    std::size_t begin = 0;
    while (begin < marks.size() && marks[begin] != word_mark::OTHER && marks[begin] != word_mark::COMMA)
        ++begin;
    std::size_t end = begin;
    while (end < marks.size() && marks[end] != word_mark::BLANK && marks[end] != word_mark::COMMA)
        ++end;
    word.clear();
    for (std::size_t i = 0; i < end; ++i)
        if (marks[i] == word_mark::INSIDE || marks[i] == word_mark::OTHER)
            word += line[start + i];
    if (end == marks.size())
        return line.size();
    return start + (marks[end] == word_mark::BLANK ? end + 1 : end);
}

}  // namespace qfind::fuzz
