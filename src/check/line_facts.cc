// What the line reader tells of the bytes its text rules drop or cut, made
// into diagnostics: long lines, NUL bytes, lone CRs, CR CR LF and LF-alone
// line ends, and bytes after a Ctrl-Z. The facts of a physical line are
// gathered until the reader has moved on to the next line, then told at
// once, so that a comment line, which is told as such, is told nothing else.
#include "cardfile.h"
#include "check_internal.h"
#include "check_texts.h"

namespace qfind {
namespace {

void tell_at(check_run& run, std::size_t line, std::size_t column, const char* kind, const text_line& message)
{
    report(run, line, column, kind, message);
}

}  // namespace

void tell_facts(check_run& run)
{
    line_facts& facts = run.facts;
    if (!facts.ended)
        return;
    facts.ended = false;
    const std::size_t line = facts.ended_line;
    // The reader's columns count every raw byte; here a byte is a column.
    if (facts.ended_pieces != 0) {
        const std::size_t bytes = facts.ended_column - facts.ended_lone_crs;
        text_line message;
        add_text(message, check_texts::LONG_LINE_1);
        add_number(message, bytes);
        add_text(message, check_texts::LONG_LINE_2);
        add_number(message, facts.ended_pieces + 1);
        add_text(message, check_texts::LONG_LINE_3);
        tell_at(run, line, PIECE_SIZE + 1, check_texts::WARNING, message);
    }
    // A comment line is skipped whatever it holds; only its length matters.
    if (facts.ended_comment)
        return;
    // CR CR LF: the first CR is dropped, the second kept, and the LF ends
    // the line on its own.
    const bool cr_cr_lf = facts.ended_count == 1 && facts.ended_last_lone_cr != 0 &&
                          facts.ended_last_lone_cr + 1 == facts.ended_column;
    const std::size_t lone_crs = facts.ended_lone_crs - (cr_cr_lf ? 1 : 0);
    if (lone_crs != 0) {
        text_line message;
        add_text(message, check_texts::LONE_CR);
        add_number(message, lone_crs);
        tell_at(run, line, facts.ended_lone_cr_column + 1, check_texts::WARNING, message);
    }
    if (cr_cr_lf && !run.crcrlf_told) {
        run.crcrlf_told = true;
        text_line message;
        add_text(message, check_texts::CR_CR_LF);
        tell_at(run, line, facts.ended_column, check_texts::WARNING, message);
    }
    if (facts.ended_count == 1 && !cr_cr_lf && !run.lf_only_told) {
        run.lf_only_told = true;
        text_line message;
        add_text(message, check_texts::NOTE_LF_ONLY);
        tell_at(run, line, facts.ended_column + 1, check_texts::NOTE, message);
    }
}

void hear_text(void* context, const text_event& event)
{
    check_run& run = *static_cast<check_run*>(context);
    line_facts& facts = run.facts;
    facts.heard = true;
    // What the reader tells of a line that has ended (a comment, hidden
    // bytes) may still come; anything of a later line ends it for good.
    if (facts.ended && event.line != facts.ended_line)
        tell_facts(run);
    if (event.what == TOLD_COMMENT) {
        if (event.column == 0) {
            facts.comment_line = event.line;
            if (facts.ended)
                facts.ended_comment = true;
            else
                facts.comment = true;
        }
        return;
    }
    if (event.what == TOLD_HIDDEN) {
        text_line message;
        add_text(message, check_texts::NUL_1);
        add_number(message, event.count);
        add_text(message, check_texts::NUL_2);
        tell_at(run, event.line, event.column + 1, check_texts::WARNING, message);
        return;
    }
    tell_facts(run);
    switch (event.what) {
    case TOLD_LONE_CR:
        if (facts.lone_crs++ == 0)
            facts.lone_cr_column = event.column;
        facts.last_lone_cr = event.column + 1;
        break;
    case TOLD_PIECE:
        ++facts.pieces;
        break;
    case TOLD_CTRL_Z:
        facts.ctrl_z_line = facts.line;
        facts.ctrl_z_column = event.column + 1;
        facts.after_ctrl_z_told = event.count != 0;
        if (event.count != 0) {
            text_line message;
            add_text(message, check_texts::AFTER_CTRL_Z);
            tell_at(run, facts.line, event.column + 1, check_texts::WARNING, message);
        }
        break;
    case TOLD_LINE_END:
        facts.ended = true;
        facts.ended_line = facts.line;
        facts.ended_column = event.column;
        facts.ended_count = event.count;
        facts.ended_lone_crs = facts.lone_crs;
        facts.ended_lone_cr_column = facts.lone_cr_column;
        facts.ended_last_lone_cr = facts.last_lone_cr;
        facts.ended_pieces = facts.pieces;
        facts.ended_comment = facts.comment;
        facts.lone_crs = facts.lone_cr_column = facts.last_lone_cr = facts.pieces = 0;
        facts.comment = false;
        if (event.count != 0)
            ++facts.line;
        break;
    default:
        break;
    }
}

}  // namespace qfind
