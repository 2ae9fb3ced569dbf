// Byte sources: a card list, standard input or a test's own supply, read
// into the source's buffer. A regular file larger than the buffer is read
// ahead by a thread of the program's own (system.h) while the program
// works on the bytes read before, where the system gives one.
#include "platform/byte_source.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/system.h"

namespace qfind {

namespace {

// Each chunk of a file read ahead holds this much room before the bytes
// read into it, for the bytes not yet taken when the program moves on to
// the chunk (most often part of a card): they are copied there, and the
// bytes at hand go on in the chunk. Fewer are kept than that almost always;
// more are copied with the chunk's bytes into the source's buffer instead.
constexpr std::size_t AHEAD_ROOM = 32 * 1024;
// The bytes of one read ahead. The chunks together hold about a megabyte:
// with less than that the thread's copies of the file slowed down here,
// with more nothing was gained (bench/README.md).
constexpr std::size_t AHEAD_READ = 128 * 1024;
constexpr std::size_t AHEAD_CHUNKS = READER_QUEUE;
constexpr std::size_t CHUNK_SIZE = AHEAD_ROOM + AHEAD_READ + SOURCE_SLACK;
static_assert(AHEAD_ROOM + AHEAD_READ <= SOURCE_BUFFER_SIZE, "the bytes at hand are never more than a buffer's");
constexpr std::size_t NO_CHUNK = AHEAD_CHUNKS;

long read_from_descriptor(void* context, unsigned char* into, std::size_t capacity)
{
    return read_descriptor(*static_cast<const int*>(context), into, capacity);
}

}  // namespace

// The chunks of a file read ahead: one holds the bytes at hand (it is lent
// to the program), the others are being read or wait to be taken, in the
// order they were asked for.
struct read_ahead {
    reader_thread* reader = nullptr;
    std::size_t order[AHEAD_CHUNKS] = {};  // the chunks asked for, oldest first from `first`
    std::size_t first = 0;
    std::size_t asked = 0;
    std::size_t lent = NO_CHUNK;
    // The oldest chunk once waited for, while bytes of it are still to be
    // taken: which, where those bytes are, and how many (0 or -1: what the
    // read gave).
    bool ready = false;
    std::size_t ready_chunk = 0;
    const unsigned char* ready_at = nullptr;
    long ready_got = 0;
    // A read has given the end or failed: nothing more is asked for, and
    // once the reads asked for are taken the source reads for itself.
    bool over = false;
    unsigned char chunks[AHEAD_CHUNKS][CHUNK_SIZE];  // each page only once used
};

namespace {

unsigned char* chunk_bytes(read_ahead& ahead, std::size_t chunk)
{
    return ahead.chunks[chunk] + AHEAD_ROOM;
}

// Asks for the next bytes of the file in `chunk`, unless the reading is over.
void ask_for(read_ahead& ahead, std::size_t chunk)
{
    if (ahead.over)
        return;
    reader_ask(ahead.reader, chunk_bytes(ahead, chunk), AHEAD_READ);
    ahead.order[(ahead.first + ahead.asked) % AHEAD_CHUNKS] = chunk;
    ++ahead.asked;
}

read_ahead* start_reading_ahead(int fd)
{
    reader_thread* reader = reader_start(fd, SOURCE_BUFFER_SIZE);
    if (reader == nullptr)
        return nullptr;
    // From the C library's heap, as the program's other memory is (the C++
    // one would bring its exceptions' own pool with it).
    void* memory = std::malloc(sizeof(read_ahead));
    if (memory == nullptr) {
        reader_stop(reader);
        return nullptr;
    }
    auto* ahead = new (memory) read_ahead;
    ahead->reader = reader;
    for (std::size_t chunk = 0; chunk < AHEAD_CHUNKS; ++chunk)
        ask_for(*ahead, chunk);
    return ahead;
}

void stop_reading_ahead(byte_source& source)
{
    if (source.ahead == nullptr)
        return;
    reader_stop(source.ahead->reader);
    source.ahead->~read_ahead();
    std::free(source.ahead);
    source.ahead = nullptr;
}

long told(byte_source& source, long got)
{
    if (got == 0)
        source.end_of_file = true;
    else if (got < 0)
        source.error = true;
    return got < 0 ? -1 : got;
}

// source_refill from the chunks read ahead; -2 when they are all taken and
// the source is to read for itself.
long refill_ahead(byte_source& source, read_ahead& ahead)
{
    if (!ahead.ready) {
        if (ahead.asked == 0)
            return -2;
        ahead.ready_chunk = ahead.order[ahead.first];
        ahead.first = (ahead.first + 1) % AHEAD_CHUNKS;
        --ahead.asked;
        ahead.ready_got = reader_wait(ahead.reader);
        ahead.ready_at = chunk_bytes(ahead, ahead.ready_chunk);
        ahead.ready = true;
        ahead.over |= ahead.ready_got <= 0;
        // The slack after the bytes read holds known bytes, as the
        // buffer's does.
        if (ahead.ready_got > 0)
            std::memset(chunk_bytes(ahead, ahead.ready_chunk) + ahead.ready_got, 0, SOURCE_SLACK);
    }
    const std::size_t chunk = ahead.ready_chunk;
    if (ahead.ready_got <= 0) {
        // The end or a failure, told where it came; the bytes at hand stay.
        ahead.ready = false;
        return told(source, ahead.ready_got);
    }
    const auto kept = static_cast<std::size_t>(source.limit - source.next);
    const auto got = static_cast<std::size_t>(ahead.ready_got);
    unsigned char* const bytes = chunk_bytes(ahead, chunk);
    if (kept <= AHEAD_ROOM && ahead.ready_at == bytes) {
        // The bytes kept go before the chunk's, and the program moves on to
        // the chunk; the one it leaves is read into again.
        if (kept != 0)
            std::memcpy(bytes - kept, source.next, kept);
        if (ahead.lent != NO_CHUNK)
            ask_for(ahead, ahead.lent);
        ahead.lent = chunk;
        ahead.ready = false;
        source.start = source.next = bytes - kept;
        source.limit = bytes + got;
        return static_cast<long>(got);
    }
    // Too many bytes kept for the room: they and as many of the chunk's as
    // fit go into the source's own buffer.
    if (kept != 0 && source.next != source.buffer)
        std::memmove(source.buffer, source.next, kept);
    const std::size_t room = SOURCE_BUFFER_SIZE - kept;
    const std::size_t taken = got < room ? got : room;
    std::memcpy(source.buffer + kept, ahead.ready_at, taken);
    ahead.ready_at += taken;
    ahead.ready_got -= static_cast<long>(taken);
    if (ahead.ready_got == 0) {
        ahead.ready = false;
        ask_for(ahead, chunk);
    }
    if (ahead.lent != NO_CHUNK) {
        ask_for(ahead, ahead.lent);
        ahead.lent = NO_CHUNK;
    }
    source.start = source.next = source.buffer;
    source.limit = source.buffer + kept + taken;
    return told(source, static_cast<long>(taken));
}

}  // namespace

bool source_open(byte_source& source, const char* name)
{
    const int fd = open_for_reading(name);
    if (fd < 0)
        return false;
    source_attach(source, read_from_descriptor, &source.fd);
    source.fd = fd;
    source.ahead = start_reading_ahead(fd);
    return true;
}

void source_close(byte_source& source)
{
    stop_reading_ahead(source);
    if (source.fd >= 0)
        close_descriptor(source.fd);
    source.fd = -1;
    source.supply = nullptr;
    source.start = source.next = source.limit = nullptr;
}

void source_attach(byte_source& source, byte_supply supply, void* context)
{
    stop_reading_ahead(source);
    source.start = source.next = source.limit = nullptr;
    source.end_of_file = false;
    source.error = false;
    source.fd = -1;
    source.supply = supply;
    source.context = context;
}

long source_refill(byte_source& source)
{
    if (source.ahead != nullptr) {
        const long got = refill_ahead(source, *source.ahead);
        if (got != -2)
            return got;
    }
    const auto kept = static_cast<std::size_t>(source.limit - source.next);
    if (kept != 0 && source.next != source.buffer)
        std::memmove(source.buffer, source.next, kept);
    source.start = source.next = source.buffer;
    source.limit = source.buffer + kept;
    const std::size_t room = SOURCE_BUFFER_SIZE - kept;
    long got = source.supply ? source.supply(source.context, source.buffer + kept, room) : 0;
    if (got > static_cast<long>(room))
        got = static_cast<long>(room);
    if (got > 0)
        source.limit += got;
    return told(source, got);
}

}  // namespace qfind
