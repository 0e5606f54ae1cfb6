// A watcher preloaded into the real demo for the tests and the benchmark:
// it counts buffer swaps, notes when the first swap returned (and, to
// split the start-up, when the texture was first asked for and when the
// state after it began), and keeps the set of display-list names handed
// out and not yet deleted. The demo reaches GL only through pointers that
// GLUT looks up with glXGetProcAddressARB, so the GL calls it watches are
// wrapped at that lookup.
// At exit it writes "name value" lines to the file named by GLWATCH_REPORT.
// While it runs, the file named by GLWATCH_SWAPS holds one line, "SWAPS
// EVENTS EVENTS_AT_SWAP WIDTH HEIGHT": the frames swapped, the events a
// test sends (key presses, button presses and releases, pointer motions,
// new sizes) that GLUT has taken from its queue for the demo's window, how
// many of those it had taken when the last frame was swapped, and the
// window's size that GLUT last took before that frame. So a test knows
// when the demo has had its input and whether a frame has followed it,
// rather than guessing how long either takes.
//
// The file named by GLWATCH_FRAME says what the last frame showed, so the
// benchmark can confirm each case it measures: one line, "EVENTS_AT_SWAP
// LIGHTING TEXGEN LINES DEPTH_OFF CALL_LISTS|TEXT", rewritten when any of
// it changes. LIGHTING, TEXGEN and LINES are GL_LIGHTING,
// GL_TEXTURE_GEN_S and a front polygon mode of GL_LINE as they stood at
// the swap (the styles set them between frames, and the passes of a frame
// that change other state put it back); DEPTH_OFF counts the frame's
// glDepthMask(GL_FALSE) calls (the translucent block is drawn without
// depth writes), CALL_LISTS its glCallList calls, and TEXT is what it
// drew with glutBitmapCharacter: the information line.
//
// The file named by GLWATCH_HEAP holds one line, "BYTES": what the C
// library's allocator had handed out and not had back (its heap's and its
// own mappings' bytes in use) when the last frame was swapped. Resident
// memory also moves with how the heap's holes fall, by megabytes over a
// soak of window sizes; these bytes move only with what is live, so a
// leak of a few kilobytes a frame stands out of them within a minute.
//
// GLWATCH_PACE=N holds the demo to at most N frames a second: each swap of
// its window returns no sooner than 1/N s after the one before returned,
// sleeping on the clock, after the frame is out and counted. A test that
// runs the animation for seconds needs a few frames after each input, not
// the hundreds a software GL draws in the meantime; its events queue in X
// while it sleeps and are all taken before the next frame, so that frame
// comes at most 1/N s after them. The frames themselves are the same.
// Unset, empty or 0, nothing waits (the benchmark measures that way);
// anything other than a whole number up to 1000 ends the demo, saying so.
#define _GNU_SOURCE
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "procwrap.h"

static struct {
    Proc (*getProcAddressARB)(const GLubyte*);
    Proc (*getProcAddress)(const GLubyte*);
    GLuint (*genLists)(GLsizei);
    void (*deleteLists)(GLuint, GLsizei);
    void (*swapBuffers)(Display*, GLXDrawable);
    void (*genTextures)(GLsizei, GLuint*);
    void (*clearColor)(GLclampf, GLclampf, GLclampf, GLclampf);
    int (*nextEvent)(Display*, XEvent*);
    int (*flush)(Display*);
    void (*enable)(GLenum);
    void (*disable)(GLenum);
    void (*polygonMode)(GLenum, GLenum);
    void (*depthMask)(GLboolean);
    void (*callList)(GLuint);
    void (*bitmapCharacter)(void*, int);
} Real;

static struct {
    unsigned char* live;  // live[name] != 0 while the name is handed out
    size_t liveSize;
    long generated, deleted, strayDeletes, liveCount, maxLive;
    long switchOffs, leftAfterSwitchOff;  // deletions seen by the next swap
    int deletedSinceSwap;
    long swaps, events, eventsAtSwap;
    int width, height, widthAtSwap, heightAtSwap;
    GLXDrawable window;
    int swapsFd;  // -1: no live count wanted
    struct timespec loaded, firstSwap, firstGenTextures, firstClearColor;
    // What the frame being drawn shows; the frame line of the last one.
    int lighting, texGen, lines;
    long depthOffs, callLists;
    char text[128];
    size_t textLength;
    int frameFd;  // -1: no frame line wanted
    int heapFd;   // -1: no heap line wanted
    char frameLine[192];
    long long pacePeriod;         // ns between two swaps' returns; 0: no pace
    struct timespec paceRelease;  // when the next swap may return
} Watch = { .swapsFd = -1, .frameFd = -1, .heapFd = -1 };

static void* Next(const char* name)
{
    void* p = dlsym(RTLD_NEXT, name);
    if (p == NULL) {
        fprintf(stderr, "glwatch: no %s after this library\n", name);
        abort();
    }
    return p;
}

static void MarkLive(GLuint name)
{
    if (name >= Watch.liveSize) {
        size_t size = Watch.liveSize ? Watch.liveSize : 256;
        while (size <= name)
            size *= 2;
        unsigned char* grown = realloc(Watch.live, size);
        if (grown == NULL)
            abort();
        memset(grown + Watch.liveSize, 0, size - Watch.liveSize);
        Watch.live = grown;
        Watch.liveSize = size;
    }
    if (!Watch.live[name]) {
        Watch.live[name] = 1;
        Watch.liveCount++;
    }
}

static GLuint WatchedGenLists(GLsizei range)
{
    GLuint first = Real.genLists(range);
    if (first != 0) {
        for (GLsizei i = 0; i < range; i++)
            MarkLive(first + (GLuint)i);
        Watch.generated += range;
        if (Watch.liveCount > Watch.maxLive)
            Watch.maxLive = Watch.liveCount;
    }
    return first;
}

static void WatchedDeleteLists(GLuint list, GLsizei range)
{
    Real.deleteLists(list, range);
    for (GLsizei i = 0; i < range; i++) {
        GLuint name = list + (GLuint)i;
        if (name < Watch.liveSize && Watch.live[name]) {
            Watch.live[name] = 0;
            Watch.liveCount--;
            Watch.deleted++;
        } else {
            Watch.strayDeletes++;
        }
    }
    Watch.deletedSinceSwap = 1;
}

static void Note(struct timespec* t)
{
    if (t->tv_sec == 0 && t->tv_nsec == 0)
        clock_gettime(CLOCK_REALTIME, t);
}

static void WatchedGenTextures(GLsizei n, GLuint* names)
{
    Note(&Watch.firstGenTextures);
    Real.genTextures(n, names);
}

static void WatchedClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a)
{
    Note(&Watch.firstClearColor);
    Real.clearColor(r, g, b, a);
}

static void SetCapability(GLenum cap, int on)
{
    if (cap == GL_LIGHTING)
        Watch.lighting = on;
    else if (cap == GL_TEXTURE_GEN_S)
        Watch.texGen = on;
}

static void WatchedEnable(GLenum cap)
{
    SetCapability(cap, 1);
    Real.enable(cap);
}

static void WatchedDisable(GLenum cap)
{
    SetCapability(cap, 0);
    Real.disable(cap);
}

static void WatchedPolygonMode(GLenum face, GLenum mode)
{
    if (face == GL_FRONT || face == GL_FRONT_AND_BACK)
        Watch.lines = mode == GL_LINE;
    Real.polygonMode(face, mode);
}

static void WatchedDepthMask(GLboolean flag)
{
    if (!flag)
        Watch.depthOffs++;
    Real.depthMask(flag);
}

static void WatchedCallList(GLuint list)
{
    Watch.callLists++;
    Real.callList(list);
}

// The demo's own call, reached through GLUT's shared library.
void glutBitmapCharacter(void* font, int character)
{
    if (Real.bitmapCharacter == NULL)
        Real.bitmapCharacter = (void (*)(void*, int))Next("glutBitmapCharacter");
    if (Watch.textLength + 1 < sizeof Watch.text && character >= ' ' && character < 127)
        Watch.text[Watch.textLength++] = (char)character;
    Real.bitmapCharacter(font, character);
}

// The GL calls watched: where the real entry point is kept (a function
// pointer of the call's own type), and the stand-in handed out for it.
static const struct WrappedProc WatchedCalls[] = {
    { "glGenLists", &Real.genLists, (Proc)WatchedGenLists },
    { "glDeleteLists", &Real.deleteLists, (Proc)WatchedDeleteLists },
    { "glGenTextures", &Real.genTextures, (Proc)WatchedGenTextures },
    { "glClearColor", &Real.clearColor, (Proc)WatchedClearColor },
    { "glEnable", &Real.enable, (Proc)WatchedEnable },
    { "glDisable", &Real.disable, (Proc)WatchedDisable },
    { "glPolygonMode", &Real.polygonMode, (Proc)WatchedPolygonMode },
    { "glDepthMask", &Real.depthMask, (Proc)WatchedDepthMask },
    { "glCallList", &Real.callList, (Proc)WatchedCallList },
};

static Proc Wrap(const GLubyte* name, Proc found)
{
    return WrapProc(WatchedCalls, sizeof WatchedCalls / sizeof WatchedCalls[0], (const char*)name, found);
}

Proc glXGetProcAddressARB(const GLubyte* name)
{
    if (Real.getProcAddressARB == NULL)
        Real.getProcAddressARB = (Proc(*)(const GLubyte*))Next("glXGetProcAddressARB");
    return Wrap(name, Real.getProcAddressARB(name));
}

Proc glXGetProcAddress(const GLubyte* name)
{
    if (Real.getProcAddress == NULL)
        Real.getProcAddress = (Proc(*)(const GLubyte*))Next("glXGetProcAddress");
    return Wrap(name, Real.getProcAddress(name));
}

// Writes LINE, N characters, over the one before at the start of the
// file: what it tells may shrink, so each is padded with spaces to one
// length, SIZE with its newline, and covers all of the one before. A
// write that fails gives up the file.
static void WriteOver(int* fd, char* line, int n, int size)
{
    memset(line + n, ' ', (size_t)(size - 1 - n));
    line[size - 1] = '\n';
    if (pwrite(*fd, line, (size_t)size, 0) != size)
        *fd = -1;
}

// The live line.
static void WriteLive(void)
{
    if (Watch.swapsFd < 0)
        return;
    char text[96];
    int n = snprintf(text, sizeof text, "%ld %ld %ld %d %d", Watch.swaps, Watch.events, Watch.eventsAtSwap,
                     Watch.widthAtSwap, Watch.heightAtSwap);
    if (n < 0 || n > 78)
        return;
    WriteOver(&Watch.swapsFd, text, n, 80);
}

// The frame line, written only when it changes: a few times a second
// (the rate in the text), not at every frame.
static void WriteFrame(void)
{
    char line[sizeof Watch.frameLine];
    Watch.text[Watch.textLength] = '\0';
    int n = snprintf(line, sizeof line, "%ld %d %d %d %ld %ld|%s", Watch.eventsAtSwap, Watch.lighting, Watch.texGen,
                     Watch.lines, Watch.depthOffs, Watch.callLists, Watch.text);
    Watch.depthOffs = 0;
    Watch.callLists = 0;
    Watch.textLength = 0;
    if (Watch.frameFd < 0 || n < 0 || n > 190 || strcmp(line, Watch.frameLine) == 0)
        return;
    memcpy(Watch.frameLine, line, (size_t)n + 1);
    WriteOver(&Watch.frameFd, line, n, (int)sizeof line);
}

// The heap line. mallinfo2 walks each arena's free chunks under its
// lock: some 50 microseconds a frame in the demo, so only when asked.
static void WriteHeap(void)
{
    if (Watch.heapFd < 0)
        return;
    struct mallinfo2 m = mallinfo2();
    char line[32];
    int n = snprintf(line, sizeof line, "%zu", m.uordblks + m.hblkhd);
    if (n < 0 || n > 30)
        return;
    WriteOver(&Watch.heapFd, line, n, (int)sizeof line);
}

static long long Nanoseconds(struct timespec t)
{
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

// Holds the swap back until the pace lets it go. The frame is flushed to
// the server first: Xlib may still hold its image, and a test that has
// read the live line looks at the window straight away.
static void Pace(Display* dpy)
{
    if (Watch.pacePeriod == 0)
        return;
    if (Real.flush == NULL)
        Real.flush = (int (*)(Display*))Next("XFlush");
    Real.flush(dpy);
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (Nanoseconds(now) < Nanoseconds(Watch.paceRelease)) {
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &Watch.paceRelease, NULL) == EINTR)
            continue;
        now = Watch.paceRelease;
    }
    long long release = Nanoseconds(now) + Watch.pacePeriod;
    Watch.paceRelease.tv_sec = (time_t)(release / 1000000000LL);
    Watch.paceRelease.tv_nsec = (long)(release % 1000000000LL);
}

void glXSwapBuffers(Display* dpy, GLXDrawable drawable)
{
    if (Real.swapBuffers == NULL)
        Real.swapBuffers = (void (*)(Display*, GLXDrawable))Next("glXSwapBuffers");
    Real.swapBuffers(dpy, drawable);
    // GLUT draws its pop-up menu with GL in a window of its own; only the
    // demo's window, the first one drawn, has frames.
    if (Watch.swaps == 0) {
        Watch.window = drawable;
    } else if (drawable != Watch.window) {
        Watch.textLength = 0;  // the menu's labels
        return;
    }
    if (Watch.swaps++ == 0)
        Note(&Watch.firstSwap);
    Watch.eventsAtSwap = Watch.events;
    Watch.widthAtSwap = Watch.width;
    Watch.heightAtSwap = Watch.height;
    long calledLists = Watch.callLists;  // WriteFrame starts the next frame's count
    WriteLive();
    WriteFrame();
    WriteHeap();
    // A switch-off deletes every list in one command, before the next frame.
    // A frame that replays lists had a switch-on come before it, whose new
    // lists were not left behind; one drawn without lists must have none.
    if (Watch.deletedSinceSwap) {
        Watch.switchOffs++;
        if (calledLists == 0)
            Watch.leftAfterSwitchOff += Watch.liveCount;
        Watch.deletedSinceSwap = 0;
    }
    Pace(dpy);
}

// GLUT takes every event from its queue here. Key releases are left out:
// the demo has no handler for them, and they may come after the frame
// that the press brought. Events of the menu's window are left out too.
int XNextEvent(Display* dpy, XEvent* event)
{
    if (Real.nextEvent == NULL)
        Real.nextEvent = (int (*)(Display*, XEvent*))Next("XNextEvent");
    int result = Real.nextEvent(dpy, event);
    switch (event->type) {
    case KeyPress:
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case ConfigureNotify:
        if (Watch.swaps == 0 || event->xany.window != Watch.window)
            break;
        if (event->type == ConfigureNotify) {
            Watch.width = event->xconfigure.width;
            Watch.height = event->xconfigure.height;
        }
        Watch.events++;
        WriteLive();
        break;
    default:
        break;
    }
    return result;
}

// The pace from GLWATCH_PACE, or a message and the end of the demo.
static void SetPace(void)
{
    const char* text = getenv("GLWATCH_PACE");
    if (text == NULL || *text == '\0')
        return;
    long perSecond = 0;
    const char* c = text;
    for (; *c >= '0' && *c <= '9' && perSecond <= 1000; c++)
        perSecond = perSecond * 10 + (*c - '0');
    if (*c != '\0' || perSecond > 1000) {
        // Before any file of its own is opened, and with no report: the
        // demo never ran.
        fprintf(stderr, "glwatch: GLWATCH_PACE takes a whole number of frames a second from 0 to 1000, not '%s'\n",
                text);
        _exit(2);
    }
    if (perSecond > 0)
        Watch.pacePeriod = 1000000000LL / perSecond;
}

__attribute__((constructor)) static void Loaded(void)
{
    clock_gettime(CLOCK_REALTIME, &Watch.loaded);
    SetPace();
    const char* path = getenv("GLWATCH_SWAPS");
    if (path != NULL && *path != '\0')
        Watch.swapsFd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    path = getenv("GLWATCH_FRAME");
    if (path != NULL && *path != '\0')
        Watch.frameFd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    path = getenv("GLWATCH_HEAP");
    if (path != NULL && *path != '\0')
        Watch.heapFd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

__attribute__((destructor)) static void Report(void)
{
    const char* path = getenv("GLWATCH_REPORT");
    if (path == NULL || *path == '\0')
        return;
    FILE* f = fopen(path, "w");
    if (f == NULL)
        return;
    fprintf(f, "swaps %ld\n", Watch.swaps);
    fprintf(f, "loaded_ns %lld\n", Nanoseconds(Watch.loaded));
    fprintf(f, "first_gentextures_ns %lld\n", Nanoseconds(Watch.firstGenTextures));
    fprintf(f, "first_clearcolor_ns %lld\n", Nanoseconds(Watch.firstClearColor));
    fprintf(f, "first_swap_ns %lld\n", Nanoseconds(Watch.firstSwap));
    fprintf(f, "lists_generated %ld\n", Watch.generated);
    fprintf(f, "lists_deleted %ld\n", Watch.deleted);
    fprintf(f, "lists_stray_deletes %ld\n", Watch.strayDeletes);
    fprintf(f, "lists_live %ld\n", Watch.liveCount);
    fprintf(f, "lists_max_live %ld\n", Watch.maxLive);
    fprintf(f, "switch_offs %ld\n", Watch.switchOffs);
    fprintf(f, "lists_left_after_switch_off %ld\n", Watch.leftAfterSwitchOff);
    fclose(f);
}
