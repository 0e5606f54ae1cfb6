// Windows (under Wine): the program cannot start an X server itself; the
// runner (cmake/wine-run.sh with WINE_RUN_XVFB=1) gives its Wine a
// private Xvfb before it starts, so there is nothing left to do here.
#include "xvfb.h"

bool StartPrivateXvfb()
{
    return true;
}
