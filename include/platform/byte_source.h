// Byte sources: the raw bytes of a card list, of standard input or of a
// test's own supply, a span at a time. A source knows nothing of lines,
// terminals or output; the line reader over it (cardfile.h) does.
#pragma once

#include <cstddef>

namespace qfind {

// Where a source's bytes come from: fills `into` with up to `capacity`
// bytes and returns how many it gave, 0 at the end of the data, or -1 when
// the read failed. Standard input and pipes use a file descriptor; tests
// supply exact bytes and failures of their own.
using byte_supply = long (*)(void* context, unsigned char* into, std::size_t capacity);

// The bytes a supply fills at most in one read. Reads of a regular file this
// large cost as little of the system's time per byte as larger ones, and
// the buffer stays within the processor's second-level cache.
inline constexpr std::size_t SOURCE_BUFFER_SIZE = 256 * 1024;

// After the last byte of a span there are always this many readable bytes
// (whatever they hold), so that a scan may look a block past its end.
inline constexpr std::size_t SOURCE_SLACK = 64;

// A regular file larger than the buffer is seen a window of this size at a
// time, each from a multiple of the size in the file, mapped into memory in
// place of being copied out by reads, which costs the system less
// (bench/README.md). Where the system keeps the file in pages of 2 MiB, a
// window is one of them, mapped whole at its first read. One window is
// mapped at a time, and the system maps no more of the file than the
// window: a list larger than a window takes the same memory whatever its
// size, a smaller one less.
inline constexpr std::size_t SOURCE_WINDOW_SIZE = 2 * 1024 * 1024;

struct byte_source {
    const unsigned char* start = nullptr;  // first byte at hand, taken or not
    const unsigned char* next = nullptr;   // first byte not yet taken
    const unsigned char* limit = nullptr;  // end of the bytes at hand
    bool end_of_file = false;              // sticky end-of-file indicator
    bool error = false;                    // sticky error indicator
    // ---- private part: where the bytes come from ----
    // Every member starts as zeros, so that a source with static storage
    // takes no room in the program's file (its buffer would, were one
    // member to start otherwise).
    bool owns_fd = false;                  // whether `fd` is a descriptor the source opened
    int fd = 0;
    byte_supply supply = nullptr;
    void* context = nullptr;
    // A large regular file opened by name is seen through a window mapped
    // at `window` (null when none is): `mapped` bytes of it, from
    // `window_offset` in the file, which was `file_size` bytes long when
    // opened (0: the file is read). `start` is `span_offset` in the file.
    const unsigned char* window = nullptr;
    std::size_t mapped = 0;
    unsigned long long window_offset = 0;
    unsigned long long file_size = 0;
    unsigned long long span_offset = 0;
    unsigned char buffer[SOURCE_BUFFER_SIZE + SOURCE_SLACK] = {};
};

// Opens the file `name` for reading. Returns false, with nothing open, when it
// cannot be opened. The name is always one of the program's fixed names.
bool source_open(byte_source& source, const char* name);

// Closes what source_open opened. Safe on a source that holds nothing.
void source_close(byte_source& source);

// Makes `source` read from `supply`, with nothing at hand and both
// indicators cleared.
void source_attach(byte_source& source, byte_supply supply, void* context);

// Keeps the bytes not yet taken and brings more after them: how many came
// (then [next, limit) holds them all, and `start` is `next`: the bytes
// taken before are no longer at hand), 0 at the end of the data (the
// end-of-file indicator is set) or -1 when the read failed (the error
// indicator is set). A read is tried even when the end-of-file indicator
// is already set.
long source_refill(byte_source& source);

// Clears both indicators.
inline void source_reset(byte_source& source)
{
    source.end_of_file = false;
    source.error = false;
}

}  // namespace qfind
