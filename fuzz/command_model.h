// What the whole-command fuzz targets share: a private temporary directory
// for the card lists, standard input for the pager, the capture of the
// output, and the output and result a command must give, worked out from
// the reference reader and comparisons.
#pragma once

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
#include "word_model.h"
#include "platform/output.h"
#include "search.h"
#include "texts.h"

namespace qfind::fuzz {
// Each target is one translation unit: these stay private to it.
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

// A terminal hands over one typed line a read, its LF included; a pipe may
// hand over a byte at a time.
struct typed_lines {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
    bool byte_at_a_time = false;

    static long supply(void* context, unsigned char* into, std::size_t capacity)
    {
        auto& t = *static_cast<typed_lines*>(context);
        std::size_t count = 0;
        while (t.at + count < t.size && count < capacity) {
            if (t.data[t.at + count++] == '\n' || t.byte_at_a_time)
                break;
        }
        std::memcpy(into, t.data + t.at, count);
        t.at += count;
        return static_cast<long>(count);
    }
};

// The pager's answer: the first byte of the next typed line through the
// text rules (a CR dropped, Ctrl-Z the end), the rest of the line dropped.
// After the last line every answer is the end. Standard input that is no
// terminal keeps what the pager looked at, so every answer is the first.
struct ref_answers {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
    bool terminal = true;

    int next()
    {
        if (!terminal)
            at = 0;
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

// The pager's answer from the typed input of the whole program, which the
// prompt loop reads too, and the reset after it. The program target feeds a
// run with the pager a line a read and without failures or typed ends (see
// program_fuzz.cc), so what the program holds of the typed input is the
// rest of the line under way. At a terminal the next byte is taken through
// the text rules and, unless it was the line end or nothing came, the rest
// of that line is dropped, its LF included; from a file or a pipe the next
// byte (after a CR the byte behind it) is only looked at and stays for the
// next read. Both indicators are clear afterwards.
int ref_pager_answer(ref_stream& s, bool terminal)
{
    const auto& feed = *static_cast<const chunked_feed*>(s.context);
    int answer = REF_END;
    if (s.ended) {
        answer = REF_END;
    } else if (terminal) {
        bool dropped_byte = false;
        int c = s.raw();
        if (c == 0x0D)
            c = s.raw();
        if (c == 0x1A) {
            dropped_byte = true;
        } else if (c >= 0) {
            answer = c;
            dropped_byte = c != '\n';
            if (c == '\n')
                ++s.lines_taken;
        }
        if (dropped_byte) {
            for (int b = s.raw(); b >= 0; b = s.raw()) {
                if (b == '\n') {
                    ++s.lines_taken;
                    break;
                }
            }
        }
    } else if (feed.at < feed.size) {
        int c = feed.data[feed.at];
        if (c == 0x0D)
            c = feed.at + 1 < feed.size ? feed.data[feed.at + 1] : REF_END;
        answer = c == 0x1A ? REF_END : c;
    }
    s.end_of_file = s.error = false;
    return answer;
}

// Output as a terminal shows it, unconverted: the control bytes of card data
// in caret notation, and the bytes 0x80-0x9F that are no part of a
// double-byte character (a lead 81-9F or E0-FC, then a trail 40-7E or
// 80-FC) as "M-" and their caret form (the program's own texts hold none).
inline std::string as_at_terminal(const std::string& out)
{
    std::string shown_at_terminal;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        const auto next = i + 1 < out.size() ? static_cast<unsigned char>(out[i + 1]) : 0;
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        const bool trail = (next >= 0x40 && next <= 0x7E) || (next >= 0x80 && next <= 0xFC);
        if (lead && trail) {
            shown_at_terminal += out.substr(i, 2);
            ++i;
        } else if (b >= 0x80 && b <= 0x9F) {
            shown_at_terminal += "M-^";
            shown_at_terminal += static_cast<char>(b - 0x80 + 0x40);
        } else if ((b < 0x20 && b != '\n' && b != '\t') || b == 0x7F) {
            shown_at_terminal += '^';
            shown_at_terminal += b == 0x7F ? '?' : static_cast<char>(b + 0x40);
        } else {
            shown_at_terminal += out[i];
        }
    }
    return shown_at_terminal;
}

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
    bool both_lists = false;
    bool list_is_directory = false;
    bool pager = false;
    const std::uint8_t* list = nullptr;
    std::size_t list_size = 0;
    ref_answers answers;
    // When set, the pager's answers come from the program's typed input.
    ref_stream* typed = nullptr;
    bool typed_terminal = false;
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
    if (!c.both_lists && (side == SIDE_RUNNER) != c.list_is_runner) {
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
        const int answer = c.typed ? ref_pager_answer(*c.typed, c.typed_terminal) : answers.next();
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

}  // namespace
}  // namespace qfind::fuzz
