// The record walk of qfind-check. The list is read with the line reader and
// next_place, exactly as the card reader reads it for a search, so the
// records it counts and the first malformed record it finds are the search's.
// After a malformed record it goes on at the next line that is exactly "--",
// which no search does, to show every broken record in one run.
//
// The lines of the record being read are kept, up to that next "--", so that
// a malformed record can be explained from its shape (record_causes.cc).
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

// Comment lines in a row that are kept, as lines that might have been text.
constexpr std::size_t KEPT_COMMENTS = 4;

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

bool is_separator(const char* line, std::size_t length)
{
    return next_place(PLACE_SEPARATOR, line, length) == PLACE_DONE;
}

// ---- The walk --------------------------------------------------------------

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
    tell(run, line_number, column_of(line, inside ? keep - 1 : keep), check_texts::WARNING, message);
}

struct byte_state {
    bool cut_lead = false;  // the last piece ended with the lead byte of a character cut in two
};

void check_bytes(check_run& run, byte_state& state, std::size_t line_number, const char* line, std::size_t length,
                 bool continued)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(line);
    std::size_t from = 0, to = length;
    if (continued && state.cut_lead && length != 0 && is_trail_byte(bytes[0])) {
        // The character is whole in the file; only the reader cut it.
        from = 1;
        text_line message;
        add_text(message, check_texts::PIECE_IN_CHARACTER);
        tell(run, line_number, LINE_SIZE - 1, check_texts::WARNING, message);
    }
    state.cut_lead = false;
    bool valid = false;
    if (length == LINE_SIZE - 1 && cp932_invalid_at(bytes, length) == length - 1 && is_lead_byte(bytes[length - 1])) {
        state.cut_lead = true;
        to = length - 1;
        valid = true;
    } else if (from == 0) {
        valid = cp932_line_valid(bytes, length);
    } else {
        valid = cp932_invalid_at(bytes + from, to - from) == to - from;
    }
    // After a byte-order mark, UTF-8 that happens to be valid Shift-JIS
    // too is still UTF-8; the mark itself does not count.
    if (valid && run.bom && !run.utf8_told) {
        const std::size_t skip = line_number == 1 && length >= 3 ? 3 : 0;
        valid = !looks_like_utf8(bytes + skip, length - skip);
    }
    if (valid)
        return;
    text_line message;
    if (looks_like_utf8(bytes + from, to - from)) {
        // A whole file in the wrong encoding is one mistake, told once.
        if (run.utf8_told)
            return;
        run.utf8_told = true;
        add_text(message, run.bom ? check_texts::LOOKS_UTF8_BOM : check_texts::LOOKS_UTF8);
        // A byte-order mark is where the file shows it first.
        const std::size_t told_at = run.bom ? 1 : line_number;
        tell(run, told_at, 1, check_texts::ERROR, message);
        message.count = 0;
        add_text(message, check_texts::CONVERT_1);
        report_under(run, told_at, 1, message, run.name, check_texts::CONVERT_2);
        return;
    }
    add_text(message, check_texts::NOT_CP932);
    add_shown(message, line + from, to - from);
    tell(run, line_number, column_of(line, from + cp932_invalid_at(bytes + from, to - from)), check_texts::WARNING,
         message);
}

void start_record(record_lines& record)
{
    record.count = 0;
    record.overflow = false;
}

void keep_line(record_lines& record, std::size_t line_number, const char* bytes, std::size_t length, int kind)
{
    if (record.count == record_lines::MOST) {
        record.overflow = true;
        return;
    }
    kept_line& kept = record.lines[record.count++];
    kept.line = line_number;
    kept.length = length;
    kept.kind = kind;
    if (bytes != kept.bytes) {
        std::memcpy(kept.bytes, bytes, length);
        kept.bytes[length] = 0;
    }
}

bool all_empty(const record_lines& record)
{
    for (std::size_t at = 0; at < record.count; ++at) {
        if (record.lines[at].length != 0 || record.lines[at].kind == LINE_COMMENT)
            return false;
    }
    return record.count != 0 && !record.overflow;
}

// A record read whole whose name line is no name: an empty line before the
// name, or the tail of a long comment.
void check_name(check_run& run, const record_lines& record)
{
    const kept_line& name = record.lines[0];
    text_line message;
    if (name.kind == LINE_COMMENT_TAIL) {
        add_comment_tail(message, name);
        tell(run, name.line, LINE_SIZE, check_texts::ERROR, message);
    } else if (name.length == 0) {
        add_text(message, check_texts::CAUSE_EMPTY_BEFORE_NAME);
        tell(run, name.line, 1, check_texts::ERROR, message);
    }
}

// read_line, kept out of the walk: the reader's loop over the bytes, the
// time of a check, runs much slower when the compiler inlines it into the
// walk's.
[[gnu::noinline]] int read_next(text_stream& stream, char* line, std::size_t& length)
{
    return read_line(stream, line, length);
}

// The walk over the list in `stream`, whose reader tells `run` what its
// rules did.
void walk(check_run& run, text_stream& stream, name_table* names, record_lines& record)
{
    char scratch[LINE_SIZE];
    std::size_t length = 0;
    int place = PLACE_NAME;
    bool resynchronising = false;
    bool first_error = false;      // the malformed record being read on is the one a search stops at
    std::size_t failed = 0;        // the kept line in its separator's place
    std::size_t previous = 0;      // line of the last line delivered
    byte_state bytes;

    for (;;) {
        if (run.result.output_gone)
            break;
        // The search tests the end-of-file indicator before each record; a
        // Ctrl-Z ends the list for the checker there as well.
        if ((place == PLACE_NAME || resynchronising) && stream.bytes.end_of_file) {
            if (resynchronising)
                tell_malformed(run, record, failed, first_error);
            break;
        }
        // The line is read where it is kept, which spares a copy of each.
        const std::size_t slot = place != PLACE_NAME || resynchronising ? record.count : 0;
        char* line = slot < record_lines::MOST ? record.lines[slot].bytes : scratch;
        const int result = read_next(stream, line, length);
        tell_facts(run);
        if (result == READ_ERROR) {
            if (resynchronising)
                tell_malformed(run, record, failed, first_error);
            run.result.unreadable = true;
            text_line message;
            add_text(message, check_texts::CANNOT_READ);
            add_text(message, last_failure_reason());
            tell(run, 0, 0, check_texts::ERROR, message);
            break;
        }
        if (result == READ_END) {
            if (resynchronising) {
                tell_malformed(run, record, failed, first_error);
            } else if (place != PLACE_NAME && all_empty(record)) {
                text_line message;
                add_text(message, check_texts::NOTE_EMPTY_END);
                tell(run, record.lines[0].line, 1, check_texts::NOTE, message);
            } else if (place != PLACE_NAME) {
                tell_unended(run, record);
            }
            break;
        }
        const std::size_t at = line_number(stream);
        const bool continued = at == previous;
        const bool in_record = place != PLACE_NAME || resynchronising;
        if (in_record && at > previous + 1) {
            // A comment inside a record is harmless as long as the record
            // reads; when it does not, its cause may be a text line taken
            // for a comment.
            if (!resynchronising) {
                text_line message;
                add_text(message, check_texts::NOTE_COMMENT_1);
                add_number(message, record.lines[0].line);
                add_text(message, check_texts::NOTE_COMMENT_2);
                tell(run, previous + 1, 1, check_texts::NOTE, message);
            }
            // The comments go before the line, which moves out of their way.
            if (line != scratch) {
                std::memcpy(scratch, line, length + 1);
                line = scratch;
            }
            for (std::size_t comment = previous + 1; comment < at && comment <= previous + KEPT_COMMENTS; ++comment)
                keep_line(record, comment, "", 0, LINE_COMMENT);
        }
        previous = at;
        if (at == 1 && length >= 3 && std::memcmp(line, "\xEF\xBB\xBF", 3) == 0)
            run.bom = true;
        check_bytes(run, bytes, at, line, length, continued);
        if (!in_record)
            start_record(record);
        const int kind = continued ? LINE_PIECE : run.facts.comment_line == at ? LINE_COMMENT_TAIL : LINE_READ;
        keep_line(record, at, line, length, kind);
        if (resynchronising) {
            if (is_separator(line, length)) {
                tell_malformed(run, record, failed, first_error);
                resynchronising = false;
                place = PLACE_NAME;
            }
            continue;
        }

        if (place == PLACE_NAME && length != 0 && names != nullptr) {
            if (const std::size_t first = seen_before(*names, line, length, at)) {
                text_line message;
                add_text(message, check_texts::NOTE_SAME_NAME_1);
                add_number(message, first);
                add_text(message, check_texts::NOTE_SAME_NAME_2);
                add_shown(message, line, length);
                tell(run, at, 1, check_texts::NOTE, message);
            }
        } else if (place == PLACE_ILLUSTRATOR) {
            check_cut(run, at, line, length, ILLUSTRATOR_SIZE, check_texts::CUT_ILLUSTRATOR);
        } else if (place == PLACE_RARITY) {
            check_cut(run, at, line, length, RARITY_SIZE, check_texts::CUT_RARITY);
        }

        place = next_place(place, line, length);
        if (place == PLACE_DONE) {
            check_name(run, record);
            if (run.result.first_error_line == 0)
                ++run.result.cards;
            place = PLACE_NAME;
        } else if (place == PLACE_MALFORMED) {
            first_error = run.result.first_error_line == 0;
            if (first_error)
                run.result.first_error_line = at;
            failed = record.count - 1;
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

// The stream of a list, closed on every way out.
struct open_stream {
    // The stream is large; it lives on the heap.
    std::unique_ptr<text_stream> stream{new text_stream};
    open_stream() = default;
    open_stream(const open_stream&) = delete;
    open_stream& operator=(const open_stream&) = delete;
    ~open_stream() { stream_close(*stream); }
};

// Checks the list read from `stream`; see check_list.
check_result check_stream(const char* name, text_stream& stream, const check_options& options)
{
    // The kept lines and the names live on the heap too.
    const std::unique_ptr<record_lines> record(new record_lines);
    check_run run{name, &options, {}, {}};
    listen_to_text(stream, hear_text, &run);
    std::unique_ptr<name_table, decltype(&std::free)> names(nullptr, &std::free);
    if (options.verbose)
        names.reset(static_cast<name_table*>(std::calloc(1, sizeof(name_table))));
    walk(run, stream, names.get(), *record);
    tell_facts(run);
    listen_to_text(stream, nullptr, nullptr);
    // When the Ctrl-Z was the last byte at hand, one more read tells
    // whether anything follows it; the rest, which may never end, is left.
    const line_facts& facts = run.facts;
    if (facts.ctrl_z_line != 0 && !facts.after_ctrl_z_told && !run.result.output_gone &&
        source_refill(stream.bytes) > 0) {
        text_line message;
        add_text(message, check_texts::AFTER_CTRL_Z);
        report(run, facts.ctrl_z_line, facts.ctrl_z_column, check_texts::WARNING, message);
    }
    if (run.result.output_gone || run.result.unreadable)
        return run.result;
    text_line message;
    if (run.bom && !run.utf8_told) {
        add_text(message, check_texts::BOM_BEFORE_CP932);
        report(run, 1, 1, check_texts::ERROR, message);
    }
    message.count = 0;
    if (!run.facts.heard) {
        add_text(message, check_texts::EMPTY_FILE);
        report(run, 0, 0, check_texts::WARNING, message);
    } else if (run.result.cards == 0 && run.result.errors == 0) {
        add_text(message, check_texts::NO_CARD);
        report(run, 0, 0, check_texts::WARNING, message);
    }
    return run.result;
}

void put_place(check_run& run, std::size_t line_number, std::size_t column)
{
    out_name(run.name);
    if (line_number != 0) {
        text_line place;
        add_text(place, ":");
        add_number(place, line_number);
        if (column != 0) {
            add_text(place, ":");
            add_number(place, column);
        }
        out_text(place.bytes);
    }
}

void put_message(const text_line& message, const char* name_after, const char* after)
{
    if (name_after == nullptr) {
        out_line(message.bytes);
        return;
    }
    out_text(message.bytes);
    out_name(name_after);
    out_line(after != nullptr ? after : "");
}

}  // namespace

void tell(check_run& run, std::size_t line_number, std::size_t column, const char* kind, const text_line& message)
{
    tell_facts(run);
    report(run, line_number, column, kind, message);
}

std::size_t column_of(const char* line, std::size_t offset)
{
    std::size_t column = 1;
    for (std::size_t at = 0; at < offset; ++at)
        column = line[at] == '\t' ? (column + 7) / 8 * 8 + 1 : column + 1;
    return column;
}

void report(check_run& run, std::size_t line_number, std::size_t column, const char* kind, const text_line& message,
            const char* name_after, const char* after)
{
    if (kind == check_texts::ERROR)
        ++run.result.errors;
    else if (kind == check_texts::WARNING)
        ++run.result.warnings;
    else
        ++run.result.notes;
    run.last_shown = kind != check_texts::NOTE || run.options->verbose;
    if (!run.last_shown)
        return;
    put_place(run, line_number, column);
    out_text(kind);
    put_message(message, name_after, after);
    run.result.output_gone = output_gone();
}

void report_under(check_run& run, std::size_t line_number, std::size_t column, const text_line& message,
                  const char* name_after, const char* after)
{
    if (!run.last_shown)
        return;
    put_place(run, line_number, column);
    out_text(check_texts::NOTE);
    put_message(message, name_after, after);
    run.result.output_gone = output_gone();
}

check_result check_list(const char* name, byte_supply supply, void* context, const check_options& options)
{
    open_stream list;
    stream_attach(*list.stream, supply, context);
    return check_stream(name, *list.stream, options);
}

check_result check_file(const char* name, const check_options& options)
{
    check_result result;
    const bool standard_input = std::strcmp(name, check_texts::STANDARD_INPUT) == 0;
    const char* shown = standard_input ? check_texts::STANDARD_INPUT_NAME : name;
    open_stream list;
    static int standard_input_fd = 0;
    bool opened = false;
    if (standard_input) {
        opened = prepare_standard_input();
        if (opened)
            stream_attach(*list.stream, read_from, &standard_input_fd);
    } else {
        opened = stream_open(*list.stream, name);
    }
    if (!opened) {
        result.unreadable = true;
        out_name(shown);
        out_text(check_texts::ERROR);
        out_text(check_texts::CANNOT_OPEN);
        out_line(last_failure_reason());
        result.output_gone = output_gone();
        return result;
    }
    result = check_stream(shown, *list.stream, options);
    if (!result.output_gone)
        print_summary(shown, result);
    return result;
}

void print_summary(const char* name, check_result& result)
{
    text_line summary;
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
    out_name(name);
    out_line(summary.bytes);
    out_flush();
    result.output_gone = output_gone();
}

}  // namespace qfind
