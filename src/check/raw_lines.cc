// The raw bytes of a card list, looked at once as the stream takes them:
// what the text rules drop (lone CRs, the bytes after a Ctrl-Z) or what a
// NUL hides never reaches the line reader, so it is seen here. Only bytes
// of 0x1A and below matter besides counting, and lines are mostly text, so
// the scan runs from one such byte to the next.
#include <cstdint>
#include <cstring>

#include "check_internal.h"
#include "check_texts.h"
#include "platform/byte_scan.h"

namespace qfind {
namespace {

constexpr unsigned char CR = 0x0D;
constexpr unsigned char LF = 0x0A;
constexpr unsigned char CTRL_Z = 0x1A;
constexpr std::size_t LONGEST_LINE = 254;
constexpr std::size_t PIECE = 255;


// The raw scan keeps no bytes of the line, so its columns count a byte as
// one column.
void tell(raw_scan& scan, std::size_t column, const char* kind, const text_line& message)
{
    report(*scan.run, scan.line, column, kind, message);
}

// A physical line has ended (at an LF, or at the end of the data).
void end_line(raw_scan& scan, bool at_lf, bool after_cr)
{
    check_run& run = *scan.run;
    if (scan.length > LONGEST_LINE) {
        text_line message;
        add_text(message, check_texts::LONG_LINE_1);
        add_number(message, scan.length);
        add_text(message, check_texts::LONG_LINE_2);
        add_number(message, scan.length / PIECE + (at_lf || scan.length % PIECE != 0 ? 1 : 0));
        add_text(message, check_texts::LONG_LINE_3);
        tell(scan, PIECE + 1, check_texts::WARNING, message);
    }
    // A comment line is skipped whatever it holds; only its length matters.
    if (!scan.comment) {
        if (scan.nul_at != 0) {
            text_line message;
            add_text(message, check_texts::NUL_1);
            add_number(message, scan.length - scan.nul_at);
            add_text(message, check_texts::NUL_2);
            tell(scan, scan.nul_at, check_texts::WARNING, message);
        }
        if (scan.lone_crs != 0) {
            text_line message;
            add_text(message, check_texts::LONE_CR);
            add_number(message, scan.lone_crs);
            tell(scan, scan.lone_cr_column != 0 ? scan.lone_cr_column : scan.length + 1, check_texts::WARNING, message);
        }
        if (at_lf && scan.last_is_cr && !after_cr && !run.crcrlf_told) {
            run.crcrlf_told = true;
            text_line message;
            add_text(message, check_texts::CR_CR_LF);
            tell(scan, scan.length, check_texts::WARNING, message);
        }
        if (at_lf && !after_cr && !scan.last_is_cr && !run.lf_only_told) {
            run.lf_only_told = true;
            text_line message;
            add_text(message, check_texts::NOTE_LF_ONLY);
            tell(scan, scan.length + 1, check_texts::NOTE, message);
        }
    }
    ++scan.line;
    scan.length = scan.nul_at = scan.lone_crs = scan.lone_cr_column = 0;
    scan.last_is_cr = scan.comment = false;
}

// A byte that the text rules keep in the line.
void keep(raw_scan& scan, unsigned char c)
{
    if (scan.length == 0 && c == '#') {
        scan.comment = true;
        scan.comment_line = scan.line;
    }
    if (c == 0 && scan.nul_at == 0)
        scan.nul_at = scan.length + 1;
    scan.last_is_cr = c == CR;
    ++scan.length;
}

// A CR that stands before no LF was dropped where the next kept byte goes.
void lone_cr(raw_scan& scan)
{
    if (scan.lone_crs++ == 0)
        scan.lone_cr_column = scan.length + 1;
}

// A Ctrl-Z ends the list for good: the reader takes nothing after it, so
// neither does the scan; what follows it, from `after` on, is only counted.
void end_mark(raw_scan& scan, const unsigned char* after)
{
    scan.ctrl_z_line = scan.line;
    scan.ctrl_z_column = scan.length + 1;
    scan.after_end = after;
}

// The bytes of [at, end), one at a time through the text rules, up to a
// Ctrl-Z.
void scan_slow(raw_scan& scan, const unsigned char* at, const unsigned char* end)
{
    while (at != end) {
        const unsigned char c = *at++;
        if (scan.after_cr) {
            // The byte after a dropped CR is taken as it is.
            scan.after_cr = false;
            if (c == LF) {
                end_line(scan, true, true);
            } else if (c == CTRL_Z) {
                lone_cr(scan);
                end_mark(scan, at);
                return;
            } else {
                if (c != CR)
                    lone_cr(scan);
                keep(scan, c);
            }
            continue;
        }
        if (c == CR)
            scan.after_cr = true;
        else if (c == LF)
            end_line(scan, true, false);
        else if (c == CTRL_Z) {
            end_mark(scan, at);
            return;
        } else
            keep(scan, c);
        // The rest of the line up to the next byte that matters.
        if (scan.length != 0 && !scan.after_cr) {
            const unsigned char* stop = scanner().find_special(at, end);
            scan.length += static_cast<std::size_t>(stop - at);
            scan.last_is_cr = scan.last_is_cr && stop == at;
            at = stop;
        }
    }
}

// The usual block of bytes: text and CR LF pairs (no NUL, no Ctrl-Z, no CR
// but before its LF), with nothing to tell but a line that grew too long.
// False, with nothing done, for any other bytes.
// A line in the middle of the block is shorter than the block, so only the
// line that the first LF ends can be too long.
bool scan_plain(raw_scan& scan, const unsigned char* at)
{
    const block_masks m = scanner().masks(at);
    const std::uint64_t lf = m.lf;
    if ((m.zero | m.ctrl_z) != 0 || m.cr << 1 != lf || (m.cr >> 63) != 0)
        return false;
    std::size_t start = 0;
    if (lf != 0) {
        const auto end = static_cast<std::size_t>(__builtin_ctzll(lf));
        // The CR before the LF is dropped.
        if (scan.length == 0 && end != 0 && at[0] == '#') {
            scan.comment = true;
            scan.comment_line = scan.line;
        }
        scan.length += end - 1;
        if (scan.length > LONGEST_LINE || scan.nul_at != 0 || scan.lone_crs != 0 || scan.last_is_cr) {
            end_line(scan, true, true);
        } else {
            ++scan.line;
            scan.length = 0;
            scan.comment = false;
        }
        scan.line += static_cast<std::size_t>(__builtin_popcountll(lf)) - 1;
        start = static_cast<std::size_t>(63 - __builtin_clzll(lf)) + 1;
        scan.length = 0;
        scan.comment = false;
    }
    if (start < SCAN_BLOCK) {
        if (scan.length == 0 && at[start] == '#') {
            scan.comment = true;
            scan.comment_line = scan.line;
        }
        scan.length += SCAN_BLOCK - start;
        scan.last_is_cr = false;
    }
    return true;
}

// Scans [at, end) and returns where the scan stands: past `end` when it
// met the clean lines of the fill, which it passes in one step. They hold
// nothing to tell, so passing them before the stream has taken them puts
// nothing out of order.
const unsigned char* scan_bytes(raw_scan& scan, const unsigned char* at, const unsigned char* end)
{
    if (scan.clean_from != nullptr && !scan.clean_passed && at <= scan.clean_from && scan.clean_from < end) {
        scan_bytes(scan, at, scan.clean_from);
        scan.line += scan.clean_lines;
        scan.clean_passed = true;
        at = scan.clean_to;
        if (at >= end)
            return at;
    }
    while (at != end && scan.after_end == nullptr) {
        if (!scan.after_cr && static_cast<std::size_t>(end - at) >= SCAN_BLOCK && scan_plain(scan, at)) {
            at += SCAN_BLOCK;
            continue;
        }
        const unsigned char* stop = static_cast<std::size_t>(end - at) > SCAN_BLOCK ? at + SCAN_BLOCK : end;
        scan_slow(scan, at, stop);
        at = stop;
    }
    return at;
}

}  // namespace

long raw_supply(void* context, unsigned char* into, std::size_t capacity)
{
    auto& scan = *static_cast<raw_scan*>(context);
    // The stream asks for more only when it has taken every byte it had.
    scan_bytes(scan, scan.from, scan.to);
    const long got = scan.supply(scan.context, into, capacity);
    scan.from = into;
    scan.to = into + (got > 0 ? got : 0);
    if (got <= 0)
        scan.supply_ended = true;
    // Most bytes are clean text. Tested for the whole fill at once, it
    // spares the walk the CP932 test of each line; the first line of the
    // fill, which began in the last one, is left to the walk.
    // So is the last, which goes on into the next fill.
    scan.clean_from = scan.clean_to = nullptr;
    const unsigned char* last_lf = scan.to;
    while (last_lf != into && last_lf[-1] != LF)
        --last_lf;
    const void* first_lf = std::memchr(into, LF, static_cast<std::size_t>(last_lf - into));
    if (first_lf != nullptr) {
        const auto* from = static_cast<const unsigned char*>(first_lf) + 1;
        if (from < last_lf && cp932_text_clean(from, static_cast<std::size_t>(last_lf - from), scan.clean_lines)) {
            scan.clean_from = from;
            scan.clean_to = last_lf;
            scan.clean_passed = false;
        }
    }
    return got;
}

void raw_advance(raw_scan& scan, const unsigned char* next, bool exact)
{
    if (scan.after_end == nullptr && next > scan.from && next <= scan.to) {
        // Whole blocks only, unless the walk is about to tell something:
        // what a line's raw bytes show is then told before it.
        const auto count = static_cast<std::size_t>(next - scan.from);
        const unsigned char* stop = exact ? next : scan.from + (count & ~(SCAN_BLOCK - 1));
        scan.from = scan_bytes(scan, scan.from, stop);
    }
}

void raw_finish(raw_scan& scan, const unsigned char* next)
{
    raw_advance(scan, next, true);
    // What follows a Ctrl-Z is told from the bytes already read: the data
    // after it may never end.
    const unsigned char* scanned = scan.after_end != nullptr ? scan.after_end : scan.from;
    bool unread = scan.to != scanned;
    if (!unread && !scan.supply_ended && scan.ctrl_z_line != 0) {
        unsigned char rest[64];
        unread = scan.supply(scan.context, rest, sizeof rest) > 0;
    }
    if (scan.after_cr)
        lone_cr(scan);
    if (scan.length != 0 || scan.lone_crs != 0)
        end_line(scan, false, false);
    if (unread && scan.ctrl_z_line != 0) {
        text_line message;
        add_text(message, check_texts::AFTER_CTRL_Z);
        report(*scan.run, scan.ctrl_z_line, scan.ctrl_z_column, check_texts::WARNING, message);
    }
}

}  // namespace qfind
