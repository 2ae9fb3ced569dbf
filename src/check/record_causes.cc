// Why a record does not read as a card, found from its shape and the lines
// around it: the usual mistakes (an empty line too many or too few, a
// missing separator, a sixth text line, a line read as a comment or cut in
// two) are each undone in turn on the kept lines, and the one that makes
// them read as whole cards is the cause. Undoing a missing line is a guess
// among several, and is told as a likely cause.
#include <cstring>

#include "cardfile.h"
#include "check_internal.h"
#include "check_texts.h"
#include "text_bytes.h"

namespace qfind {
namespace {

// How much of a field the note on a malformed record shows.
constexpr std::size_t SHOWN_BYTES = 24;

constexpr std::size_t NONE = ~std::size_t{0};

bool is_separator(const char* line, std::size_t length)
{
    return next_place(PLACE_SEPARATOR, line, length) == PLACE_DONE;
}

struct line_view {
    const char* bytes;
    std::size_t length;
};

// True when `lines` read as whole cards, each with a name and no "--" but
// its separator, and nothing after the last one's separator.
bool reads_as_cards(const line_view* lines, std::size_t count)
{
    int place = PLACE_NAME;
    for (std::size_t at = 0; at < count; ++at) {
        if (place == PLACE_NAME && lines[at].length == 0)
            return false;
        if (place != PLACE_SEPARATOR && is_separator(lines[at].bytes, lines[at].length))
            return false;
        place = next_place(place, lines[at].bytes, lines[at].length);
        if (place == PLACE_MALFORMED)
            return false;
        if (place == PLACE_DONE)
            place = PLACE_NAME;
    }
    return count != 0 && place == PLACE_NAME;
}

// One mistake undone on the kept lines.
struct undoing {
    bool comments_read = false;  // the skipped comment lines read as lines
    bool pieces_joined = false;  // a cut line read as one
    bool tails_dropped = false;  // the pieces of comment lines skipped too
    std::size_t dropped = NONE;  // these kept lines left out
    std::size_t dropped_too = NONE;
    std::size_t added = NONE;    // a line put in before this kept line (count: at the end)
    const char* added_bytes = "";
};

bool undone_reads(const record_lines& record, const undoing& undo)
{
    line_view views[record_lines::MOST + 1];
    std::size_t count = 0;
    for (std::size_t at = 0; at <= record.count; ++at) {
        if (at == undo.added)
            views[count++] = {undo.added_bytes, std::strlen(undo.added_bytes)};
        if (at == record.count)
            break;
        const kept_line& line = record.lines[at];
        if (at == undo.dropped || at == undo.dropped_too || (line.kind == LINE_COMMENT && !undo.comments_read) ||
            (line.kind == LINE_PIECE && undo.pieces_joined) || (line.kind == LINE_COMMENT_TAIL && undo.tails_dropped))
            continue;
        // A comment's bytes are not kept; it is a line that is no separator.
        views[count++] = line.kind == LINE_COMMENT ? line_view{"#", 1} : line_view{line.bytes, line.length};
    }
    return reads_as_cards(views, count);
}

// The place each kept line was read for, up to the one in the separator's
// place; -1 for a comment line, and for the lines after the record's shape
// ended or went wrong.
void places_of(const record_lines& record, int* places)
{
    int place = PLACE_NAME;
    for (std::size_t at = 0; at < record.count; ++at) {
        const kept_line& line = record.lines[at];
        if (line.kind == LINE_COMMENT || place == PLACE_MALFORMED || place == PLACE_DONE) {
            places[at] = -1;
            continue;
        }
        places[at] = place;
        place = next_place(place, line.bytes, line.length);
    }
}

constexpr int CAUSE_NONE = 0;
constexpr int CAUSE_SHAPE = 1;  // the separator line itself; its text is in the message already
constexpr int CAUSE_EMPTY_BEFORE_NAME = 2;
constexpr int CAUSE_COMMENT_TAIL = 3;
constexpr int CAUSE_SPLIT = 4;
constexpr int CAUSE_COMMENT_TEXT = 5;
constexpr int CAUSE_EMPTY_IN_TEXT = 6;
constexpr int CAUSE_EMPTY_AFTER_FIVE = 7;
constexpr int CAUSE_EMPTY_LINE = 8;
constexpr int CAUSE_SIXTH_TEXT = 9;
constexpr int CAUSE_NO_SEPARATOR = 10;
constexpr int CAUSE_NO_EMPTY_LINE = 11;

struct cause {
    int what = CAUSE_NONE;
    std::size_t at = 0;  // the kept line it is told at
};

// A short line with a hyphen, or one of dashes and blanks alone.
bool looks_like_separator(const kept_line& line)
{
    const bool hyphen = std::memchr(line.bytes, '-', line.length) != nullptr;
    if (line.length <= 4 && hyphen)
        return true;
    return line.length != 0 && std::strspn(line.bytes, "-=_~ \t\r") == line.length;
}

std::size_t first_of_kind(const record_lines& record, int kind)
{
    for (std::size_t at = 0; at < record.count; ++at) {
        if (record.lines[at].kind == kind)
            return at;
    }
    return NONE;
}

// The mistake that, undone, makes the kept lines read as whole cards. The
// one in the separator's place is record.lines[failed].
cause find_cause(const record_lines& record, std::size_t failed, const int* places)
{
    if (record.overflow)
        return {};
    undoing undo;
    if (record.lines[0].kind == LINE_COMMENT_TAIL) {
        undo.tails_dropped = true;
        if (undone_reads(record, undo))
            return {CAUSE_COMMENT_TAIL, 0};
        undo = {};
    }
    if (record.lines[0].length == 0) {
        std::size_t empty = 0;
        while (empty < record.count && record.lines[empty].length == 0)
            ++empty;
        // Every empty line before the name goes.
        line_view views[record_lines::MOST];
        std::size_t count = 0;
        for (std::size_t at = empty; at < record.count; ++at) {
            if (record.lines[at].kind != LINE_COMMENT)
                views[count++] = {record.lines[at].bytes, record.lines[at].length};
        }
        if (reads_as_cards(views, count))
            return {CAUSE_EMPTY_BEFORE_NAME, 0};
    }
    if (const std::size_t piece = first_of_kind(record, LINE_PIECE); piece != NONE) {
        undo.pieces_joined = true;
        if (undone_reads(record, undo))
            return {CAUSE_SPLIT, piece != 0 ? piece - 1 : 0};  // the piece may open the record
        undo = {};
    }
    if (const std::size_t comment = first_of_kind(record, LINE_COMMENT); comment != NONE) {
        undo.comments_read = true;
        if (undone_reads(record, undo))
            return {CAUSE_COMMENT_TEXT, comment};
        undo = {};
    }
    for (std::size_t at = 1; at < record.count; ++at) {
        if (record.lines[at].kind != LINE_READ || places[at] < 0)
            continue;
        undo.dropped = at;
        if (!undone_reads(record, undo))
            continue;
        if (record.lines[at].length == 0) {
            if (places[at] > PLACE_TEXT && places[at] < PLACE_AFTER_TEXT)
                return {CAUSE_EMPTY_IN_TEXT, at};
            return {places[at] == PLACE_AFTER_TEXT ? CAUSE_EMPTY_AFTER_FIVE : CAUSE_EMPTY_LINE, at};
        }
        if (places[at] == PLACE_AFTER_TEXT)
            return {CAUSE_SIXTH_TEXT, at};
    }
    // A sixth text line and the empty line that ends the text after it.
    for (std::size_t at = 1; at + 1 < record.count; ++at) {
        if (places[at] != PLACE_AFTER_TEXT || record.lines[at].length == 0 || record.lines[at + 1].length != 0)
            continue;
        undo.dropped = at;
        undo.dropped_too = at + 1;
        if (undone_reads(record, undo))
            return {CAUSE_SIXTH_TEXT, at};
    }
    undo = {};
    // A file that ends inside its last card lacks that separator; told
    // as such, not as a cause. A line in the separator's place that looks
    // like one is a separator mistyped, not the next card's name.
    undo.added = failed;
    undo.added_bytes = "--";
    if (failed < record.count && !looks_like_separator(record.lines[failed]) && undone_reads(record, undo))
        return {CAUSE_NO_SEPARATOR, failed};
    undo.added_bytes = "";
    for (std::size_t at = 2; at < failed; ++at) {
        if (places[at] < PLACE_TEXT || places[at] >= PLACE_AFTER_TEXT || record.lines[at].kind != LINE_READ)
            continue;
        undo.added = at;
        if (undone_reads(record, undo))
            return {CAUSE_NO_EMPTY_LINE, at};
    }
    return {};
}

// The cause that the separator line itself shows, when it shows one.
const char* separator_shape(const record_lines& record, std::size_t failed, std::size_t& hyphens)
{
    const char* line = record.lines[failed].bytes;
    const std::size_t length = record.lines[failed].length;
    hyphens = 0;
    while (hyphens < length && line[hyphens] == '-')
        ++hyphens;
    std::size_t first = 0, last = length;
    while (first < last && (line[first] == ' ' || line[first] == '\t'))
        ++first;
    while (last > first && (line[last - 1] == ' ' || line[last - 1] == '\t'))
        --last;
    const bool blanks = (first != 0 || last != length) && is_separator(line + first, last - first);
    const kept_line& name = record.lines[0];
    const bool cr_left = length != 0 && line[length - 1] == '\r';
    if (cr_left && (name.length == 0 || name.bytes[name.length - 1] == '\r' || length == 3))
        return check_texts::CAUSE_CR;
    if (hyphens == length && length == 1)
        return check_texts::CAUSE_HYPHEN_ONE;
    if (hyphens == length && length > 2)
        return check_texts::CAUSE_HYPHENS_1;
    if (blanks)
        return check_texts::CAUSE_BLANKS;
    return nullptr;
}

// "read as name: line 60, empty; type: line 61 "..."; text: lines 62-64; ..."
void add_read_as(text_line& message, const record_lines& record, std::size_t failed, const int* places)
{
    add_text(message, check_texts::NOTE_READ_AS);
    bool first = true;
    for (std::size_t at = 0; at <= failed; ++at) {
        const int place = places[at];
        if (place < 0)
            continue;
        const kept_line& line = record.lines[at];
        if (!first)
            add_text(message, check_texts::PLACE_SEPARATOR);
        first = false;
        add_text(message, check_texts::PLACE_NAMES[place]);
        if (place >= PLACE_TEXT && place < PLACE_AFTER_TEXT) {
            // The text block as one: its lines, up to the empty line that
            // ends it or the fifth.
            // Comment lines among them are skipped.
            std::size_t last = at;
            for (std::size_t next = at + 1; next <= failed; ++next) {
                if (places[next] < 0)
                    continue;
                if (places[next] <= place || places[next] >= PLACE_AFTER_TEXT)
                    break;
                last = next;
            }
            std::size_t text_end = last;
            if (record.lines[last].length == 0) {
                text_end = NONE;
                for (std::size_t before = last; before > at;) {
                    if (places[--before] >= 0) {
                        text_end = before;
                        break;
                    }
                }
            }
            if (text_end == NONE || (text_end == at && line.length == 0)) {
                add_text(message, check_texts::NO_TEXT);
            } else if (text_end == at) {
                add_text(message, check_texts::AT_LINE);
                add_number(message, line.line);
                add_text(message, " ");
                add_short(message, line.bytes, line.length);
            } else {
                add_text(message, check_texts::AT_LINES);
                add_number(message, line.line);
                add_text(message, check_texts::LINE_TO);
                add_number(message, record.lines[text_end].line);
            }
            at = last;
            continue;
        }
        add_text(message, check_texts::AT_LINE);
        add_number(message, line.line);
        if (line.length == 0) {
            add_text(message, check_texts::IS_EMPTY);
        } else {
            add_text(message, " ");
            add_short(message, line.bytes, line.length);
        }
    }
}

// The first line of the error for `why`; gives its column.
std::size_t add_cause(text_line& message, const cause& why, const record_lines& record, const char* shape,
                      std::size_t hyphens)
{
    const kept_line& at = record.lines[why.at];
    std::size_t column = 1;
    switch (why.what) {
    case CAUSE_SHAPE:
        add_text(message, shape);
        if (shape == check_texts::CAUSE_HYPHENS_1) {
            message.count = 0;
            add_text(message, check_texts::CAUSE_HYPHENS_1);
            add_number(message, hyphens);
            add_text(message, check_texts::CAUSE_HYPHENS_2);
        }
        break;
    case CAUSE_EMPTY_BEFORE_NAME:
        add_text(message, check_texts::CAUSE_EMPTY_BEFORE_NAME);
        break;
    case CAUSE_COMMENT_TAIL:
        add_comment_tail(message, at);
        column = LINE_SIZE;
        break;
    case CAUSE_SPLIT: {
        std::size_t bytes = at.length, pieces = 1;
        for (std::size_t next = why.at + 1; next < record.count && record.lines[next].kind == LINE_PIECE; ++next) {
            bytes += record.lines[next].length;
            ++pieces;
        }
        add_text(message, check_texts::CAUSE_SPLIT_1);
        add_number(message, bytes);
        add_text(message, check_texts::CAUSE_SPLIT_2);
        add_number(message, pieces);
        add_text(message, check_texts::CAUSE_SPLIT_3);
        column = LINE_SIZE;
        break;
    }
    case CAUSE_COMMENT_TEXT:
        add_text(message, check_texts::CAUSE_COMMENT_TEXT);
        break;
    case CAUSE_EMPTY_IN_TEXT:
        add_text(message, check_texts::CAUSE_EMPTY_IN_TEXT);
        break;
    case CAUSE_EMPTY_AFTER_FIVE:
        add_text(message, check_texts::CAUSE_EMPTY_AFTER_FIVE);
        break;
    case CAUSE_EMPTY_LINE:
        add_text(message, check_texts::CAUSE_EMPTY_LINE);
        break;
    case CAUSE_SIXTH_TEXT:
        add_text(message, check_texts::CAUSE_SIXTH_TEXT);
        break;
    case CAUSE_NO_SEPARATOR:
        add_text(message, check_texts::CAUSE_NO_SEPARATOR);
        break;
    case CAUSE_NO_EMPTY_LINE:
        add_text(message, check_texts::CAUSE_NO_EMPTY_LINE);
        break;
    default:
        add_text(message, check_texts::EXPECTED_SEPARATOR);
        add_shown(message, at.bytes, at.length);
        break;
    }
    return column;
}

}  // namespace

void add_short(text_line& message, const char* bytes, std::size_t length)
{
    if (length <= SHOWN_BYTES) {
        add_shown(message, bytes, length);
        return;
    }
    std::size_t keep = 0;
    while (keep < SHOWN_BYTES - 4) {
        const bool pair = is_lead_byte(static_cast<unsigned char>(bytes[keep])) &&
                          is_trail_byte(static_cast<unsigned char>(bytes[keep + 1]));
        keep += pair ? 2 : 1;
    }
    add_shown(message, bytes, keep);
    add_text(message, check_texts::SHOWN_CUT);
}

void add_comment_tail(text_line& message, const kept_line& tail)
{
    add_text(message, check_texts::CAUSE_COMMENT_TAIL_1);
    add_number(message, tail.length + LINE_SIZE - 1);
    add_text(message, check_texts::CAUSE_COMMENT_TAIL_2);
    add_short(message, tail.bytes, tail.length);
    add_text(message, check_texts::CAUSE_COMMENT_TAIL_3);
}

void tell_malformed(check_run& run, const record_lines& record, std::size_t failed, bool first_error)
{
    int places[record_lines::MOST];
    places_of(record, places);
    const kept_line& found = record.lines[failed];
    std::size_t hyphens = 0;
    const char* shape = separator_shape(record, failed, hyphens);
    cause why = shape != nullptr ? cause{CAUSE_SHAPE, failed} : find_cause(record, failed, places);
    if (why.what == CAUSE_NONE)
        why.at = failed;
    const kept_line& at = record.lines[why.at];
    text_line message;
    const std::size_t column = add_cause(message, why, record, shape, hyphens);
    const bool at_found = why.what == CAUSE_NONE || why.what == CAUSE_SHAPE;
    tell(run, at_found ? found.line : at.line, column, check_texts::ERROR, message);

    text_line note;
    if (!at_found) {
        add_text(note, check_texts::NOTE_FOUND_1);
        add_shown(note, found.bytes, found.length);
        add_text(note, check_texts::NOTE_FOUND_2);
        if (first_error)
            add_text(note, check_texts::NOTE_STOPS_TOO);
        report_under(run, found.line, 1, note);
    } else if (first_error) {
        add_text(note, check_texts::NOTE_STOPS);
        report_under(run, found.line, 1, note);
    }
    note.count = 0;
    add_read_as(note, record, failed, places);
    report_under(run, record.lines[0].line, 1, note);
}

void tell_unended(check_run& run, const record_lines& record)
{
    int places[record_lines::MOST];
    places_of(record, places);
    const cause why = find_cause(record, record.count, places);
    text_line message;
    if (why.what == CAUSE_NONE) {
        add_text(message, check_texts::DROPPED);
        tell(run, record.lines[0].line, 1, check_texts::WARNING, message);
        return;
    }
    const std::size_t column = add_cause(message, why, record, nullptr, 0);
    tell(run, record.lines[why.at].line, column, check_texts::ERROR, message);
    message.count = 0;
    add_text(message, check_texts::DROPPED);
    report_under(run, record.lines[0].line, 1, message);
    message.count = 0;
    add_read_as(message, record, record.count - 1, places);
    report_under(run, record.lines[0].line, 1, message);
}

}  // namespace qfind
