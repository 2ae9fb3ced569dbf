// Exact bytes for a text_stream in tests: handed out a few at a time, so
// that buffer boundaries fall inside lines, and optionally a failing read
// once a given number of bytes has been handed out.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "cardfile.h"

namespace qfind::test_support {

struct byte_feed {
    std::string bytes;
    std::size_t at = 0;
    std::size_t chunk = 7;                    // bytes per read at most
    std::size_t fail_after = std::string::npos;  // a read fails once this many were given
    bool failed_once = false;
    bool fail_forever = true;                 // keep failing after the first failure
    bool line_at_a_time = false;              // like a terminal: a read ends after an LF
    std::size_t pause_at = std::string::npos;  // one read gives 0 (a typed end of input) here
    bool paused = false;

    static long supply(void* context, unsigned char* into, std::size_t capacity)
    {
        auto& feed = *static_cast<byte_feed*>(context);
        if (feed.at >= feed.fail_after && (feed.fail_forever || !feed.failed_once)) {
            feed.failed_once = true;
            return -1;
        }
        if (feed.at == feed.pause_at && !feed.paused) {
            feed.paused = true;
            return 0;
        }
        std::size_t count = feed.bytes.size() - feed.at;
        if (feed.pause_at != std::string::npos && feed.at < feed.pause_at && feed.at + count > feed.pause_at)
            count = feed.pause_at - feed.at;
        if (feed.line_at_a_time) {
            const void* lf = std::memchr(feed.bytes.data() + feed.at, '\n', count);
            if (lf)
                count = static_cast<std::size_t>(static_cast<const char*>(lf) - (feed.bytes.data() + feed.at)) + 1;
        }
        if (count > feed.chunk)
            count = feed.chunk;
        if (count > capacity)
            count = capacity;
        if (!feed.failed_once && feed.fail_after != std::string::npos && feed.at + count > feed.fail_after)
            count = feed.fail_after - feed.at;
        std::memcpy(into, feed.bytes.data() + feed.at, count);
        feed.at += count;
        return static_cast<long>(count);
    }

    void attach(text_stream& stream) { stream_attach(stream, supply, this); }
};

}  // namespace qfind::test_support
