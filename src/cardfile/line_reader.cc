// Lines of MS-DOS text, comment lines skipped: the one definition of the
// text rules (CR, Ctrl-Z, zero bytes, 255-byte pieces, comments). Bytes are
// taken in order: those that no rule touches in a run, eight at a time
// where they can be; every other byte, and the end of the bytes at hand,
// one rule at a time.
#include <cstdint>
#include <cstring>

#include "cardfile.h"

namespace qfind {
namespace {

void tell(const text_stream& stream, int what, std::size_t column, std::size_t count)
{
    if (stream.listener != nullptr)
        stream.listener(stream.listen_context, {what, stream.lines_taken + 1, column, count});
}

// A Ctrl-Z was taken: the end of the input. Data that is not typed at a
// terminal ends there for good, and what is at hand after it is dropped.
int ctrl_z_end(text_stream& stream, std::size_t column)
{
    tell(stream, TOLD_CTRL_Z, column, static_cast<std::size_t>(stream.bytes.limit - stream.bytes.next));
    stream.bytes.end_of_file = true;
    if (!stream.terminal) {
        stream.ended = true;
        stream.bytes.next = stream.bytes.limit;
    }
    return STREAM_END;
}

// The data ended (or a read failed) inside a physical line.
int ended_inside_line(text_stream& stream, int result)
{
    if (result == STREAM_END && stream.column != 0) {
        tell(stream, TOLD_LINE_END, stream.column, 0);
        stream.column = 0;
    }
    return result;
}

// A cursor over the source's bytes at hand, kept in locals while a piece is
// read, so that storing a byte never makes the compiler read the stream
// again. `from` is where the count of the line's raw bytes last stood.
struct cursor {
    const unsigned char* at;
    const unsigned char* limit;
    const unsigned char* from;
};

// The raw bytes of the line under way taken so far, up to `at`.
inline std::size_t column_at(const text_stream& stream, const cursor& c)
{
    return stream.column + static_cast<std::size_t>(c.at - c.from);
}

// The source has no byte at hand: brings more, or gives STREAM_END or
// STREAM_ERROR.
[[gnu::noinline]] int refill_at(text_stream& stream, cursor& c)
{
    stream.column = column_at(stream, c);
    stream.bytes.next = c.at;
    const long got = source_refill(stream.bytes);
    c.at = c.from = stream.bytes.next;
    c.limit = stream.bytes.limit;
    if (got == 0)
        return STREAM_END;
    if (got < 0)
        return STREAM_ERROR;
    return *c.at++;
}

inline int raw_at(text_stream& stream, cursor& c)
{
    if (c.at == c.limit) [[unlikely]]
        return refill_at(stream, c);
    return *c.at++;
}

// The bytes of `word` that are Ctrl-Z or below, the only ones a rule
// touches: the high bit of the lowest of them is set, and no bit below it.
inline std::uint64_t special_bytes(std::uint64_t word)
{
    constexpr std::uint64_t ONES = 0x0101010101010101u;
    return (word - (CTRL_Z + 1) * ONES) & ~word & (0x80 * ONES);
}

// One piece of a line, read by the rules. `line` is null when nothing is
// stored; otherwise the bytes up to the first zero byte are stored, and
// that zero, unless the piece is a comment. `took` counts every byte the
// piece holds, its LF included; `length` is the delivered line's length.
struct piece_read {
    std::size_t took = 0;
    std::size_t length = 0;
    int first = -1;  // the piece's first byte, or -1
    int result = 0;  // 0, STREAM_END or STREAM_ERROR
};

piece_read read_piece(text_stream& stream, unsigned char* line)
{
    piece_read piece;
    if (stream.ended) {
        stream.bytes.end_of_file = true;
        piece.result = STREAM_END;
        return piece;
    }
    cursor c{stream.bytes.next, stream.bytes.limit, stream.bytes.next};
    const std::size_t start = column_at(stream, c);
    std::size_t stored = 0;                      // bytes of the piece, hidden ones too
    std::size_t shown = static_cast<std::size_t>(-1);  // where a zero byte ended the delivered line
    std::size_t zero_column = 0;
    // What the listener hears of the piece itself, before what ends it.
    auto tell_piece = [&] {
        if (piece.first == COMMENT_MARK)
            tell(stream, TOLD_COMMENT, start, stored);
        else if (shown < stored)
            tell(stream, TOLD_HIDDEN, zero_column, stored - shown - 1);
    };
    for (;;) {
        // Once the piece's first byte is known, the bytes that no rule
        // touches (those above Ctrl-Z) go in a run, each with one test.
        if (stored != 0) {
            const std::size_t room = PIECE_SIZE - stored;
            const auto at_hand = static_cast<std::size_t>(c.limit - c.at);
            const unsigned char* const end = c.at + (room < at_hand ? room : at_hand);
            const unsigned char* const from = c.at;
            unsigned char* into =
                line != nullptr && shown == static_cast<std::size_t>(-1) && piece.first != COMMENT_MARK ? line + stored
                                                                                                     : nullptr;
            // Eight bytes at a time while no byte of them is Ctrl-Z or below.
            while (end - c.at >= 8) {
                std::uint64_t word = 0;
                std::memcpy(&word, c.at, sizeof word);
                if (special_bytes(word) != 0)
                    break;
                if (into != nullptr) {
                    std::memcpy(into, c.at, sizeof word);
                    into += sizeof word;
                }
                c.at += sizeof word;
            }
            if (into != nullptr) {
                while (c.at != end && *c.at > CTRL_Z)
                    *into++ = *c.at++;
            } else {
                while (c.at != end && *c.at > CTRL_Z)
                    ++c.at;
            }
            stored += static_cast<std::size_t>(c.at - from);
        }
        if (stored == PIECE_SIZE) {
            if (stream.listener != nullptr) {
                tell_piece();
                tell(stream, TOLD_PIECE, column_at(stream, c), 0);
            }
            break;
        }
        int b = raw_at(stream, c);
        bool crlf = false;
        if (b == CR) [[unlikely]] {
            // The byte after a CR is taken as it is, so CR CR LF leaves one CR.
            const std::size_t at = column_at(stream, c) - 1;
            b = raw_at(stream, c);
            crlf = b == LF;
            if (!crlf)
                tell(stream, TOLD_LONE_CR, at, 0);
        }
        if (b <= CTRL_Z) [[unlikely]] {
            if (b < 0) {
                piece.result = b;
                if (stream.listener != nullptr)
                    tell_piece();
                break;
            }
            if (b == CTRL_Z) {
                if (stream.listener != nullptr)
                    tell_piece();
                stream.bytes.next = c.at;
                const std::size_t at = column_at(stream, c) - 1;
                stream.column = at;
                piece.result = ctrl_z_end(stream, at);
                c = {stream.bytes.next, stream.bytes.limit, stream.bytes.next};
                break;
            }
            if (b == LF) {
                if (stream.listener != nullptr) {
                    tell_piece();
                    const std::size_t at = column_at(stream, c) - 1;
                    tell(stream, TOLD_LINE_END, crlf ? at - 1 : at, crlf ? 2 : 1);
                }
                ++stream.lines_taken;
                ++piece.took;
                c.from = c.at;
                stream.column = 0;
                break;
            }
            if (b == 0 && shown == static_cast<std::size_t>(-1)) {
                shown = stored;
                zero_column = column_at(stream, c) - 1;
            }
        }
        if (stored == 0)
            piece.first = b;
        if (line != nullptr && shown == static_cast<std::size_t>(-1) && piece.first != COMMENT_MARK)
            line[stored] = static_cast<unsigned char>(b);
        ++stored;
    }
    stream.column = column_at(stream, c);
    stream.bytes.next = c.at;
    piece.took += stored;
    piece.length = shown < stored ? shown : stored;
    if (piece.first != COMMENT_MARK && line != nullptr)
        line[piece.length] = 0;
    if (piece.result != 0)
        ended_inside_line(stream, piece.result);
    return piece;
}

// read_line and skip_line: `line` is null for skip_line.
int any_line(text_stream& stream, unsigned char* line, std::size_t& length)
{
    for (;;) {
        const std::size_t number = stream.lines_taken + 1;
        const piece_read piece = read_piece(stream, line);
        // A read error loses the bytes of this piece. Whether nothing read
        // means the end or a failure is the end-of-file indicator's to say,
        // even when an earlier read set it.
        if (piece.took == 0 || piece.result == STREAM_ERROR)
            return stream.bytes.end_of_file ? READ_END : READ_ERROR;
        if (piece.first == COMMENT_MARK)
            continue;
        length = piece.length;
        stream.line_number = number;
        return READ_OK;
    }
}

}  // namespace

void listen_to_text(text_stream& stream, text_listener listener, void* context)
{
    stream.listener = listener;
    stream.listen_context = context;
}

int take_byte(text_stream& stream)
{
    if (stream.ended) {
        stream.bytes.end_of_file = true;
        return STREAM_END;
    }
    cursor c{stream.bytes.next, stream.bytes.limit, stream.bytes.next};
    int b = raw_at(stream, c);
    if (b == CR)
        b = raw_at(stream, c);
    stream.column = column_at(stream, c);
    stream.bytes.next = c.at;
    if (b == CTRL_Z)
        return ctrl_z_end(stream, stream.column - 1);
    if (b == LF) {
        ++stream.lines_taken;
        stream.column = 0;
    }
    return b;
}

int peek_byte(text_stream& stream)
{
    if (stream.ended) {
        stream.bytes.end_of_file = true;
        return STREAM_END;
    }
    byte_source& bytes = stream.bytes;
    // The byte after a CR decides; a CR last at hand stays there while the
    // bytes after it are fetched.
    while (bytes.next == bytes.limit || (*bytes.next == CR && bytes.next + 1 == bytes.limit)) {
        const long got = source_refill(bytes);
        if (got == 0)
            return STREAM_END;
        if (got < 0)
            return STREAM_ERROR;
    }
    const unsigned char c = *bytes.next == CR ? bytes.next[1] : *bytes.next;
    return c == CTRL_Z ? STREAM_END : c;
}

void drop_delivered_line(text_stream& stream)
{
    byte_source& bytes = stream.bytes;
    if (bytes.next == bytes.limit || (bytes.next != bytes.start && bytes.next[-1] == LF))
        return;
    const void* lf = std::memchr(bytes.next, LF, static_cast<std::size_t>(bytes.limit - bytes.next));
    if (lf == nullptr) {
        bytes.next = bytes.limit;
        return;
    }
    bytes.next = static_cast<const unsigned char*>(lf) + 1;
    ++stream.lines_taken;
    stream.column = 0;
}

int read_line(text_stream& stream, char* line, std::size_t& length)
{
    return any_line(stream, reinterpret_cast<unsigned char*>(line), length);
}

int read_line(text_stream& stream, char* line)
{
    std::size_t length = 0;
    return read_line(stream, line, length);
}

int skip_line(text_stream& stream, std::size_t& length)
{
    return any_line(stream, nullptr, length);
}

std::size_t line_number(const text_stream& stream)
{
    return stream.line_number;
}

}  // namespace qfind
