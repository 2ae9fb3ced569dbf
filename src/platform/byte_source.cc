// Byte sources: a large regular file seen through a window mapped into
// memory, and any other file, standard input or a test's supply read into
// the source's buffer.
#include "platform/byte_source.h"

#include <cstring>

#include "platform/system.h"

namespace qfind {

namespace {

long read_from_descriptor(void* context, unsigned char* into, std::size_t capacity)
{
    return read_descriptor(*static_cast<const int*>(context), into, capacity);
}

void close_window(byte_source& source)
{
    if (source.window != nullptr)
        unmap_window(source.window, source.mapped);
    source.window = nullptr;
    source.mapped = 0;
}

long failed(byte_source& source)
{
    source.error = true;
    return -1;
}

// The bytes of the window from `offset`: a whole window's, or the rest of
// the file.
std::size_t window_length(const byte_source& source, unsigned long long offset)
{
    const unsigned long long rest = source.file_size - offset;
    return rest < SOURCE_WINDOW_SIZE ? static_cast<std::size_t>(rest) : SOURCE_WINDOW_SIZE;
}

// Maps the window of the file from `offset`, a multiple of the window's
// size, unless it is the one mapped. False when the system refused.
bool window_at(byte_source& source, unsigned long long offset)
{
    if (source.window != nullptr && source.window_offset == offset)
        return true;
    close_window(source);
    const std::size_t length = window_length(source, offset);
    source.window = map_window(source.fd, offset, length);
    source.mapped = source.window != nullptr ? length : 0;
    source.window_offset = offset;
    return source.window != nullptr;
}

// How many bytes after a window's edge come with the bytes kept before it,
// copied into the buffer: a card that runs over the edge.
constexpr std::size_t SEAM = 4096;

// source_refill for a mapped file. The bytes at hand are a window's, up to
// SOURCE_SLACK bytes before its end, so that the slack is the file's own
// bytes. At a window's edge, the bytes not yet taken and the first SEAM
// after them go into the buffer (the seam), and once the bytes taken reach
// the next window they are seen there. -2 when the whole file has been
// seen: what follows is read.
long refill_window(byte_source& source)
{
    // Where the first byte not yet taken and the end of the bytes at hand
    // are in the file.
    const unsigned long long taken = source.span_offset + static_cast<unsigned long long>(source.next - source.start);
    const unsigned long long seen = source.span_offset + static_cast<unsigned long long>(source.limit - source.start);
    if (source.window != nullptr && window_cut(source.window)) {
        // The file was cut short under the window: its bytes were lost. A
        // read after this one goes on after the bytes seen.
        close_window(source);
        source.file_size = 0;
        source.start = source.next = source.limit = source.buffer;
        seek_descriptor(source.fd, seen);
        return failed(source);
    }
    const unsigned long long offset = taken / SOURCE_WINDOW_SIZE * SOURCE_WINDOW_SIZE;
    const unsigned long long end = offset + window_length(source, offset);
    if (end >= offset + SOURCE_SLACK && end - SOURCE_SLACK > seen) {
        if (!window_at(source, offset))
            return failed(source);
        source.start = source.next = source.window + (taken - offset);
        source.limit = source.window + (end - SOURCE_SLACK - offset);
        source.span_offset = taken;
        return static_cast<long>(end - SOURCE_SLACK - seen);
    }
    // The seam: the bytes kept first, wherever they are now.
    const auto kept = static_cast<std::size_t>(seen - taken);
    if (kept > SOURCE_BUFFER_SIZE - SEAM)
        return failed(source);
    if (kept != 0)
        std::memmove(source.buffer, source.next, kept);
    source.start = source.next = source.buffer;
    source.limit = source.buffer + kept;
    source.span_offset = taken;
    if (seen >= source.file_size) {
        close_window(source);
        source.file_size = 0;
        return seek_descriptor(source.fd, seen) ? -2 : failed(source);
    }
    const unsigned long long next_offset = seen / SOURCE_WINDOW_SIZE * SOURCE_WINDOW_SIZE;
    if (!window_at(source, next_offset))
        return failed(source);
    const unsigned long long there = next_offset + source.mapped - seen;
    const std::size_t more = there < SEAM ? static_cast<std::size_t>(there) : SEAM;
    std::memcpy(source.buffer + kept, source.window + (seen - next_offset), more);
    source.limit += more;
    return static_cast<long>(more);
}

}  // namespace

bool source_open(byte_source& source, const char* name)
{
    const int fd = open_for_reading(name);
    if (fd < 0)
        return false;
    source_attach(source, read_from_descriptor, &source.fd);
    source.fd = fd;
    source.owns_fd = true;
    // A file no larger than the buffer is read like any other. A list that
    // comes through a pipe is read a buffer at a time where the pipe holds
    // that much: at the system's usual 64 KiB, the two programs take turns
    // four times as often, and the list took 1.7 times as long.
    const long long size = mapped_file_size(fd);
    if (size > static_cast<long long>(SOURCE_BUFFER_SIZE))
        source.file_size = static_cast<unsigned long long>(size);
    else if (size < 0)
        widen_pipe(fd, SOURCE_BUFFER_SIZE);
    return true;
}

void source_close(byte_source& source)
{
    close_window(source);
    if (source.owns_fd)
        close_descriptor(source.fd);
    source.owns_fd = false;
    source.fd = 0;
    source.supply = nullptr;
    source.file_size = 0;
    source.start = source.next = source.limit = nullptr;
}

void source_attach(byte_source& source, byte_supply supply, void* context)
{
    close_window(source);
    source.start = source.next = source.limit = nullptr;
    source.end_of_file = false;
    source.error = false;
    source.owns_fd = false;
    source.fd = 0;
    source.supply = supply;
    source.context = context;
    source.window_offset = 0;
    source.file_size = 0;
    source.span_offset = 0;
}

long source_refill(byte_source& source)
{
    if (source.file_size != 0) {
        const long got = refill_window(source);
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
    if (got == 0)
        source.end_of_file = true;
    else if (got < 0)
        source.error = true;
    else
        source.limit += got;
    return got < 0 ? -1 : got;
}

}  // namespace qfind
