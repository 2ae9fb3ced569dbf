// qfind-check against the card reader over arbitrary card lists, handed out
// in chunks of a fuzzer-chosen pattern with failing reads and typed ends
// among them. The checker must count exactly the records that a search's
// loop over read_card reads, say that a search stops (or that the list is
// unreadable) exactly when that loop ends in READ_ERROR, at the line where
// the search stopped, and print only well-formed diagnostic lines.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "cardfile.h"
#include "check.h"
#include "fuzz_support.h"
#include "platform/output.h"

using namespace qfind;
using namespace qfind::fuzz;

namespace {

void keep_output(void* context, const unsigned char* bytes, std::size_t count)
{
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), count);
}

// "list:LINE:COLUMN: error|warning|note: ..." with LINE and COLUMN numbers
// from 1 on, or "list: error|warning: ..." for what is of no line.
bool is_diagnostic(const std::string& line)
{
    if (line.rfind("list:", 0) != 0)
        return false;
    std::size_t at = 5;
    for (int number = 0; number < 2 && at < line.size() && line[at] != ' '; ++number) {
        const std::size_t start = at;
        while (at < line.size() && line[at] >= '0' && line[at] <= '9')
            ++at;
        if (at == start || line[start] == '0' || at == line.size() || line[at] != ':')
            return false;
        ++at;
    }
    const std::string rest = line.substr(at);
    return rest.rfind(" error: ", 0) == 0 || rest.rfind(" warning: ", 0) == 0 || rest.rfind(" note: ", 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size)
{
    chunked_feed feed, check_feed;
    feed.take(input, size);
    check_feed.take(input, size);

    // The search's loop: records while the end-of-file indicator is clear.
    static text_stream stream;
    stream_attach(stream, chunked_feed::supply, &feed);
    auto card = std::make_unique<card_record>();
    std::size_t cards = 0;
    bool failed = false;
    std::size_t stop_line = 0;
    while (!stream.bytes.end_of_file) {
        const int result = read_card(stream, *card);
        if (result == READ_ERROR) {
            failed = true;
            if (!stream.bytes.error)
                stop_line = line_number(stream);
            break;
        }
        if (result == READ_END)
            break;
        ++cards;
    }

    std::string output;
    output_attach(keep_output, &output);
    check_options options;
    options.verbose = (size & 1) != 0;
    const check_result got = check_list("list", chunked_feed::supply, &check_feed, options);
    out_flush();
    output_attach(nullptr, nullptr);

    const std::string where = "search: " + std::to_string(cards) + " cards, " + (failed ? "failed" : "no failure") +
                              "; checker: " + std::to_string(got.cards) + " cards, " + std::to_string(got.errors) +
                              " errors" + (got.unreadable ? ", unreadable" : "") + "\n" + output;
    FUZZ_CHECK(got.cards == cards, where);
    FUZZ_CHECK((got.first_error_line != 0 || got.unreadable) == failed, where);
    if (stop_line != 0 && !got.unreadable)
        FUZZ_CHECK(got.first_error_line == stop_line, where);
    std::size_t start = 0;
    while (start < output.size()) {
        const std::size_t end = output.find('\n', start);
        FUZZ_CHECK(end != std::string::npos, "unended line\n" + where);
        FUZZ_CHECK(is_diagnostic(output.substr(start, end - start)), "line: " + output.substr(start, end - start));
        start = end + 1;
    }
    return 0;
}
