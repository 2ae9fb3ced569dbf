// qfind-check: checks the card lists of qfind.
#include "check.h"

int main(int argc, char** argv)
{
    return qfind::check_main(argc, argv);
}
