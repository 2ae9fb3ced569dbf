// Code page 932 from the C library's iconv. Its "CP932" is the table of
// files made on MS-DOS and Windows; "SHIFT_JIS" is another one (it gives
// 0x5C as a yen sign and lacks the NEC and IBM rows that card lists use).
// The output table is filled in one run over every code, stepping over the
// codes the converter refuses, which is far quicker than a call for each.
#include <iconv.h>
#include <pthread.h>

#include <cerrno>
#include <cstdint>
#include <cwchar>

#include "platform/encoding.h"

namespace qfind {
namespace {

// The converter, closed on every way out.
struct converter {
    iconv_t handle;
    converter(const char* to, const char* from) : handle(iconv_open(to, from)) {}
    converter(const converter&) = delete;
    converter& operator=(const converter&) = delete;
    ~converter()
    {
        if (ok())
            iconv_close(handle);
    }
    bool ok() const { return handle != reinterpret_cast<iconv_t>(-1); }
};

// Converts the `count` codes of `step` bytes each at `in`; `refused[i]` is
// set for each code the converter refused, the rest are converted one after
// the other into `out`. The number of bytes stored, or -1 when the
// converter failed otherwise.
long convert_all(iconv_t handle, char* in, std::size_t count, std::size_t step, bool* refused, char* out,
                 std::size_t room)
{
    char* const base = in;
    char* const out_base = out;
    std::size_t left = count * step;
    while (left != 0) {
        if (iconv(handle, &in, &left, &out, &room) != static_cast<std::size_t>(-1))
            break;
        if (errno != EILSEQ && errno != EINVAL)
            return -1;
        // `in` stops at the refused code, which may have been only partly taken.
        const auto index = static_cast<std::size_t>(in - base) / step;
        refused[index] = true;
        const std::size_t skip = (index + 1) * step - static_cast<std::size_t>(in - base);
        in += skip;
        left -= skip;
    }
    return out - out_base;
}

// The tables, made where the caller stands.
bool fill_here(code_tables& tables)
{
    // The C library's wide characters are its own inner form, so that each
    // way is one step: far quicker when codes are refused.
    converter decode("WCHAR_T", "CP932");
    if (!decode.ok())
        return false;

    // Every single byte from 0x80 on that is no lead, then every lead with
    // every trail, each as two bytes (a single byte followed by a blank).
    static std::uint16_t codes[128 + 128 * 256];
    static char text[sizeof(wchar_t) * 0x10000];
    static bool refused[0x10000];
    static wchar_t characters[2 * 0x10000];
    std::size_t count = 0;
    for (unsigned c = 0x80; c < 0x100; ++c) {
        if (!is_lead_byte(static_cast<unsigned char>(c)))
            codes[count++] = static_cast<std::uint16_t>(c);
    }
    const std::size_t singles = count;
    for (unsigned lead = 0x81; lead < 0x100; ++lead) {
        for (unsigned trail = 0x40; trail < 0x100; ++trail) {
            if (is_lead_byte(static_cast<unsigned char>(lead)) && is_trail_byte(static_cast<unsigned char>(trail)))
                codes[count++] = static_cast<std::uint16_t>(lead << 8 | trail);
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        const bool single = i < singles;
        text[2 * i] = static_cast<char>(single ? codes[i] : codes[i] >> 8);
        text[2 * i + 1] = static_cast<char>(single ? ' ' : codes[i] & 0xFF);
        refused[i] = false;
    }
    long stored = convert_all(decode.handle, text, count, 2, refused, reinterpret_cast<char*>(characters),
                              sizeof characters);
    if (stored < 0)
        return false;
    // Each code gave one character (and a single byte its blank too).
    const wchar_t* character = characters;
    const wchar_t* const characters_end = characters + static_cast<std::size_t>(stored) / sizeof(wchar_t);
    for (std::size_t i = 0; i < count; ++i) {
        if (refused[i])
            continue;
        const std::size_t given = i < singles ? 2 : 1;
        if (characters_end - character < static_cast<long>(given))
            return false;
        const auto value = static_cast<unsigned long>(character[0]);
        character += given;
        if (value >= 0x10000 || (value >= 0xD800 && value <= 0xDFFF))
            continue;
        if (i < singles)
            tables.from_single[codes[i] - 0x80] = static_cast<std::uint16_t>(value);
        else
            tables.from_pair[(codes[i] >> 8) - 0x80][codes[i] & 0xFF] = static_cast<std::uint16_t>(value);
    }
    return character == characters_end;
}

// The C library opens the converter by loading it from a file of its own
// (dlopen), which takes more stack than a program run with a small one
// (ulimit -s 16) may have left. The tables are made on a thread with this
// much stack, which the limit does not bind.
constexpr std::size_t LOADER_STACK = 256 * 1024;

struct table_job {
    code_tables* tables;
    bool filled;
};

void* fill_on_thread(void* context)
{
    auto* job = static_cast<table_job*>(context);
    job->filled = fill_here(*job->tables);
    return nullptr;
}

}  // namespace

bool fill_code_tables(code_tables& tables)
{
    table_job job{&tables, false};
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return fill_here(tables);
    pthread_t thread;
    const bool started = pthread_attr_setstacksize(&attributes, LOADER_STACK) == 0 &&
                         pthread_create(&thread, &attributes, fill_on_thread, &job) == 0;
    pthread_attr_destroy(&attributes);
    // Where no thread can be had, here as well as the stack allows.
    if (!started)
        return fill_here(tables);
    pthread_join(thread, nullptr);
    return job.filled;
}

int encode_character(std::uint16_t character, unsigned char* bytes)
{
    converter encode("CP932", "WCHAR_T");
    if (!encode.ok())
        return 0;
    wchar_t wide = static_cast<wchar_t>(character);
    char* in = reinterpret_cast<char*>(&wide);
    std::size_t in_left = sizeof wide;
    char* out = reinterpret_cast<char*>(bytes);
    std::size_t out_left = ENCODED_SIZE;
    if (iconv(encode.handle, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1))
        return 0;
    return static_cast<int>(ENCODED_SIZE - out_left);
}

}  // namespace qfind
