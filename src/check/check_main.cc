// The qfind-check program: options, the lists to check, the exit status.
#include <cstring>

#include "check.h"
#include "check_texts.h"
#include "platform/output.h"
#include "platform/system.h"
#include "platform/terminal.h"

namespace qfind {
namespace {

void to_standard_error(void*, const unsigned char* bytes, std::size_t count)
{
    write_standard_error(bytes, count);
}

// A wrong command line: the message and the usage on standard error.
int refuse(const char* message, const char* word)
{
    output_attach(to_standard_error, nullptr);
    out_text(check_texts::PROGRAM);
    out_text(message);
    if (word != nullptr)
        out_name(word);
    out_line("");
    out_line(check_texts::USAGE);
    out_line(check_texts::TRY_HELP);
    out_flush();
    output_attach(nullptr, nullptr);
    return 2;
}

// The status of a run whose output is complete: 2 when a write failed.
int finished(int status)
{
    out_flush();
    return output_failed() ? 2 : status;
}

}  // namespace

int check_main(int argc, char** argv)
{
    ignore_write_signals();
    // The report is for people and follows the user's encoding wherever it
    // goes, as a compiler's does; the file names are left as the shell gave
    // them.
    start_terminal(0, nullptr, true);
    check_options options;
    bool convert = false;
    // The words that are files, in their order; options may stand anywhere
    // before "--".
    int files = 0;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (options_end || word[0] != '-' || word[1] == 0) {
            argv[1 + files++] = argv[i];
            continue;
        }
        if (std::strcmp(word, "--") == 0) {
            options_end = true;
        } else if (std::strcmp(word, "--help") == 0) {
            for (const char* line : check_texts::HELP)
                out_line(line);
            return finished(0);
        } else if (std::strcmp(word, "--version") == 0) {
            out_line(check_texts::VERSION);
            return finished(0);
        } else if (std::strcmp(word, "--verbose") == 0) {
            options.verbose = true;
        } else if (std::strcmp(word, "--strict") == 0) {
            options.strict = true;
        } else if (std::strcmp(word, "--convert") == 0) {
            convert = true;
        } else {
            return refuse(check_texts::UNKNOWN_OPTION, word);
        }
    }
    if (convert) {
        if (files > 1)
            return refuse(check_texts::ONE_FILE, nullptr);
        return convert_main(files == 1 ? argv[1] : nullptr, options);
    }

    static const char* const defaults[] = {check_texts::DEFAULT_CORP, check_texts::DEFAULT_RUNNER};
    const int count = files != 0 ? files : 2;
    bool unreadable = false, failed = false;
    for (int i = 0; i < count; ++i) {
        const check_result result = check_file(files != 0 ? argv[1 + i] : defaults[i], options);
        unreadable = unreadable || result.unreadable;
        failed = failed || result.errors != 0 || (options.strict && result.warnings != 0);
        // Nothing more can be told: the reader of the report has gone.
        if (result.output_gone)
            return 2;
    }
    return finished(unreadable ? 2 : failed ? 1 : 0);
}

}  // namespace qfind
