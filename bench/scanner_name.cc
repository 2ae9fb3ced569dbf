// Prints the name of the scanner variant that qfind, built the same way,
// uses on this machine; `make bench` shows it beside the figures.
#include <cstdio>

#include "scanner.h"

int main()
{
    std::puts(qfind::scanner().name);
    return 0;
}
