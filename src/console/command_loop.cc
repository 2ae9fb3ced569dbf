// Start-up, the banner, command-line mode and the prompt loop.
#include <cstring>

#include "cardfile.h"
#include "console.h"
#include "platform/line_editor.h"
#include "platform/output.h"
#include "platform/system.h"
#include "platform/terminal.h"
#include "cardfile.h"
#include "search.h"
#include "texts.h"

namespace qfind {

namespace {

// The typed command line and its three words live for the whole run.
char command_line[LINE_SIZE];
char side_word[LINE_SIZE];
char method_word[LINE_SIZE];
char search_word[LINE_SIZE];

// Arguments are taken three at a time; a short last group has its missing
// words absent. The first group that is refused or fails ends the run, and
// so does an output whose reader has gone.
int run_command_line(int argc, char** argv)
{
    for (int i = 1; i < argc; i += 3) {
        const char* side = argv[i];
        const char* method = i + 1 < argc ? argv[i + 1] : nullptr;
        const char* key = i + 2 < argc ? argv[i + 2] : nullptr;
        if (run_query(side, method, key) != 0 || output_gone())
            return -1;
    }
    return 0;
}

// "--help" or "--version" as the one argument asks for the usage or the
// version instead of a command; any other arguments, these words among
// others included, are commands.
bool asks_information(int argc, char** argv)
{
    return argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0);
}

void show_information(const char* argument)
{
    if (std::strcmp(argument, "--help") == 0) {
        for (const char* line : HELP_MESSAGE)
            out_line(line);
    } else {
        out_line(VERSION_LINE);
        if (const char* editing = line_editor_version())
            out_line(editing);
    }
}

int run_prompt_loop()
{
    text_stream& in = standard_input();
    for (;;) {
        // A last line without a line end has set the indicator already; the
        // pager's reset clears an end of input typed as its answer.
        if (in.bytes.end_of_file)
            return 0;
        if (user_terminal.input_terminal)
            out_text(PROMPT);
        const int result = read_line(in, command_line);
        // Nobody will see the answer to another command once the reader of
        // the output has gone (found by the last command or by the write
        // before this read), so none is carried out.
        if (output_gone())
            return -1;
        if (result == READ_ERROR)
            return -1;
        if (result == READ_END) {
            // Ctrl-D at the prompt leaves the terminal on the prompt's
            // line: it is ended, so that what the terminal shows next
            // begins a line of its own.
            if (user_terminal.input_terminal && user_input_ended_bare())
                out_line("");
            return 0;
        }
        if (compare_nocase(command_line, QUIT_WORD) == 0)
            return 0;
        std::size_t at = next_token(command_line, 0, side_word);
        at = next_token(command_line, at, method_word);
        next_token(command_line, at, search_word);
        // A refused command has said why; the next line follows.
        run_query(side_word, method_word, search_word);
    }
}

}  // namespace

int program_main(int argc, char** argv)
{
    ignore_interrupt();
    ignore_write_signals();
    // The usage and the version are read by people, also through a pager.
    const bool information = asks_information(argc, argv);
    start_terminal(argc, argv, information);
    set_line_completer(complete_command);
    // Standard input is taken up before any card list is opened, so that a
    // card list can never be mistaken for it.
    standard_input();

    int result = 0;
    if (information) {
        show_information(argv[1]);
    } else {
        out_line(BANNER_TITLE);
        out_line(BANNER_VERSION);
        out_line(BANNER_NOTICE);
        result = argc >= 2 ? run_command_line(argc, argv) : run_prompt_loop();
    }
    out_flush();
    // Output that was lost makes the run a failure, though the display and
    // the commands went on after it.
    return output_failed() ? -1 : result;
}

}  // namespace qfind
