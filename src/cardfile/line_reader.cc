// Lines of MS-DOS text, comment lines skipped: the one place where the text
// rules (CR, Ctrl-Z, zero bytes, 255-byte pieces, comments) are applied.
//
// Most lines are whole in the stream's buffer and hold nothing the rules
// change: the scanner finds their LF (or CR LF) and the line is taken in one
// step. Everything else (a CR not before an LF, a Ctrl-Z, a zero byte, a
// piece of 255 bytes, the end of the buffer in a line) goes the exact way,
// one rule at a time.
#include <cstring>

#include "cardfile.h"

namespace qfind {
namespace {

constexpr unsigned char LF = 0x0A;
constexpr unsigned char CR = 0x0D;
constexpr unsigned char CTRL_Z = 0x1A;

// The most bytes of one piece, its LF not counted.
constexpr std::size_t PIECE = LINE_SIZE - 1;

// The next raw byte, refilling when the buffer is empty.
int raw_byte(text_stream& stream)
{
    if (stream.next == stream.limit) {
        const long got = stream_refill(stream);
        if (got == 0)
            return STREAM_END;
        if (got < 0)
            return STREAM_ERROR;
    }
    return *stream.next++;
}

// A Ctrl-Z was taken: the end of the input. Data that is not typed at a
// terminal ends there for good, and what is buffered after it is dropped.
int ctrl_z_end(text_stream& stream)
{
    stream.end_of_file = true;
    if (!stream.terminal) {
        stream.ended = true;
        stream.next = stream.limit;
    }
    return STREAM_END;
}

// One piece of a line, read by the exact rules. `line` is null when
// nothing is stored; otherwise the bytes up to the first zero byte are
// stored, and that zero, unless the piece is a comment. `took` counts every byte the piece holds, its LF
// included; `length` is the delivered line's length.
struct piece_read {
    std::size_t took = 0;
    std::size_t length = 0;
    int first = -1;  // the piece's first byte, or -1
    int result = 0;  // 0, STREAM_END or STREAM_ERROR
};

[[gnu::noinline]] piece_read exact_piece(text_stream& stream, unsigned char* line)
{
    const auto find = scanner().find_special;
    piece_read piece;
    std::size_t stored = 0;  // bytes of the piece, its LF not counted
    bool zero_seen = false;
    while (stored < PIECE) {
        // The bytes that the rules pass unchanged, as one run.
        if (stream.next != stream.limit) {
            const std::size_t buffered = static_cast<std::size_t>(stream.limit - stream.next);
            const std::size_t room = PIECE - stored;
            const unsigned char* from = stream.next;
            const unsigned char* stop = find(from, from + (room < buffered ? room : buffered));
            const auto run = static_cast<std::size_t>(stop - from);
            if (run != 0) {
                if (stored == 0 && piece.first < 0)
                    piece.first = *from;
                if (piece.first == '#')
                    line = nullptr;
                if (line != nullptr && !zero_seen)
                    std::memcpy(line + stored, from, run);
                stored += run;
                stream.next = stop;
                continue;
            }
        }
        // A refill, a CR, a Ctrl-Z, a zero byte or the LF: one byte by the rules.
        const int c = take_byte(stream);
        if (c < 0) {
            piece.result = c;
            break;
        }
        if (stored == 0 && piece.first < 0)
            piece.first = c;
        if (piece.first == '#')
            line = nullptr;
        if (c == LF) {
            ++piece.took;
            break;
        }
        if (c == 0 && !zero_seen) {
            zero_seen = true;
            piece.length = stored;
        }
        if (line != nullptr && !zero_seen)
            line[stored] = static_cast<unsigned char>(c);
        ++stored;
    }
    piece.took += stored;
    if (!zero_seen)
        piece.length = stored;
    if (line != nullptr)
        line[piece.length] = 0;
    return piece;
}

// read_line and skip_line: `line` is null for skip_line.
[[gnu::noinline]] int any_line(text_stream& stream, unsigned char* line, std::size_t& length)
{
    const auto find = scanner().find_special;
    const auto copy = scanner().copy_plain;
    for (;;) {
        const std::size_t number = stream.lines_taken + 1;
        // The usual line: whole in the buffer, ended by LF or CR LF, and
        // nothing in it that the rules change. A line to be stored is copied
        // as it is scanned, in one pass; if it turns out not to be such a
        // line, what was copied is the start that the exact way stores too.
        const unsigned char* from = stream.next;
        const auto buffered = static_cast<std::size_t>(stream.limit - from);
        if (buffered != 0) {
            const unsigned char* to = from + (buffered < PIECE ? buffered : PIECE);
            const unsigned char* stop = line != nullptr && *from != '#' ? copy(from, to, line) : find(from, to);
            const auto run = static_cast<std::size_t>(stop - from);
            if (run < PIECE && run < buffered && (*stop == LF || (*stop == CR && run + 1 < buffered && stop[1] == LF))) {
                stream.next = stop + (*stop == LF ? 1 : 2);
                ++stream.lines_taken;
                if (run != 0 && *from == '#')
                    continue;
                if (line != nullptr)
                    line[run] = 0;
                length = run;
                stream.line_number = number;
                return READ_OK;
            }
        }
        const piece_read piece = exact_piece(stream, line);
        // A read error loses the bytes of this piece. Whether nothing read
        // means the end or a failure is the end-of-file indicator's to say,
        // even when an earlier read set it.
        if (piece.took == 0 || piece.result == STREAM_ERROR)
            return stream.end_of_file ? READ_END : READ_ERROR;
        if (piece.first == '#')
            continue;
        length = piece.length;
        stream.line_number = number;
        return READ_OK;
    }
}

// The same, with the usual line taken first and inline: whole in the
// buffer, far enough from its end that the line, its CR and its LF lie
// inside it, and ended by LF or CR LF. With at least a piece and two bytes
// buffered the bounds need no more tests. Everything else, comment lines
// included, goes to any_line.
[[gnu::always_inline]] inline int next_line(text_stream& stream, unsigned char* line, std::size_t& length)
{
    const unsigned char* from = stream.next;
    if (static_cast<std::size_t>(stream.limit - from) >= PIECE + 2 && *from != '#') {
        const unsigned char* to = from + PIECE;
        const unsigned char* stop = line != nullptr ? scanner().copy_plain(from, to, line) : scanner().find_special(from, to);
        const unsigned char c = *stop;
        if (stop != to && (c == LF || (c == CR && stop[1] == LF))) {
            stream.next = stop + (c == LF ? 1 : 2);
            stream.line_number = ++stream.lines_taken;
            const auto run = static_cast<std::size_t>(stop - from);
            if (line != nullptr)
                line[run] = 0;
            length = run;
            return READ_OK;
        }
    }
    return any_line(stream, line, length);
}

}  // namespace

int take_byte(text_stream& stream)
{
    if (stream.ended) {
        stream.end_of_file = true;
        return STREAM_END;
    }
    int c = raw_byte(stream);
    // The byte after a CR is taken as it is, so CR CR LF leaves one CR.
    if (c == CR)
        c = raw_byte(stream);
    if (c == CTRL_Z)
        return ctrl_z_end(stream);
    if (c == LF)
        ++stream.lines_taken;
    return c;
}

int peek_byte(text_stream& stream)
{
    if (stream.ended) {
        stream.end_of_file = true;
        return STREAM_END;
    }
    // The byte after a CR decides; a CR last in the buffer stays there while
    // the bytes after it are fetched.
    while (stream.next == stream.limit || (*stream.next == CR && stream.next + 1 == stream.limit)) {
        const long got = stream_refill(stream);
        if (got == 0)
            return STREAM_END;
        if (got < 0)
            return STREAM_ERROR;
    }
    const unsigned char c = *stream.next == CR ? stream.next[1] : *stream.next;
    return c == CTRL_Z ? STREAM_END : c;
}

void drop_delivered_line(text_stream& stream)
{
    if (stream.next == stream.limit || (stream.next != stream.buffer && stream.next[-1] == LF))
        return;
    const void* lf = std::memchr(stream.next, LF, static_cast<std::size_t>(stream.limit - stream.next));
    if (lf == nullptr) {
        stream.next = stream.limit;
        return;
    }
    stream.next = static_cast<const unsigned char*>(lf) + 1;
    ++stream.lines_taken;
}

int read_line(text_stream& stream, char* line, std::size_t& length)
{
    return next_line(stream, reinterpret_cast<unsigned char*>(line), length);
}

int read_line(text_stream& stream, char* line)
{
    std::size_t length = 0;
    return read_line(stream, line, length);
}

int skip_line(text_stream& stream, std::size_t& length)
{
    return next_line(stream, nullptr, length);
}

std::size_t line_number(const text_stream& stream)
{
    return stream.line_number;
}

}  // namespace qfind
