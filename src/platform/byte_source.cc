// Byte sources: a regular file seen through a window mapped into memory, or
// any other descriptor and a test's supply read into the source's buffer.
#include "platform/byte_source.h"

#include <cstring>

#include "platform/system.h"

namespace qfind {

// A window of a few MiB costs a handful of system calls per window and no
// copy of the file's bytes, and holds little memory at any time.
std::size_t source_window_size = 2 * 1024 * 1024;

namespace {

long read_from_descriptor(void* context, unsigned char* into, std::size_t capacity)
{
    return read_descriptor(*static_cast<const int*>(context), into, capacity);
}

void unmap_window(byte_source& source)
{
    if (source.window != nullptr)
        unmap_file(source.window, source.mapped, SOURCE_SLACK);
    source.window = nullptr;
    source.mapped = 0;
}

// The next window of a mapped file: from the page that holds the first
// byte not yet taken, so that those bytes stay at hand without a copy.
long refill_window(byte_source& source)
{
    const bool first = source.window == nullptr;
    const unsigned long long taken =
        first ? 0 : source.window_offset + static_cast<unsigned long long>(source.next - source.window);
    const unsigned long long seen = first ? 0 : source.window_offset + source.mapped;
    if (seen >= source.file_size) {
        source.end_of_file = true;
        return 0;
    }
    const std::size_t page = map_granularity();
    const unsigned long long offset = taken / page * page;
    // A window always brings bytes not seen before, however many are kept.
    unsigned long long end = offset + source_window_size;
    if (end < seen + page)
        end = seen + page;
    if (end > source.file_size)
        end = source.file_size;
    const auto length = static_cast<std::size_t>(end - offset);
    unmap_window(source);
    unsigned char* window = map_file(source.fd, offset, length, SOURCE_SLACK);
    if (window == nullptr) {
        source.next = source.limit = source.buffer;
        source.error = true;
        return -1;
    }
    source.window = window;
    source.mapped = length;
    source.window_offset = offset;
    source.next = window + (taken - offset);
    source.limit = window + length;
    return static_cast<long>(offset + length - seen);
}

}  // namespace

bool source_open(byte_source& source, const char* name)
{
    const int fd = open_for_reading(name);
    if (fd < 0)
        return false;
    source_attach(source, read_from_descriptor, &source.fd);
    source.fd = fd;
    const long long size = mapped_file_size(fd);
    // A file too small for a window of its own is read like any other.
    if (size > static_cast<long long>(SOURCE_BUFFER_SIZE))
        source.file_size = static_cast<unsigned long long>(size);
    return true;
}

void source_close(byte_source& source)
{
    unmap_window(source);
    if (source.fd >= 0)
        close_descriptor(source.fd);
    source.fd = -1;
    source.supply = nullptr;
    source.file_size = 0;
    source.next = source.limit = nullptr;
}

void source_attach(byte_source& source, byte_supply supply, void* context)
{
    unmap_window(source);
    source.next = source.limit = nullptr;
    source.end_of_file = false;
    source.error = false;
    source.fd = -1;
    source.supply = supply;
    source.context = context;
    source.window_offset = 0;
    source.file_size = 0;
}

long source_refill(byte_source& source)
{
    if (source.file_size != 0)
        return refill_window(source);
    const auto kept = static_cast<std::size_t>(source.limit - source.next);
    if (kept != 0 && source.next != source.buffer)
        std::memmove(source.buffer, source.next, kept);
    source.next = source.buffer;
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
