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
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console.h"
#include "fuzz_support.h"
#include "platform/output.h"
#include "search.h"
#include "texts.h"

using namespace qfind;
using namespace qfind::fuzz;

namespace {

// ---- the private directory ----------------------------------------------

// The directory to come back to, and the private one. Plain storage, so
// that it is still there when the exit handler removes the directory.
int home_directory = -1;
char private_directory[4096];

void remove_lists(const char* dir)
{
    for (const char* name : card_list_files) {
        const std::string path = std::string(dir) + "/" + name;
        if (::unlink(path.c_str()) != 0)
            ::rmdir(path.c_str());
    }
}

void remove_private_directory()
{
    remove_lists(private_directory);
    ::rmdir(private_directory);
}

void make_private_directory()
{
    if (private_directory[0] != 0)
        return;
    home_directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const char* tmp = std::getenv("TMPDIR");
    const std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qfind-fuzz-XXXXXX";
    if (home_directory < 0 || pattern.size() >= sizeof private_directory) {
        std::perror("qfind fuzz: private directory");
        std::abort();
    }
    std::memcpy(private_directory, pattern.c_str(), pattern.size() + 1);
    if (::mkdtemp(private_directory) == nullptr) {
        std::perror("qfind fuzz: private directory");
        std::abort();
    }
    std::atexit(remove_private_directory);
}

void write_file(const char* name, const std::uint8_t* bytes, std::size_t count)
{
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd >= 0, std::string("cannot write ") + name);
    while (count != 0) {
        const ssize_t done = ::write(fd, bytes, count);
        FUZZ_CHECK(done > 0, std::string("cannot write ") + name);
        bytes += done;
        count -= static_cast<std::size_t>(done);
    }
    ::close(fd);
}

// The lowest free descriptor: it moves when a call leaves one open.
int lowest_free_descriptor()
{
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(fd);
    return fd;
}

// ---- standard input for the pager ---------------------------------------

// A terminal hands over one typed line a read, its LF included.
struct typed_lines {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;

    static long supply(void* context, unsigned char* into, std::size_t capacity)
    {
        auto& t = *static_cast<typed_lines*>(context);
        std::size_t count = 0;
        while (t.at + count < t.size && count < capacity) {
            if (t.data[t.at + count++] == '\n')
                break;
        }
        std::memcpy(into, t.data + t.at, count);
        t.at += count;
        return static_cast<long>(count);
    }
};

// The pager's answer: the first byte of the next typed
// line through the text rules (a CR dropped, Ctrl-Z the end), the rest of
// the line dropped. After the last line every answer is the end.
struct ref_answers {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;

    int next()
    {
        if (at == size)
            return REF_END;
        std::size_t end = at;
        while (end < size && data[end] != '\n')
            ++end;
        if (end < size)
            ++end;
        const std::uint8_t* line = data + at;
        const std::size_t length = end - at;
        at = end;
        int c = line[0];
        if (c == 0x0D) {
            // A CR that ends the input is dropped and the end reported.
            if (length == 1)
                return REF_END;
            c = line[1];
        }
        return c == 0x1A ? REF_END : c;
    }
};

// ---- the expected output ------------------------------------------------

void line_of(std::string& out, const char* text)
{
    out += text;
    out += '\n';
}

void field_of(std::string& out, const char* format, const char* value)
{
    const char* mark = std::strstr(format, "%s");
    out.append(format, static_cast<std::size_t>(mark - format));
    out += value;
    out += mark + 2;
}

void card_of(std::string& out, const card_record& card)
{
    line_of(out, CARD_RULE);
    field_of(out, CARD_NAME, card.name);
    field_of(out, CARD_TYPE, card.type);
    line_of(out, CARD_TEXT);
    for (const auto& text : card.text) {
        if (text[0] == 0)
            break;
        line_of(out, text);
    }
    line_of(out, card.after_text);
    field_of(out, CARD_ILLUSTRATOR, card.illustrator);
    field_of(out, CARD_RARITY, card.rarity);
}

bool ref_hit(const char* name, const char* key, int method)
{
    switch (method) {
    case MATCH_EXACT: return ref_compare_nocase(name, key) == 0;
    case MATCH_PREFIX: return ref_compare_nocase_n(name, key, std::strlen(key)) == 0;
    case MATCH_PART: return ref_match_part(name, key) != 0;
    default: return false;
    }
}

long always_fails(void*, unsigned char*, std::size_t)
{
    return -1;
}

struct command {
    const char* words[3] = {};
    bool list_is_runner = false;
    bool list_is_directory = false;
    bool pager = false;
    const std::uint8_t* list = nullptr;
    std::size_t list_size = 0;
    ref_answers answers;
};

// The messages, the search and the display worked out for one command.
int expected_run(const command& c, std::string& out)
{
    const char* side_word = c.words[0];
    const char* method_word = c.words[1];
    const char* key = c.words[2];
    for (const char* w : c.words) {
        if (w == nullptr || w[0] == 0) {
            line_of(out, MSG_FORMAT_1);
            line_of(out, MSG_FORMAT_2);
            return -1;
        }
    }
    int side = -1;
    if (side_word[0] == 'C' || side_word[0] == 'c')
        side = SIDE_CORP;
    if (side_word[0] == 'R' || side_word[0] == 'r')
        side = SIDE_RUNNER;
    if (side < 0) {
        line_of(out, MSG_CHOICE_HEAD);
        line_of(out, MSG_SIDE_CORP);
        line_of(out, MSG_SIDE_RUNNER);
        line_of(out, MSG_SIDE_TAIL);
        return -1;
    }
    int method = -1;
    switch (method_word[0]) {
    case 'A': case 'a': method = MATCH_EXACT; break;
    case 'F': case 'f': method = MATCH_PREFIX; break;
    case 'P': case 'p': method = MATCH_PART; break;
    default: break;
    }
    if (method < 0) {
        line_of(out, MSG_CHOICE_HEAD);
        line_of(out, MSG_METHOD_EXACT);
        line_of(out, MSG_METHOD_PREFIX);
        line_of(out, MSG_METHOD_PART);
        line_of(out, MSG_METHOD_TAIL);
        return -1;
    }
    if ((side == SIDE_RUNNER) != c.list_is_runner) {
        line_of(out, MSG_OPEN_FAILED);
        return -1;
    }

    chunked_feed whole;
    whole.data = c.list;
    whole.size = c.list_size;
    static ref_stream file;
    if (c.list_is_directory)
        file.attach(always_fails, nullptr);
    else
        file.attach(chunked_feed::supply, &whole);
    ref_answers answers = c.answers;
    static card_record card;
    int result = 0;
    while (!file.end_of_file) {
        const int r = ref_read_card(file, card);
        if (r == READ_ERROR) {
            result = -1;
            break;
        }
        if (r == READ_END)
            break;
        if (!ref_hit(card.name, key, method))
            continue;
        card_of(out, card);
        if (!c.pager)
            continue;
        line_of(out, PAGER_PROMPT);
        const int answer = answers.next();
        if (answer == 'q' || answer == 'Q')
            break;
    }
    if (result != 0)
        line_of(out, MSG_SEARCH_FAILED);
    return result;
}

void capture(void* context, const unsigned char* bytes, std::size_t count)
{
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), count);
}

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

    FUZZ_CHECK(::chdir(private_directory) == 0, std::string("cannot enter ") + private_directory);
    const char* list_name = card_list_files[c.list_is_runner ? SIDE_RUNNER : SIDE_CORP];
    if (c.list_is_directory)
        FUZZ_CHECK(::mkdir(list_name, 0700) == 0, "cannot make the directory");
    else
        write_file(list_name, c.list, c.list_size);

    // The pager reads standard input as a terminal that has these lines typed.
    typed_lines typed{reinterpret_cast<const std::uint8_t*>(answers.data()), answers.size(), 0};
    text_stream& in = standard_input();
    stream_attach(in, typed_lines::supply, &typed);
    in.terminal = true;
    in.flushes_output = true;
    stdout_is_tty = c.pager ? 1 : 0;
    output_set_terminal(c.pager);

    std::string got;
    const int descriptor = lowest_free_descriptor();
    output_attach(capture, &got);
    const int result = run_query(c.words[0], c.words[1], c.words[2]);
    output_attach(nullptr, nullptr);
    const int descriptor_after = lowest_free_descriptor();

    stdout_is_tty = 0;
    output_set_terminal(false);
    remove_lists(".");
    FUZZ_CHECK(::fchdir(home_directory) == 0, "cannot go back");

    auto where = [&] {
        std::string s = "words";
        for (const char* word : c.words)
            s += " " + (word ? shown(word) : std::string("(absent)"));
        return s + (c.list_is_runner ? " runner.txt" : " corp.txt") + (c.list_is_directory ? " directory" : "") +
               (c.pager ? " pager" : "") + " answers " + shown(answers) + "\nlist " + shown(c.list, c.list_size);
    };
    FUZZ_CHECK(descriptor == descriptor_after, "a descriptor was left open; " + where());
    std::string want;
    const int want_result = expected_run(c, want);
    FUZZ_CHECK(result == want_result,
               "result " + std::to_string(result) + ", reference " + std::to_string(want_result) + "; " + where());
    FUZZ_CHECK(got == want, "output\n" + shown(got) + "\nreference\n" + shown(want) + "\n" + where());
    return 0;
}
