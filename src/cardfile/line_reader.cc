// Lines of MS-DOS text, comment lines skipped.
#include <cstring>

#include "cardfile.h"

namespace qfind {

namespace {

// read_line piece by piece, for all that the usual case leaves: comment
// lines, long lines, the text rules, the end of the buffer or of the input.
[[gnu::noinline]] int read_pieces(text_stream& stream, unsigned char* bytes, std::size_t& length,
                                  std::size_t& written)
{
    for (;;) {
        // One piece: at most 255 bytes, up to and including an LF.
        const line_bytes piece = stream_read_line_bytes(stream, bytes, LINE_SIZE - 1);
        // The piece may have written 64 bytes past those it stored; the
        // zero below goes among them.
        const std::size_t reach = piece.stored + 64 < LINE_SIZE ? piece.stored + 64 : LINE_SIZE;
        if (reach > written)
            written = reach;
        // A read error loses the bytes of this piece. Whether nothing read
        // means the end or a failure is the end-of-file indicator's to say,
        // even when an earlier read set it.
        if (piece.stored == 0 || piece.result == STREAM_ERROR)
            return stream.end_of_file ? READ_END : READ_ERROR;
        bytes[piece.stored] = 0;
        std::size_t count = piece.stored;
        // A piece begins on the line after the last LF taken; a piece cut
        // at 255 bytes or by a Ctrl-Z leaves the next one on the same line.
        stream.line_begin = stream.lines_ended + 1;
        if (bytes[count - 1] == '\n') {
            bytes[--count] = 0;
            ++stream.lines_ended;
        }
        // A zero byte ends the line there; what follows it in the piece is dropped.
        if (piece.has_zero)
            count = std::strlen(reinterpret_cast<const char*>(bytes));
        if (bytes[0] != '#') {
            length = count;
            return READ_OK;
        }
    }
}

}  // namespace

int read_line(text_stream& stream, char* line, std::size_t& length, std::size_t& written)
{
    auto* bytes = reinterpret_cast<unsigned char*>(line);
    // Most lines are whole in the stream's buffer with nothing in them that
    // the text rules change: one copy, and the line is there. The copy may
    // have written 64 bytes from the line's end on.
    const long run = stream_take_plain_line(stream, bytes, LINE_SIZE - 1);
    written = 0;
    if (run >= 0) {
        const auto count = static_cast<std::size_t>(run);
        written = count + 64 < LINE_SIZE ? count + 64 : LINE_SIZE;
        bytes[count] = 0;
        stream.line_begin = ++stream.lines_ended;
        if (bytes[0] != '#') {
            length = count;
            return READ_OK;
        }
    }
    return read_pieces(stream, bytes, length, written);
}

int skip_line(text_stream& stream, std::size_t& length)
{
    for (;;) {
        const unsigned char* start = stream.next;
        const long run = stream_skip_plain_line(stream, LINE_SIZE - 1);
        if (run < 0)
            break;
        stream.line_begin = ++stream.lines_ended;
        if (run == 0 || *start != '#') {
            length = static_cast<std::size_t>(run);
            return READ_OK;
        }
    }
    char line[LINE_SIZE];
    return read_line(stream, line, length);
}

std::size_t line_number(const text_stream& stream)
{
    return stream.line_begin;
}

int read_line(text_stream& stream, char* line, std::size_t& length)
{
    std::size_t written = 0;
    return read_line(stream, line, length, written);
}

int read_line(text_stream& stream, char* line)
{
    std::size_t length = 0;
    return read_line(stream, line, length);
}

}  // namespace qfind
