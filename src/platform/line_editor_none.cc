// A build without the line editor: standard input is read as it always is,
// and Tab means nothing to the program. The Windows build uses it too, as
// the Windows console edits, recalls and completes typed lines itself.
#include "platform/line_editor.h"

#include "platform/terminal.h"
#include "texts.h"

namespace qfind {

bool line_editor_wanted()
{
    return false;
}

long read_edited_input(void* context, unsigned char* into, std::size_t capacity)
{
    return read_user_input(context, into, capacity);
}

const char* line_editor_version()
{
#if defined(_WIN32)
    return nullptr;
#else
    return VERSION_NO_EDITING;
#endif
}

void set_line_completer(line_completer) {}

}  // namespace qfind
