// The floor of a search: reads corp.txt the way qfind reads a card list
// (the same byte source, the same buffer size) and does the least a reader
// of lines could do with the bytes, counting the LF bytes. It prints the
// count and the vector variant that counted. `make bench` times it beside
// `wc -l` and the no-hit search.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <immintrin.h>

#include "cardfile.h"

namespace {

using count_lines = std::size_t (*)(const unsigned char* from, const unsigned char* to);

std::size_t count_rest(const unsigned char* from, const unsigned char* to)
{
    std::size_t lines = 0;
    for (; from < to; ++from)
        lines += *from == '\n';
    return lines;
}

// Each variant counts in byte lanes (a compare gives -1 for an LF, which is
// subtracted) and adds the lanes up with a sum of absolute differences
// before any lane can pass 255.
constexpr std::size_t LANE_ROUNDS = 255;

[[gnu::target("avx512bw")]] std::size_t count_avx512(const unsigned char* from, const unsigned char* to)
{
    const __m512i lf = _mm512_set1_epi8('\n');
    __m512i total = _mm512_setzero_si512();
    while (to - from >= 64) {
        __m512i lanes = _mm512_setzero_si512();
        for (std::size_t round = 0; round < LANE_ROUNDS && to - from >= 64; ++round, from += 64) {
            const __m512i block = _mm512_loadu_si512(from);
            lanes = _mm512_sub_epi8(lanes, _mm512_movm_epi8(_mm512_cmpeq_epi8_mask(block, lf)));
        }
        total = _mm512_add_epi64(total, _mm512_sad_epu8(lanes, _mm512_setzero_si512()));
    }
    return static_cast<std::size_t>(_mm512_reduce_add_epi64(total)) + count_rest(from, to);
}

[[gnu::target("avx2")]] std::size_t count_avx2(const unsigned char* from, const unsigned char* to)
{
    const __m256i lf = _mm256_set1_epi8('\n');
    __m256i total = _mm256_setzero_si256();
    while (to - from >= 32) {
        __m256i lanes = _mm256_setzero_si256();
        for (std::size_t round = 0; round < LANE_ROUNDS && to - from >= 32; ++round, from += 32) {
            const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
            lanes = _mm256_sub_epi8(lanes, _mm256_cmpeq_epi8(block, lf));
        }
        total = _mm256_add_epi64(total, _mm256_sad_epu8(lanes, _mm256_setzero_si256()));
    }
    const auto sum = static_cast<std::size_t>(_mm256_extract_epi64(total, 0) + _mm256_extract_epi64(total, 1) +
                                              _mm256_extract_epi64(total, 2) + _mm256_extract_epi64(total, 3));
    return sum + count_rest(from, to);
}

std::size_t count_sse2(const unsigned char* from, const unsigned char* to)
{
    const __m128i lf = _mm_set1_epi8('\n');
    __m128i total = _mm_setzero_si128();
    while (to - from >= 16) {
        __m128i lanes = _mm_setzero_si128();
        for (std::size_t round = 0; round < LANE_ROUNDS && to - from >= 16; ++round, from += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(block, lf));
        }
        total = _mm_add_epi64(total, _mm_sad_epu8(lanes, _mm_setzero_si128()));
    }
    const auto sum = static_cast<std::size_t>(_mm_cvtsi128_si64(total) +
                                              _mm_cvtsi128_si64(_mm_unpackhi_epi64(total, total)));
    return sum + count_rest(from, to);
}

struct variant {
    const char* name;
    count_lines count;
};

variant best_variant()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw"))
        return {"avx512bw", count_avx512};
    if (__builtin_cpu_supports("avx2"))
        return {"avx2", count_avx2};
    return {"sse2", count_sse2};
}

// Static: the stream holds its whole buffer.
qfind::text_stream stream;

}  // namespace

int main()
{
    const variant counter = best_variant();
    if (!qfind::stream_open(stream, "corp.txt")) {
        std::fputs("floor: cannot open corp.txt\n", stderr);
        return 1;
    }
    std::size_t lines = 0;
    long got = 0;
    while ((got = qfind::source_refill(stream.bytes)) > 0) {
        lines += counter.count(stream.bytes.next, stream.bytes.limit);
        stream.bytes.next = stream.bytes.limit;
    }
    qfind::stream_close(stream);
    if (got < 0) {
        std::fputs("floor: cannot read corp.txt\n", stderr);
        return 1;
    }
    std::printf("%zu %s\n", lines, counter.name);
    return 0;
}
