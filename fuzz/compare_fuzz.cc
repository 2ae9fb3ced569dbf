// compare_nocase, compare_nocase_n and match_part against the plain
// plain reference below, exact return values, both ways round, with
// counts around the strings' lengths.
//
// Input: one byte of count, then the first string up to a zero byte, then
// the second string up to the next zero byte (or the end).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "search.h"

using namespace qfind;
using namespace qfind::fuzz;

namespace {

// A zero-terminated copy with no room after it, so that reading past the
// zero is caught.
std::unique_ptr<char[]> exact_copy(const std::string& s)
{
    auto copy = std::make_unique<char[]>(s.size() + 1);
    std::memcpy(copy.get(), s.data(), s.size());
    copy[s.size()] = 0;
    return copy;
}

void check_pair(const char* a, const char* b, std::size_t count)
{
    auto where = [&] { return "a=" + shown(a) + " b=" + shown(b) + " count=" + std::to_string(count); };
    const int c = compare_nocase(a, b);
    const int want_c = ref_compare_nocase(a, b);
    FUZZ_CHECK(c == want_c, "compare_nocase " + std::to_string(c) + ", reference " + std::to_string(want_c) + "; " + where());
    FUZZ_CHECK(c >= -255 && c <= 255, where());

    const std::size_t la = std::strlen(a);
    const std::size_t lb = std::strlen(b);
    const std::size_t counts[] = {count, 0, 1, la, lb, la + 1, lb + 1, static_cast<std::size_t>(-1)};
    for (std::size_t n : counts) {
        const int cn = compare_nocase_n(a, b, n);
        const int want_cn = ref_compare_nocase_n(a, b, n);
        FUZZ_CHECK(cn == want_cn, "compare_nocase_n(" + std::to_string(n) + ") " + std::to_string(cn) +
                                      ", reference " + std::to_string(want_cn) + "; " + where());
    }
    // Over both whole strings the limited comparison is the whole one.
    FUZZ_CHECK(compare_nocase_n(a, b, (la > lb ? la : lb) + 1) == c, where());

    const int m = match_part(a, b);
    const int want_m = ref_match_part(a, b);
    FUZZ_CHECK(m == want_m, "match_part " + std::to_string(m) + ", reference " + std::to_string(want_m) + "; " + where());
    FUZZ_CHECK(m >= 0 && static_cast<std::size_t>(m) <= (la >= lb ? la - lb + 1 : 0), where());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t count = input[0];
    const char* rest = reinterpret_cast<const char*>(input + 1);
    const std::size_t left = size - 1;
    const std::size_t first = strnlen(rest, left);
    const std::string a(rest, first);
    const std::string b = first < left ? std::string(rest + first + 1, strnlen(rest + first + 1, left - first - 1))
                                       : std::string();
    const auto ca = exact_copy(a);
    const auto cb = exact_copy(b);
    check_pair(ca.get(), cb.get(), count);
    check_pair(cb.get(), ca.get(), count);
    check_pair(ca.get(), ca.get(), count);
    return 0;
}
