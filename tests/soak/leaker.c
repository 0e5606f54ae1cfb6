// Preloaded into the soak's demo before glwatch (SOAK_PRELOAD) to see the
// soak's memory bounds catch a leak: each buffer swap leaks
// LEAKER_BYTES_PER_FRAME bytes (default 4096) of the heap, written to so
// that they are resident as a real leak's would be.
#define _GNU_SOURCE
#include <GL/glx.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

// The last block only, so that the compiler keeps the allocation and
// every block before it is lost for good.
void* volatile LeakerLast;

void glXSwapBuffers(Display* dpy, GLXDrawable drawable)
{
    static void (*next)(Display*, GLXDrawable);
    static size_t bytes;
    if (next == NULL) {
        next = (void (*)(Display*, GLXDrawable))dlsym(RTLD_NEXT, "glXSwapBuffers");
        if (next == NULL)
            abort();
        const char* text = getenv("LEAKER_BYTES_PER_FRAME");
        bytes = text != NULL ? strtoul(text, NULL, 10) : 4096;
    }
    void* lost = malloc(bytes);
    if (lost != NULL)
        memset(lost, 0x5a, bytes);
    LeakerLast = lost;
    next(dpy, drawable);
}
