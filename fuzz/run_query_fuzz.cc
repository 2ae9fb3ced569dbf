// One whole command through run_query: arbitrary command words and an
// arbitrary card list, written into a private temporary directory that is
// the current directory only while the command runs. The output, captured
// with output_attach, must be byte for byte what the command's rules give
// when worked out with the reference reader and comparisons;
// the result must match, and no descriptor may be left open.
//
// Input: a flags byte, then the side word, the method word, the search
// string, the pager's answers (one typed line an answer) and the card list,
// the first four each ended by a zero byte. Flags:
//   bits 0-2  the side word, method word, search string is absent (nullptr)
//   bit 3     the card list is runner.txt rather than corp.txt
//   bit 4     the card list is a directory of that name (every read fails)
//   bit 5     standard output is a terminal: the pager asks after each card
//   bit 6     standard input is no terminal (a file or a pipe): the pager
//             looks at the next byte and leaves it there
//   bit 7     with bit 6, standard input hands over one byte a read
#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "command_model.h"
#include "platform/terminal.h"

using namespace qfind;
using namespace qfind::fuzz;

namespace {

// Splits off the bytes up to the next zero byte (or the end).
std::string take_word(const std::uint8_t*& at, const std::uint8_t* end)
{
    const std::uint8_t* start = at;
    while (at != end && *at != 0)
        ++at;
    std::string word(reinterpret_cast<const char*>(start), static_cast<std::size_t>(at - start));
    if (at != end)
        ++at;
    return word;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size)
{
    if (size == 0)
        return 0;
    make_private_directory();
    const std::uint8_t flags = input[0];
    const std::uint8_t* at = input + 1;
    const std::uint8_t* end = input + size;
    const std::string words[3] = {take_word(at, end), take_word(at, end), take_word(at, end)};
    const std::string answers = take_word(at, end);

    command c;
    for (int i = 0; i < 3; ++i)
        c.words[i] = flags & (1u << i) ? nullptr : words[i].c_str();
    c.list_is_runner = (flags & 0x08) != 0;
    c.list_is_directory = (flags & 0x10) != 0;
    c.pager = (flags & 0x20) != 0;
    c.list = at;
    c.list_size = static_cast<std::size_t>(end - at);
    c.answers.data = reinterpret_cast<const std::uint8_t*>(answers.data());
    c.answers.size = answers.size();
    c.answers.terminal = (flags & 0x40) == 0;

    FUZZ_CHECK(::chdir(private_directory) == 0, std::string("cannot enter ") + private_directory);
    const char* list_name = card_list_files[c.list_is_runner ? SIDE_RUNNER : SIDE_CORP];
    if (c.list_is_directory)
        FUZZ_CHECK(::mkdir(list_name, 0700) == 0, "cannot make the directory");
    else
        write_file(list_name, c.list, c.list_size);

    // The pager reads standard input as a terminal that has these lines typed.
    typed_lines typed{reinterpret_cast<const std::uint8_t*>(answers.data()), answers.size(), 0,
                      !c.answers.terminal && (flags & 0x80) != 0};
    text_stream& in = standard_input();
    stream_attach(in, typed_lines::supply, &typed);
    in.terminal = c.answers.terminal;
    user_terminal.output_terminal = c.pager;

    std::string got;
    const int descriptor = lowest_free_descriptor();
    output_attach(capture, &got);
    const int result = run_query(c.words[0], c.words[1], c.words[2]);
    output_attach(nullptr, nullptr);
    const int descriptor_after = lowest_free_descriptor();

    user_terminal = {};
    remove_lists(".");
    FUZZ_CHECK(::fchdir(home_directory) == 0, "cannot go back");

    auto where = [&] {
        std::string s = "words";
        for (const char* word : c.words)
            s += " " + (word ? shown(word) : std::string("(absent)"));
        return s + (c.list_is_runner ? " runner.txt" : " corp.txt") + (c.list_is_directory ? " directory" : "") +
               (c.pager ? " pager" : "") +
               (c.answers.terminal ? "" : " stdin-no-terminal") + (typed.byte_at_a_time ? " bytewise" : "") + " answers " + shown(answers) + "\nlist " + shown(c.list, c.list_size);
    };
    FUZZ_CHECK(descriptor == descriptor_after, "a descriptor was left open; " + where());
    std::string want;
    const int want_result = expected_run(c, want);
    if (c.pager)
        want = as_at_terminal(want);
    FUZZ_CHECK(result == want_result,
               "result " + std::to_string(result) + ", reference " + std::to_string(want_result) + "; " + where());
    FUZZ_CHECK(got == want, "output\n" + shown(got) + "\nreference\n" + shown(want) + "\n" + where());
    return 0;
}
