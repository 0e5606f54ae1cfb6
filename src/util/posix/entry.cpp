// entry.h on POSIX systems: names are bytes, and argv gives them as they are.
#include "entry.h"

int main(int argc, char** argv)
{
    return ProgramMain(argc, argv);
}
