// A converter that cannot be opened, as on a system without the code page
// 932 tables: loaded before the C library (LD_PRELOAD), it answers every
// iconv_open with the failure that the C library gives for an unknown
// encoding.
#include <cerrno>

extern "C" void* iconv_open(const char*, const char*)
{
    errno = EINVAL;
    return reinterpret_cast<void*>(-1);
}
