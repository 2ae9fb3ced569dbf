// Byte sources: a card list, standard input or a test's own supply, read
// into the source's buffer.
#include "platform/byte_source.h"

#include <cstring>

#include "platform/system.h"

namespace qfind {

namespace {

long read_from_descriptor(void* context, unsigned char* into, std::size_t capacity)
{
    return read_descriptor(*static_cast<const int*>(context), into, capacity);
}

}  // namespace

bool source_open(byte_source& source, const char* name)
{
    const int fd = open_for_reading(name);
    if (fd < 0)
        return false;
    source_attach(source, read_from_descriptor, &source.fd);
    source.fd = fd;
    return true;
}

void source_close(byte_source& source)
{
    if (source.fd >= 0)
        close_descriptor(source.fd);
    source.fd = -1;
    source.supply = nullptr;
    source.next = source.limit = nullptr;
}

void source_attach(byte_source& source, byte_supply supply, void* context)
{
    source.next = source.limit = nullptr;
    source.end_of_file = false;
    source.error = false;
    source.fd = -1;
    source.supply = supply;
    source.context = context;
}

long source_refill(byte_source& source)
{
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
