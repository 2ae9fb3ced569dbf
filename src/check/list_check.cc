// The record walk of qfind-check. The list is read with the line reader and
// next_place, exactly as the card reader reads it for a search, so the
// records it counts and the first malformed record it finds are the search's.
// After a malformed record it goes on at the next line that is exactly "--",
// which no search does, to show every broken record in one run.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cardfile.h"
#include "check_internal.h"
#include "check_texts.h"
#include "platform/output.h"
#include "platform/system.h"

namespace qfind {
namespace {

// The facts of the record being read that tell why its separator is wrong.
struct record_facts {
    std::size_t start_line = 0;
    char name[LINE_SIZE] = {};
    std::size_t name_length = 0;
    bool text_full = false;          // the fifth text slot was filled
    bool after_text_empty = false;
    bool empty_name = false;
    std::size_t split_line = 0;      // a line of the record read as two, 0 for none
};

// Names already seen, for the note on a name used twice (with --verbose
// only). The table has a fixed size, so memory stays flat on any list; once
// it is three quarters full no further names are added.
struct name_table {
    static constexpr std::size_t SLOTS = std::size_t{1} << 16;
    struct slot {
        std::uint64_t hash;
        std::size_t line;  // 0 for an empty slot
    };
    slot slots[SLOTS];
    std::size_t used;
};

std::uint64_t hash_name(const char* name, std::size_t length)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (std::size_t at = 0; at < length; ++at)
        hash = (hash ^ static_cast<unsigned char>(name[at])) * 1099511628211ull;
    return hash;
}

// The line of an earlier card with the same name, or 0; records this one.
std::size_t seen_before(name_table& table, const char* name, std::size_t length, std::size_t line)
{
    const std::uint64_t hash = hash_name(name, length);
    for (std::size_t at = hash & (name_table::SLOTS - 1);; at = (at + 1) & (name_table::SLOTS - 1)) {
        name_table::slot& slot = table.slots[at];
        if (slot.line == 0) {
            if (table.used < name_table::SLOTS / 4 * 3) {
                slot = {hash, line};
                ++table.used;
            }
            return 0;
        }
        if (slot.hash == hash)
            return slot.line;
    }
}

// A diagnostic of the walk, told after what the raw bytes up to the stream's
// position have to tell.
void tell(check_run& run, std::size_t line_number, const char* kind, const text_line& message)
{
    raw_advance(*run.scan, run.stream->bytes.next, true);
    report(run, line_number, kind, message);
}

bool is_separator(const char* line, std::size_t length)
{
    return next_place(PLACE_SEPARATOR, line, length) == PLACE_DONE;
}

void add_record(text_line& message, const record_facts& record)
{
    add_shown(message, record.name, record.name_length);
    add_text(message, check_texts::RECORD_FROM);
    add_number(message, record.start_line);
}

// The likely cause of a wrong separator line, when it is recognisable.
void add_cause(text_line& message, const record_facts& record, const char* line, std::size_t length)
{
    std::size_t hyphens = 0;
    while (hyphens < length && line[hyphens] == '-')
        ++hyphens;
    std::size_t first = 0, last = length;
    while (first < last && (line[first] == ' ' || line[first] == '\t'))
        ++first;
    while (last > first && (line[last - 1] == ' ' || line[last - 1] == '\t'))
        --last;
    const bool blanks = (first != 0 || last != length) && is_separator(line + first, last - first);

    const bool cr_left = length != 0 && line[length - 1] == '\r';
    if (cr_left && (record.name_length == 0 || record.name[record.name_length - 1] == '\r' || length == 3)) {
        add_text(message, check_texts::LIKELY);
        add_text(message, check_texts::CAUSE_CR);
    } else if (hyphens == length && length == 1) {
        add_text(message, check_texts::LIKELY);
        add_text(message, check_texts::CAUSE_HYPHEN_ONE);
    } else if (hyphens == length && length > 2) {
        add_text(message, check_texts::LIKELY);
        add_text(message, check_texts::CAUSE_HYPHENS_1);
        add_number(message, length);
        add_text(message, check_texts::CAUSE_HYPHENS_2);
    } else if (blanks) {
        add_text(message, check_texts::LIKELY);
        add_text(message, check_texts::CAUSE_BLANKS);
    } else if (record.split_line != 0) {
        add_text(message, check_texts::LIKELY);
        add_text(message, check_texts::CAUSE_SPLIT_1);
        add_number(message, record.split_line);
        add_text(message, check_texts::CAUSE_SPLIT_2);
    } else if (record.text_full && record.after_text_empty) {
        add_text(message, check_texts::LIKELY);
        add_text(message, check_texts::CAUSE_EMPTY_AFTER_FIVE);
    } else if (record.text_full) {
        add_text(message, check_texts::LIKELY);
        add_text(message, check_texts::CAUSE_SIXTH_TEXT);
    }
}

// A field kept to `width - 1` bytes of its line.
void check_cut(check_run& run, std::size_t line_number, const char* line, std::size_t length, std::size_t width,
               const char* what)
{
    const std::size_t keep = width - 1;
    if (length <= keep)
        return;
    text_line message;
    add_text(message, what);
    const bool inside = cut_inside_character(reinterpret_cast<const unsigned char*>(line), keep);
    if (inside)
        add_text(message, check_texts::CUT_INSIDE);
    add_text(message, check_texts::CUT_LOST);
    // The lost part of a cut character is a byte without its lead.
    add_shown(message, line + keep, length - keep, inside);
    tell(run, line_number, check_texts::WARNING, message);
}

void check_bytes(check_run& run, std::size_t line_number, const char* line, std::size_t length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(line);
    if (cp932_line_valid(bytes, length))
        return;
    text_line message;
    if (looks_like_utf8(bytes, length)) {
        // A whole file in the wrong encoding is one mistake, told once.
        if (run.utf8_told)
            return;
        run.utf8_told = true;
        add_text(message, check_texts::LOOKS_UTF8_1);
        add_text(message, run.name);
        add_text(message, check_texts::LOOKS_UTF8_2);
    } else {
        add_text(message, check_texts::NOT_CP932);
        add_shown(message, line, length);
    }
    tell(run, line_number, check_texts::WARNING, message);
}

// The walk over the list in `stream`, whose raw bytes pass `scan`.
void walk(check_run& run, text_stream& stream, raw_scan& scan, name_table* names)
{
    char line[LINE_SIZE];
    std::size_t length = 0;
    record_facts record;
    int place = PLACE_NAME;
    bool resynchronising = false;
    std::size_t previous = 0;  // line of the last line delivered

    for (;;) {
        // The search tests the end-of-file indicator before each record; a
        // Ctrl-Z ends the list for the checker there as well.
        if ((place == PLACE_NAME || resynchronising) && stream.bytes.end_of_file)
            break;
        const int result = read_line(stream, line, length);
        raw_advance(scan, stream.bytes.next, false);
        if (result == READ_ERROR) {
            run.result.unreadable = true;
            text_line message;
            add_text(message, check_texts::CANNOT_READ);
            tell(run, 0, check_texts::ERROR, message);
            break;
        }
        if (result == READ_END) {
            if (place != PLACE_NAME && !resynchronising) {
                text_line message;
                add_text(message, check_texts::DROPPED);
                add_record(message, record);
                add_text(message, check_texts::DROPS);
                tell(run, record.start_line, check_texts::WARNING, message);
            }
            break;
        }
        const std::size_t at = line_number(stream);
        const bool continued = at == previous;
        if (place != PLACE_NAME && !resynchronising && at > previous + 1) {
            text_line message;
            add_text(message, check_texts::NOTE_COMMENT_1);
            add_number(message, record.start_line);
            add_text(message, check_texts::NOTE_COMMENT_2);
            tell(run, previous + 1, check_texts::NOTE, message);
        }
        previous = at;
        // A line that the fill's test found clean needs no test of its own:
        // it lies whole in the fill, from the clean part on, ended by CR LF.
        const auto taken = static_cast<std::size_t>(stream.bytes.next - stream.bytes.buffer);
        const bool clean = scan.clean_from != nullptr && length < LINE_SIZE - 2 && stream.bytes.next <= scan.clean_to &&
                           taken >= length + 2 + static_cast<std::size_t>(scan.clean_from - stream.bytes.buffer);
        if (!clean)
            check_bytes(run, at, line, length);
        if (resynchronising) {
            if (is_separator(line, length)) {
                resynchronising = false;
                place = PLACE_NAME;
            }
            continue;
        }

        if (place == PLACE_NAME) {
            record = record_facts{};
            record.start_line = at;
            // read_line delivers at most 255 bytes; the bound says so to the compiler.
            record.name_length = length < LINE_SIZE ? length : LINE_SIZE - 1;
            std::memcpy(record.name, line, record.name_length);
            // An empty name is told once the record is read: empty lines
            // at the end of the file are not a card.
            record.empty_name = length == 0;
            if (length != 0 && names != nullptr) {
                if (const std::size_t first = seen_before(*names, line, length, at)) {
                    text_line message;
                    add_text(message, check_texts::NOTE_SAME_NAME_1);
                    add_number(message, first);
                    add_text(message, check_texts::NOTE_SAME_NAME_2);
                    add_shown(message, line, length);
                    tell(run, at, check_texts::NOTE, message);
                }
            }
        } else if (continued && record.split_line == 0) {
            record.split_line = at;
        }
        if (place == PLACE_TEXT + 4 && length != 0)
            record.text_full = true;
        else if (place == PLACE_AFTER_TEXT)
            record.after_text_empty = length == 0;
        else if (place == PLACE_ILLUSTRATOR) {
            check_cut(run, at, line, length, ILLUSTRATOR_SIZE, check_texts::CUT_ILLUSTRATOR);
        } else if (place == PLACE_RARITY) {
            check_cut(run, at, line, length, RARITY_SIZE, check_texts::CUT_RARITY);
        }

        place = next_place(place, line, length);
        if ((place == PLACE_DONE || place == PLACE_MALFORMED) && record.empty_name) {
            text_line message;
            add_text(message, check_texts::EMPTY_NAME);
            tell(run, record.start_line, check_texts::WARNING, message);
        }
        if (place == PLACE_DONE) {
            if (run.result.errors == 0)
                ++run.result.cards;
            place = PLACE_NAME;
        } else if (place == PLACE_MALFORMED) {
            text_line message;
            add_text(message, check_texts::EXPECTED_SEPARATOR);
            add_record(message, record);
            add_text(message, check_texts::FOUND);
            add_shown(message, line, length);
            add_cause(message, record, line, length);
            if (run.result.errors == 0) {
                add_text(message, check_texts::SEARCH_STOPS);
                run.result.first_error_line = at;
            }
            tell(run, at, check_texts::ERROR, message);
            resynchronising = true;
            place = PLACE_NAME;
        }
    }
}

void add_count(text_line& line, std::size_t count, const char* word)
{
    add_number(line, count);
    add_text(line, word);
    if (count != 1)
        add_text(line, check_texts::PLURAL);
}

long read_from(void* context, unsigned char* into, std::size_t capacity)
{
    return read_descriptor(*static_cast<const int*>(context), into, capacity);
}

// The open list file, closed on every way out.
struct open_file {
    int fd;
    explicit open_file(const char* name) : fd(open_for_reading(name)) {}
    open_file(const open_file&) = delete;
    open_file& operator=(const open_file&) = delete;
    ~open_file()
    {
        if (fd >= 0)
            close_descriptor(fd);
    }
};

}  // namespace

void report(check_run& run, std::size_t line_number, const char* kind, const text_line& message)
{
    if (kind == check_texts::ERROR)
        ++run.result.errors;
    else if (kind == check_texts::WARNING)
        ++run.result.warnings;
    else
        ++run.result.notes;
    if (kind == check_texts::NOTE && !run.options->verbose)
        return;
    text_line out;
    add_text(out, run.name);
    if (line_number != 0) {
        add_text(out, ":");
        add_number(out, line_number);
    }
    add_text(out, kind);
    add_text(out, message.bytes);
    out_line(out.bytes);
}

check_result check_list(const char* name, byte_supply supply, void* context, const check_options& options)
{
    // The stream is large; it lives on the heap, as the names do.
    const std::unique_ptr<text_stream> stream(new text_stream);
    check_run run{nullptr, stream.get(), name, &options, {}};
    raw_scan scan{&run, supply, context};
    run.scan = &scan;
    stream_attach(*stream, raw_supply, &scan);
    std::unique_ptr<name_table, decltype(&std::free)> names(nullptr, &std::free);
    if (options.verbose)
        names.reset(static_cast<name_table*>(std::calloc(1, sizeof(name_table))));
    walk(run, *stream, scan, names.get());
    raw_finish(scan, stream->bytes.next);
    return run.result;
}

check_result check_file(const char* name, const check_options& options)
{
    check_result result;
    text_line summary;
    add_text(summary, name);
    open_file file(name);
    if (file.fd < 0) {
        result.unreadable = true;
        add_text(summary, check_texts::ERROR);
        add_text(summary, check_texts::CANNOT_OPEN);
        out_line(summary.bytes);
        return result;
    }
    result = check_list(name, read_from, &file.fd, options);
    add_text(summary, check_texts::SUMMARY_SEPARATOR);
    add_count(summary, result.cards, check_texts::CARD);
    add_text(summary, check_texts::COMMA);
    add_count(summary, result.errors, check_texts::ERROR_WORD);
    add_text(summary, check_texts::COMMA);
    add_count(summary, result.warnings, check_texts::WARNING_WORD);
    if (result.first_error_line != 0) {
        add_text(summary, check_texts::STOPS_AT);
        add_number(summary, result.first_error_line);
        add_text(summary, check_texts::CLOSE);
    }
    if (result.unreadable)
        add_text(summary, check_texts::UNREADABLE);
    out_line(summary.bytes);
    return result;
}

}  // namespace qfind
