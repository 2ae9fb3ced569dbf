// Plain readers of card list text, one byte at a time and straight from the
// rules, with none of the buffering or scanning of the program's own
// readers. The tests and the fuzz targets run both on the same bytes and
// compare.
#pragma once

#include <cstddef>
#include <cstring>
#include <random>
#include <string>

#include "cardfile.h"
#include "cardfile.h"

namespace qfind::test_support {

// The one reference reader of the tests and the fuzz targets. It takes its
// bytes from a byte_supply one at a time (its own read size, whatever the
// program's buffer is), so it sees the same data, ends and failures as a
// text_stream on the same kind of supply, and keeps the same indicators.
struct plain_stream {
    byte_supply supply = nullptr;
    void* context = nullptr;
    bool terminal = false;
    bool end_of_file = false;
    bool error = false;
    bool ended = false;          // a Ctrl-Z ended data that is no terminal's
    std::size_t lines_taken = 0;  // LF bytes taken
    std::size_t line_number = 0;  // where the last delivered line began

    void attach(byte_supply new_supply, void* new_context)
    {
        *this = plain_stream{};
        supply = new_supply;
        context = new_context;
    }

    int raw()
    {
        unsigned char byte = 0;
        const long got = supply(context, &byte, 1);
        if (got == 0) {
            end_of_file = true;
            return STREAM_END;
        }
        if (got < 0) {
            error = true;
            return STREAM_ERROR;
        }
        return byte;
    }

    // A CR is dropped and the byte after it taken untested for CR; a Ctrl-Z
    // is the end, for good unless typed at a terminal; every LF is counted.
    int getc()
    {
        if (ended) {
            end_of_file = true;
            return STREAM_END;
        }
        int c = raw();
        if (c == '\r')
            c = raw();
        if (c == 0x1A) {
            end_of_file = true;
            ended = !terminal;
            return STREAM_END;
        }
        if (c == '\n')
            ++lines_taken;
        return c;
    }
};

// read_line by the rules: pieces of at most 255 bytes up to an LF, the
// content up to the first zero byte, the LF cut, comment pieces skipped.
inline int plain_read_line(plain_stream& source, std::string& line)
{
    for (;;) {
        const std::size_t number = source.lines_taken + 1;
        std::string piece;
        int stop = 0;
        while (piece.size() < LINE_SIZE - 1) {
            const int c = source.getc();
            if (c < 0) {
                stop = c;
                break;
            }
            piece += static_cast<char>(c);
            if (c == '\n')
                break;
        }
        if (piece.empty() || stop == STREAM_ERROR)
            return source.end_of_file ? READ_END : READ_ERROR;
        line = piece.substr(0, piece.find('\0'));
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        if (piece[0] != '#') {
            source.line_number = number;
            return READ_OK;
        }
    }
}

// read_card by the rules, into a record cleared whole first.
inline int plain_read_card(plain_stream& source, card_record& card)
{
    std::memset(&card, 0, sizeof card);
    std::string line;
    auto put = [&line](char* field, std::size_t width) {
        std::memcpy(field, line.data(), line.size() < width - 1 ? line.size() : width - 1);
    };
    int result = plain_read_line(source, line);
    if (result != READ_OK)
        return result;
    put(card.name, NAME_SIZE);
    if ((result = plain_read_line(source, line)) != READ_OK)
        return result;
    put(card.type, TYPE_SIZE);
    for (std::size_t slot = 0; slot < TEXT_LINES; ++slot) {
        if ((result = plain_read_line(source, line)) != READ_OK)
            return result;
        if (line.empty())
            break;
        put(card.text[slot], TEXT_SIZE);
    }
    if ((result = plain_read_line(source, line)) != READ_OK)
        return result;
    put(card.after_text, AFTER_TEXT_SIZE);
    if ((result = plain_read_line(source, line)) != READ_OK)
        return result;
    put(card.illustrator, ILLUSTRATOR_SIZE);
    if ((result = plain_read_line(source, line)) != READ_OK)
        return result;
    put(card.rarity, RARITY_SIZE);
    if ((result = plain_read_line(source, line)) != READ_OK)
        return result;
    return line == "--" ? READ_OK : READ_ERROR;
}

// One random line without its line end: 0 to 600 bytes (just around the
// 255-byte piece size too), with CR, Ctrl-Z and zero bytes now and then, Shift-JIS
// and ASCII capitals, or one of a few lines that mean something to a reader.
inline std::string random_line(std::mt19937& random)
{
    static const char* const common[] = {"--", "--", "", "", "#", "# comment", "Gate", "\x83J\x81[\x83h"};
    const unsigned kind = random() % 20;
    if (kind < 6)
        return common[random() % 8];
    if (kind < 8) {
        // Plain lines just around one and two pieces.
        static const std::size_t edges[] = {253, 254, 255, 256, 509, 510, 511};
        return std::string(edges[random() % 7], static_cast<char>('a' + random() % 26));
    }
    std::size_t length = random() % 80;
    if (kind < 11)
        length = 250 + random() % 351;
    std::string out;
    for (std::size_t j = 0; j < length; ++j) {
        const unsigned pick = random() % 200;
        char c = static_cast<char>('a' + pick % 26);
        if (pick == 0)
            c = '\r';
        else if (pick == 1)
            c = '\0';
        else if (pick == 2 && random() % 4 == 0)
            c = '\x1a';
        else if (pick < 12)
            c = static_cast<char>(0x81 + pick);
        else if (pick < 20)
            c = static_cast<char>('A' + pick);
        out += c;
    }
    return out;
}

// CR LF mostly, else LF, CR CR LF, or a lone CR that joins two lines.
inline const char* random_line_end(std::mt19937& random)
{
    const unsigned end = random() % 10;
    return end < 6 ? "\r\n" : end < 8 ? "\n" : end < 9 ? "\r\r\n" : "\r";
}

// Random card list text that goes wrong in every way the line rules care
// about.
inline std::string random_card_text(std::mt19937& random, std::size_t lines)
{
    std::string out;
    for (std::size_t i = 0; i < lines; ++i)
        out += random_line(random) + random_line_end(random);
    return out;
}

// The lines of one record, all but its separator: name, type, 0 to 5 text
// lines (an empty line after fewer than five), after-text, illustrator and
// rarity. `line` puts a line in, `field` makes a line's bytes; an empty
// text line becomes "t".
template <class Line, class Field>
void record_lines(std::mt19937& random, Line&& line, Field&& field)
{
    line(field());
    line(field());
    const unsigned text = random() % 6;
    for (unsigned t = 0; t < text; ++t) {
        const std::string body = field();
        line(body.empty() ? "t" : body);
    }
    if (text < 5)
        line("");
    line(field());
    line(field());
    line(field());
}

// Random records, most of them well formed, with comment lines, text blocks
// of 0 to 5 lines, and now and then a line too many or too few.
inline std::string random_records(std::mt19937& random, std::size_t records)
{
    std::string out;
    auto line = [&](const std::string& body) {
        if (random() % 12 == 0)
            out += std::string("#") + random_line(random) + "\r\n";
        out += body;
        out += random() % 8 == 0 ? random_line_end(random) : "\r\n";
    };
    auto field = [&] {
        std::string body = random_line(random);
        if (!body.empty() && body[0] == '#')
            body[0] = 'x';
        return body;
    };
    for (std::size_t r = 0; r < records; ++r) {
        record_lines(random, line, field);
        if (random() % 10 == 0)
            line(field());
        line("--");
    }
    return out;
}

}  // namespace qfind::test_support
