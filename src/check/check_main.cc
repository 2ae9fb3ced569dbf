// The qfind-check program: options, the lists to check, the exit status.
#include <cstring>

#include "check.h"
#include "check_texts.h"
#include "platform/output.h"
#include "platform/system.h"
#include "platform/terminal.h"

namespace qfind {

int check_main(int argc, char** argv)
{
    ignore_write_signals();
    // The terminal's encoding decides how the diagnostics are shown, as for
    // qfind; the arguments are file names and are left as the shell gave them.
    start_terminal(0, nullptr);
    check_options options;
    int first_file = argc;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (std::strcmp(word, "--") == 0) {
            first_file = i + 1;
            break;
        }
        if (word[0] != '-' || word[1] == 0) {
            first_file = i;
            break;
        }
        if (std::strcmp(word, "--help") == 0) {
            for (const char* line : check_texts::HELP)
                out_line(line);
            out_flush();
            return 0;
        }
        if (std::strcmp(word, "--version") == 0) {
            out_line(check_texts::VERSION);
            out_flush();
            return 0;
        }
        if (std::strcmp(word, "--verbose") == 0) {
            options.verbose = true;
        } else if (std::strcmp(word, "--strict") == 0) {
            options.strict = true;
        } else {
            out_text(check_texts::UNKNOWN_OPTION);
            out_line(word);
            out_line(check_texts::TRY_HELP);
            out_flush();
            return 2;
        }
    }

    // Options come first; every word after the first file name is a file.
    static const char* const defaults[] = {check_texts::DEFAULT_CORP, check_texts::DEFAULT_RUNNER};
    const bool given = first_file < argc;
    const int count = given ? argc - first_file : 2;
    bool unreadable = false, failed = false;
    for (int i = 0; i < count; ++i) {
        const check_result result = check_file(given ? argv[first_file + i] : defaults[i], options);
        unreadable = unreadable || result.unreadable;
        failed = failed || result.errors != 0 || (options.strict && result.warnings != 0);
    }
    out_flush();
    return unreadable ? 2 : failed ? 1 : 0;
}

}  // namespace qfind
