// qfind: looks up cards in the card lists corp.txt and runner.txt.
#include "console.h"

int main(int argc, char** argv)
{
    return qfind::program_main(argc, argv);
}
