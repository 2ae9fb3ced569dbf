// qfind: looks up cards in the card lists corp.txt and runner.txt.
#include "console.h"

int main(int argc, char** argv)
{
    // The exit status is a byte, 255 after a failure, also where the system
    // would keep all of -1 (Windows).
    return static_cast<unsigned char>(qfind::program_main(argc, argv));
}
