// qfind.exe: the arguments from the wide command line, so that Japanese
// ones arrive intact whatever the system's code page, in the program's
// Shift-JIS.
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include <windows.h>

#include "console.h"
#include "platform/encoding.h"

int wmain(int argc, wchar_t** wide_argv)
{
    // One block for the pointers and every argument, as UTF-8 first and
    // then converted in place (never longer).
    std::size_t size = static_cast<std::size_t>(argc + 1) * sizeof(char*);
    for (int i = 0; i < argc; ++i) {
        const int needed = WideCharToMultiByte(CP_UTF8, 0, wide_argv[i], -1, nullptr, 0, nullptr, nullptr);
        size += needed > 0 ? static_cast<std::size_t>(needed) : 1;
    }
    char* block = static_cast<char*>(std::malloc(size));
    if (block == nullptr)
        return 255;
    char** argv = reinterpret_cast<char**>(block);
    char* at = block + static_cast<std::size_t>(argc + 1) * sizeof(char*);
    char* const end = block + size;
    for (int i = 0; i < argc; ++i) {
        const int stored = WideCharToMultiByte(CP_UTF8, 0, wide_argv[i], -1, at, static_cast<int>(end - at), nullptr,
                                               nullptr);
        argv[i] = at;
        if (stored <= 0)
            *at = 0;
        at += stored > 0 ? stored : 1;
        bool high = false;
        for (const char* c = argv[i]; *c != 0; ++c)
            high |= static_cast<unsigned char>(*c) >= 0x80;
        if (high && qfind::load_code_tables())
            qfind::convert_unicode_argument(argv[i]);
    }
    argv[argc] = nullptr;
    // The exit status is a byte, 255 after a failure, also where the system
    // would keep all of -1.
    const int result = static_cast<unsigned char>(qfind::program_main(argc, argv));
    std::free(block);
    return result;
}
