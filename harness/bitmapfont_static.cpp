// freeglut's font where freeglut is linked in statically (the Windows
// build): its record is a symbol of the program itself. Declared with our
// layout of it, which OpenFreeglutFont checks before any use.
#include "bitmapfont.h"

extern "C" const FreeglutFont fgFontFixed8x13;

const FreeglutFont* FindFreeglutFont(char*, int)
{
    return &fgFontFixed8x13;
}

void ReleaseFreeglutFont()
{
}
