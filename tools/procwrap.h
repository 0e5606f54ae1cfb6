/* The lookup that a preload's GetProcAddress stand-ins share: a table of
 * the GL calls it wraps, each with where the real entry point is kept and
 * the wrapper handed out in its place. Included by tools/glwatch.c and
 * validation/glsim.c, each a C library of its own. */
#ifndef TAVOLIN_PROCWRAP_H
#define TAVOLIN_PROCWRAP_H

#include <stddef.h>
#include <string.h>

typedef void (*Proc)(void);

struct WrappedProc {
    const char* name;
    void* real;  /* a function pointer (of the call's own type, or a Proc) */
    Proc wrapper;
};

/* What to hand out for name, found being what the real lookup gave: the
 * wrapper of a call in the table, else found itself. The first real entry
 * point found is kept; a null one is handed on, never wrapped, so a GL
 * without the call still says so. */
static inline Proc WrapProc(const struct WrappedProc* table, size_t count, const char* name, Proc found)
{
    if (found == NULL || name == NULL)
        return found;
    for (size_t i = 0; i < count; i++) {
        if (strcmp(name, table[i].name) == 0) {
            Proc kept;
            memcpy(&kept, table[i].real, sizeof kept);
            if (kept == NULL)
                memcpy(table[i].real, &found, sizeof found);
            return table[i].wrapper;
        }
    }
    return found;
}

#endif
