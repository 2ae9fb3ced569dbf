// qfind-check --convert: a card list made of UTF-8 text. The text is read
// whole and converted line by line through the platform's converter; only
// when every character has a Shift-JIS form is the list written, so that a
// list is never left half made. Then the list written is checked like any
// other, the report going to standard error.
#include <cstdlib>
#include <cstring>

#include "check.h"
#include "check_internal.h"
#include "check_texts.h"
#include "platform/encoding.h"
#include "platform/output.h"
#include "platform/system.h"
#include "text_bytes.h"

namespace qfind {
namespace {

// Bytes that grow as they come, released on every way out.
struct byte_buffer {
    unsigned char* bytes = nullptr;
    std::size_t count = 0;
    std::size_t capacity = 0;
    byte_buffer() = default;
    byte_buffer(const byte_buffer&) = delete;
    byte_buffer& operator=(const byte_buffer&) = delete;
    ~byte_buffer() { std::free(bytes); }

    // Room for `more` bytes after the ones held: false when there is no
    // memory for them.
    bool reserve(std::size_t more)
    {
        if (more <= capacity - count)
            return true;
        std::size_t wanted = capacity < 65536 ? 65536 : capacity;
        while (wanted - count < more) {
            if (wanted > ~std::size_t{0} / 2)
                return false;
            wanted *= 2;
        }
        auto* grown = static_cast<unsigned char*>(std::realloc(bytes, wanted));
        if (grown == nullptr)
            return false;
        bytes = grown;
        capacity = wanted;
        return true;
    }
};

struct report_sink {
    bool failed = false;
    bool gone = false;
};

void to_standard_error(void* context, const unsigned char* bytes, std::size_t count)
{
    auto& sink = *static_cast<report_sink*>(context);
    if (sink.gone)
        return;
    const int result = write_standard_error(bytes, count);
    sink.failed = sink.failed || result != WRITE_OK;
    sink.gone = result == WRITE_NO_READER;
}

// Reads all of `fd`: -1 when a read failed or memory ran out (`memory` then
// true), 0 otherwise.
int read_all(int fd, byte_buffer& text, bool& memory)
{
    for (;;) {
        if (!text.reserve(65536)) {
            memory = true;
            return -1;
        }
        const long got = read_descriptor(fd, text.bytes + text.count, text.capacity - text.count);
        if (got < 0)
            return -1;
        if (got == 0)
            return 0;
        text.count += static_cast<std::size_t>(got);
    }
}

// "NAME:LINE:COLUMN: error: message"
void tell_error(const char* name, std::size_t line, std::size_t column, const char* message, const char* reason)
{
    out_name(name);
    if (line != 0) {
        text_line place;
        add_text(place, ":");
        add_number(place, line);
        add_text(place, ":");
        add_number(place, column);
        out_text(place.bytes);
    }
    out_text(check_texts::ERROR);
    out_text(message);
    out_line(reason != nullptr ? reason : "");
}

// Converts the line [in, in + count) (no line end) to the end of `list`.
// False, having told the first character that cannot be converted, when one
// cannot.
bool convert_line(const char* name, std::size_t line, const unsigned char* in, std::size_t count, byte_buffer& list)
{
    unsigned char* const out = list.bytes + list.count;
    const input_step step = convert_input(in, count, out, true);
    if (std::memchr(out, UNKNOWN_BYTE, step.stored) == nullptr) {
        list.count += step.stored;
        return true;
    }
    // Character by character, to find it and its column.
    std::size_t column = 1;
    for (std::size_t at = 0; at < count;) {
        const unsigned char c = in[at];
        if (c < 0x80) {
            column = c == '\t' ? (column + 7) / 8 * 8 + 1 : column + 1;
            ++at;
            continue;
        }
        const std::size_t length = utf8_sequence_length(c);
        if (length == 0 || length > count - at || !looks_like_utf8(in + at, length)) {
            tell_error(name, line, column, check_texts::NOT_UTF8, nullptr);
            return false;
        }
        unsigned char code[8];
        const input_step one = convert_input(in + at, length, code, true);
        if (one.stored == 0 || code[0] == UNKNOWN_BYTE) {
            tell_error(name, line, column, check_texts::NO_SHIFT_JIS, nullptr);
            return false;
        }
        // A double-byte character is as wide as two.
        column += one.stored;
        at += length;
    }
    return true;
}

struct memory_supply {
    const unsigned char* bytes;
    std::size_t count;
};

long from_memory(void* context, unsigned char* into, std::size_t capacity)
{
    auto& memory = *static_cast<memory_supply*>(context);
    const std::size_t count = memory.count < capacity ? memory.count : capacity;
    std::memcpy(into, memory.bytes, count);
    memory.bytes += count;
    memory.count -= count;
    return static_cast<long>(count);
}

int convert(const char* name, const char* shown, const check_options& options)
{
    const bool standard_input = name == nullptr;
    int fd = standard_input ? (prepare_standard_input() ? 0 : -1) : open_for_reading(name);
    if (fd < 0) {
        tell_error(shown, 0, 0, check_texts::CANNOT_OPEN, last_failure_reason());
        return 2;
    }
    byte_buffer text;
    bool memory = false;
    const int read = read_all(fd, text, memory);
    const char* reason = last_failure_reason();
    if (!standard_input)
        close_descriptor(fd);
    if (read < 0) {
        if (memory)
            tell_error(shown, 0, 0, check_texts::TOO_LARGE, nullptr);
        else
            tell_error(shown, 0, 0, check_texts::CANNOT_READ, reason);
        return 2;
    }
    if (!load_code_tables()) {
        tell_error(shown, 0, 0, check_texts::NO_CONVERTER, nullptr);
        return 1;
    }

    // One byte or two of Shift-JIS for each one to four of UTF-8, and CR
    // LF for LF: never more than twice as many bytes.
    byte_buffer list;
    if (!list.reserve(text.count * 2 + 2)) {
        tell_error(shown, 0, 0, check_texts::TOO_LARGE, nullptr);
        return 2;
    }
    std::size_t at = text.count >= 3 && std::memcmp(text.bytes, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    bool converted = true;
    for (std::size_t line = 1; at < text.count; ++line) {
        const void* lf = std::memchr(text.bytes + at, LF, text.count - at);
        const std::size_t end = lf != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - text.bytes)
                                              : text.count;
        // CR LF and LF alike end a line; the CRs before the LF go.
        std::size_t content = end;
        while (lf != nullptr && content > at && text.bytes[content - 1] == CR)
            --content;
        converted = convert_line(shown, line, text.bytes + at, content - at, list) && converted;
        if (lf != nullptr) {
            list.bytes[list.count++] = CR;
            list.bytes[list.count++] = LF;
        }
        at = end + 1;
    }
    if (!converted)
        return 1;
    if (write_file_bytes(list.bytes, list.count) != WRITE_OK)
        return 2;

    memory_supply supply{list.bytes, list.count};
    check_result result = check_list(shown, from_memory, &supply, options);
    if (result.output_gone)
        return 2;
    print_summary(shown, result);
    return result.errors != 0 || (options.strict && result.warnings != 0) ? 1 : 0;
}

}  // namespace

int convert_main(const char* name, const check_options& options)
{
    if (name != nullptr && std::strcmp(name, check_texts::STANDARD_INPUT) == 0)
        name = nullptr;
    report_sink sink;
    output_attach(to_standard_error, &sink);
    const int status = convert(name, name != nullptr ? name : check_texts::STANDARD_INPUT_NAME, options);
    out_flush();
    output_attach(nullptr, nullptr);
    return sink.failed ? 2 : status;
}

}  // namespace qfind
