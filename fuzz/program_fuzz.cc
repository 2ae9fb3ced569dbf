// The whole program in its prompt loop: arbitrary typed input, handed out
// in chunks of a fuzzer-chosen pattern with failing reads and typed ends
// among them, and an arbitrary card list as both corp.txt and runner.txt.
// Standard output, standard input, both or neither are terminals, so the
// prompt and the pager are in play, the pager taking its answers from the
// same typed input as the prompt loop. The banner, every command's output
// and the result must be what the reference line reader, splitter, pager
// and command model give.
//
// Input: two bytes (little-endian): the length of the typed part in the
// low 14 bits, then one bit for standard output being a terminal and one
// for standard input; the typed part (a chunk pattern and the bytes typed,
// as for read_line), then the card list.
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include "command_model.h"
#include "platform/terminal.h"

using namespace qfind;
using namespace qfind::fuzz;

namespace {

// A pseudo-terminal, opened once, that descriptors 0 and 1 are put on when
// the input asks for a terminal; nothing is ever written to it or read from
// it, since the output is captured and standard input is the fuzzer's.
// -1 when the system has none.
int terminal_for_tests()
{
    static int slave = [] {
        int master = -1;
        int other = -1;
        if (::openpty(&master, &other, nullptr, nullptr, nullptr) != 0)
            return -1;
        ::fcntl(master, F_SETFD, FD_CLOEXEC);
        ::fcntl(other, F_SETFD, FD_CLOEXEC);
        return other;
    }();
    return slave;
}

// Descriptors 0 and 1 on the pseudo-terminal or on the null device while
// the program runs, so that each is a terminal exactly when the input says,
// whatever the fuzzer was started from.
struct quiet_descriptors {
    int saved[2] = {-1, -1};
    struct sigaction interrupt, pipe, size_limit;

    explicit quiet_descriptors(const bool (&terminal)[2])
    {
        ::sigaction(SIGINT, nullptr, &interrupt);
        ::sigaction(SIGPIPE, nullptr, &pipe);
        ::sigaction(SIGXFSZ, nullptr, &size_limit);
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        for (int fd = 0; fd < 2; ++fd) {
            saved[fd] = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
            ::dup2(terminal[fd] ? terminal_for_tests() : null, fd);
        }
        ::close(null);
    }
    ~quiet_descriptors()
    {
        for (int fd = 0; fd < 2; ++fd) {
            if (saved[fd] >= 0) {
                ::dup2(saved[fd], fd);
                ::close(saved[fd]);
            } else {
                ::close(fd);
            }
        }
        // The program ignores these for the rest of its run; the fuzzer's
        // own handlers come back.
        ::sigaction(SIGINT, &interrupt, nullptr);
        ::sigaction(SIGPIPE, &pipe, nullptr);
        ::sigaction(SIGXFSZ, &size_limit, nullptr);
    }
};

// The prompt loop worked out: banner, then one command a line until QUIT,
// the end of the input or a read error.
int expected_program(ref_stream& typed, const command& lists, bool prompt, std::string& out)
{
    line_of(out, BANNER_TITLE);
    line_of(out, BANNER_VERSION);
    line_of(out, BANNER_NOTICE);
    for (;;) {
        if (typed.end_of_file)
            return 0;
        if (prompt)
            out += PROMPT;
        unsigned char line[LINE_SIZE];
        std::size_t length = 0;
        const int r = ref_read_line(typed, line, length);
        if (r == READ_ERROR)
            return -1;
        if (r == READ_END)
            return 0;
        const char* text = reinterpret_cast<const char*>(line);
        if (ref_compare_nocase(text, QUIT_WORD) == 0)
            return 0;
        const std::string whole(text, length);
        std::string words[3];
        std::size_t at = 0;
        for (std::string& word : words)
            at = ref_next_token(whole, at, word);
        command c = lists;
        for (int i = 0; i < 3; ++i)
            c.words[i] = words[i].c_str();
        expected_run(c, out);
    }
}

// The typed input up to and including its next LF, as a terminal hands
// over a typed line.
long line_a_read(void* context, unsigned char* into, std::size_t capacity)
{
    const auto& feed = *static_cast<const chunked_feed*>(context);
    const void* lf = std::memchr(feed.data + feed.at, '\n', feed.size - feed.at);
    if (lf != nullptr) {
        const auto line = static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - (feed.data + feed.at)) + 1;
        if (line < capacity)
            capacity = line;
    }
    return chunked_feed::supply(context, into, capacity);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size)
{
    if (size < 2)
        return 0;
    // The model knows the program's own bytes only: start-up must convert
    // nothing, whatever the fuzzing machine's locale.
    ::setenv("QFIND_ENCODING", "cp932", 1);
    std::size_t typed_size = (input[0] | static_cast<std::size_t>(input[1]) << 8) & 0x3FFF;
    // Standard output, standard input a terminal; not where there is none.
    const bool has_terminal = terminal_for_tests() >= 0;
    const bool terminal[2] = {has_terminal && (input[1] & 0x80) != 0, has_terminal && (input[1] & 0x40) != 0};
    if (typed_size > size - 2)
        typed_size = size - 2;
    const std::uint8_t* typed = input + 2;
    static ref_stream ref;
    command lists;
    lists.both_lists = true;
    lists.pager = terminal[1];
    lists.typed = &ref;
    lists.typed_terminal = terminal[0];
    lists.list = typed + typed_size;
    lists.list_size = size - 2 - typed_size;

    make_private_directory();
    FUZZ_CHECK(::chdir(private_directory) == 0, std::string("cannot enter ") + private_directory);
    for (const char* name : card_list_files)
        write_file(name, lists.list, lists.list_size);

    chunked_feed feed, ref_feed;
    feed.take(typed, typed_size);
    ref_feed.take(typed, typed_size);
    // With the pager on, the typed input comes as a terminal gives it: a
    // line a read, without failures or typed ends, so that what the program
    // holds of it when the pager asks is the rest of one line (the model of
    // the pager's reset, ref_pager_answer, relies on it).
    if (lists.pager) {
        feed.pattern_length = ref_feed.pattern_length = 1;
        feed.pattern[0] = ref_feed.pattern[0] = CHUNK_REST;
    }
    text_stream& in = standard_input();
    stream_attach(in, lists.pager && terminal[0] ? line_a_read : chunked_feed::supply, &feed);
    in.terminal = terminal[0];

    std::string got;
    const int descriptor = lowest_free_descriptor();
    int result = 0;
    {
        quiet_descriptors quiet(terminal);
        output_attach(capture, &got);
        char name[] = "qfind";
        char* argv[] = {name, nullptr};
        result = program_main(1, argv);
        output_attach(nullptr, nullptr);
    }
    const int descriptor_after = lowest_free_descriptor();
    user_terminal = {};
    remove_lists(".");
    FUZZ_CHECK(::fchdir(home_directory) == 0, "cannot go back");

    auto where = [&] {
        return std::string(terminal[0] ? "input a terminal, " : "") + (terminal[1] ? "output a terminal, " : "") +
               "typed " + shown(typed, typed_size) + "\nlist " + shown(lists.list, lists.list_size);
    };
    FUZZ_CHECK(descriptor == descriptor_after, "a descriptor was left open; " + where());
    ref.attach(chunked_feed::supply, &ref_feed);
    ref.terminal = terminal[0];
    std::string want;
    const int want_result = expected_program(ref, lists, terminal[0], want);
    FUZZ_CHECK(result == want_result,
               "result " + std::to_string(result) + ", reference " + std::to_string(want_result) + "; " + where());
    if (terminal[1])
        want = as_at_terminal(want);
    FUZZ_CHECK(got == want, "output\n" + shown(got) + "\nreference\n" + shown(want) + "\n" + where());
    return 0;
}
