// A found card on standard output, and the pager after it.
#include "cardfile.h"
#include "console.h"
#include "platform/output.h"
#include "platform/terminal.h"
#include "search.h"
#include "texts.h"

namespace qfind {

int pager_answer(text_stream& in)
{
    // At a terminal the answer is typed for the pager: its byte is taken and
    // the rest of its line dropped. Other input holds the next command
    // lines, so the answer is only looked at and left for the prompt loop.
    const int answer = in.terminal ? take_byte(in) : peek_byte(in);
    if (in.terminal)
        drop_delivered_line(in);
    // An end of input or a failure at the pager counts as "go on", and is
    // cleared so that the prompt loop does not take it for the end.
    stream_reset(in);
    return answer;
}

int show_card(const card_record& card)
{
    out_line(CARD_RULE);
    out_field(CARD_NAME, card.name);
    out_field(CARD_TYPE, card.type);
    out_line(CARD_TEXT);
    for (const char* line : card.text) {
        if (line[0] == 0)
            break;
        out_line(line);
    }
    out_line(card.after_text);
    out_field(CARD_ILLUSTRATOR, card.illustrator);
    out_field(CARD_RARITY, card.rarity);
    if (!user_terminal.output_terminal)
        return 0;

    out_line(PAGER_PROMPT);
    const int answer = pager_answer(standard_input());
    return answer == 'q' || answer == 'Q' ? 1 : 0;
}

}  // namespace qfind
