// A found card on standard output, and the pager after it.
//
// A search that hits every record spends most of its time here, so the card
// block is built in place in the output buffer: the labels are split at
// their "%s" when the program is built, and each field is copied in a few
// fixed-size moves instead of a call per piece.
#include <cstring>

#include "cardfile.h"
#include "console.h"
#include "platform/output.h"
#include "platform/terminal.h"
#include "search.h"
#include "texts.h"

namespace qfind {
namespace {

// A fixed label text with its one "%s", and how many bytes stand before
// the "%s". In every label the line end alone follows it (checked below).
struct label_text {
    const char* text;
    std::size_t head;
};

constexpr label_text split_label(const char* format)
{
    std::size_t head = 0;
    while (!(format[head] == '%' && format[head + 1] == 's'))
        ++head;
    return {format, head};
}

constexpr bool ends_after_value(const char* format)
{
    const label_text label = split_label(format);
    return format[label.head + 2] == '\n' && format[label.head + 3] == 0;
}

constexpr std::size_t text_length(const char* text)
{
    std::size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

constexpr label_text NAME_LABEL = split_label(CARD_NAME);
constexpr label_text TYPE_LABEL = split_label(CARD_TYPE);
constexpr label_text ILLUSTRATOR_LABEL = split_label(CARD_ILLUSTRATOR);
constexpr label_text RARITY_LABEL = split_label(CARD_RARITY);
static_assert(ends_after_value(CARD_NAME) && ends_after_value(CARD_TYPE) && ends_after_value(CARD_ILLUSTRATOR) &&
                  ends_after_value(CARD_RARITY),
              "every card label is its text, the value and the line end");

// A field value is copied in moves of this size, which may write up to this
// many bytes past the value's end, into room reserved for that, and read as
// many past it.
constexpr std::size_t MOVE = 32;
static_assert(MOVE <= VIEW_SLACK, "a move reads no more than a card view lets it");

// The most bytes of a card block, every field at its longest, and the room
// that building it in place needs.
constexpr std::size_t BLOCK_MOST = text_length(CARD_RULE) + NAME_LABEL.head + TYPE_LABEL.head + text_length(CARD_TEXT) +
                                   ILLUSTRATOR_LABEL.head + RARITY_LABEL.head + sizeof(card_record) + 11;
static_assert(BLOCK_MOST + MOVE <= OUT_ROOM_MOST, "a card block is built in one reserved room");

// Builds the lines of one card in the output buffer.
struct block_writer {
    unsigned char* at;
    bool line_at_a_time;

    void fixed(const char* text, std::size_t count)
    {
        std::memcpy(at, text, count);
        at += count;
    }

    // A field's bytes; VIEW_SLACK bytes from its start may be read.
    void field(const field_view& value)
    {
        const std::size_t count = value.length;
        if (count <= MOVE) {
            std::memcpy(at, value.bytes, MOVE);
        } else {
            // Whole moves, the last one ending at the field's end.
            for (std::size_t done = 0; done + MOVE < count; done += MOVE)
                std::memcpy(at + done, value.bytes + done, MOVE);
            std::memcpy(at + count - MOVE, value.bytes + count - MOVE, MOVE);
        }
        at += count;
    }

    // A label line: the label's text before its "%s", the value, the line end.
    void labelled(const label_text& label, const field_view& value)
    {
        fixed(label.text, label.head);
        field(value);
        end_line();
    }

    void end_line()
    {
        *at++ = '\n';
        // At a terminal every line leaves as soon as it is complete.
        if (line_at_a_time) {
            out_commit(at);
            at = out_reserve(BLOCK_MOST + MOVE);
        }
    }
};

}  // namespace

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

int show_card_view(const card_view& card)
{
    const bool terminal = user_terminal.output_terminal;
    block_writer out{out_reserve(BLOCK_MOST + MOVE), terminal};
    out.fixed(CARD_RULE, text_length(CARD_RULE));
    out.end_line();
    out.labelled(NAME_LABEL, card.fields[PLACE_NAME]);
    out.labelled(TYPE_LABEL, card.fields[PLACE_TYPE]);
    out.fixed(CARD_TEXT, text_length(CARD_TEXT));
    out.end_line();
    for (std::size_t k = 0; k < card.text_lines; ++k) {
        out.field(card.fields[PLACE_TEXT + k]);
        out.end_line();
    }
    out.field(card.fields[PLACE_AFTER_TEXT]);
    out.end_line();
    out.labelled(ILLUSTRATOR_LABEL, card.fields[PLACE_ILLUSTRATOR]);
    out.labelled(RARITY_LABEL, card.fields[PLACE_RARITY]);
    if (!terminal) {
        out_commit(out.at);
        return 0;
    }

    out_line(PAGER_PROMPT);
    const int answer = pager_answer(standard_input());
    return answer == 'q' || answer == 'Q' ? 1 : 0;
}

int show_card(const card_record& card)
{
    // The rarity field is narrower than a move: its copy here has room.
    char rarity[RARITY_SIZE + VIEW_SLACK] = {};
    std::memcpy(rarity, card.rarity, RARITY_SIZE);
    auto view_of = [](const char* field, std::size_t width) {
        return field_view{field, strnlen(field, width)};
    };
    card_view view{};
    view.fields[PLACE_NAME] = view_of(card.name, NAME_SIZE);
    view.fields[PLACE_TYPE] = view_of(card.type, TYPE_SIZE);
    for (std::size_t k = 0; k < TEXT_LINES; ++k) {
        view.fields[PLACE_TEXT + k] = view_of(card.text[k], TEXT_SIZE);
        if (view.fields[PLACE_TEXT + k].length != 0 && view.text_lines == k)
            ++view.text_lines;
    }
    view.fields[PLACE_AFTER_TEXT] = view_of(card.after_text, AFTER_TEXT_SIZE);
    view.fields[PLACE_ILLUSTRATOR] = view_of(card.illustrator, ILLUSTRATOR_SIZE);
    view.fields[PLACE_RARITY] = view_of(rarity, RARITY_SIZE);
    return show_card_view(view);
}

}  // namespace qfind
