/* Windows' GLU header uses the calling-convention and import macros of
 * <windows.h> (APIENTRY, WINGDIAPI) without including it. This header
 * stands first on the include path of Windows builds only, so every
 * `#include <GL/glu.h>` of the tree gets <windows.h> before the real one. */
#ifndef TAVOLIN_WINDOWS_GLU_H
#define TAVOLIN_WINDOWS_GLU_H

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN 1
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include_next <GL/glu.h>

#endif
