/* The simulation library reaches the demo's GL calls through each loader
 * a frame harness may use: GLX's two (freeglut's glutGetProcAddress asks
 * glXGetProcAddressARB) and EGL's (the headless harness). Run with
 * the library (validation/glsim*.c) preloaded and GLSIM=aliased-lines: each
 * loader must hand out its wrapper of glEnable and the driver's own
 * glClear, and the wrapper must swallow glEnable(GL_LINE_SMOOTH) (no
 * context is needed for that: the call never reaches the GL), which the
 * library's report at exit counts. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

typedef void (*Proc)(void);
typedef Proc (*Loader)(const char*);

static int Failures = 0;

static void Check(int ok, const char* what)
{
    printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok)
        Failures++;
}

static const char* LibraryOf(Proc p)
{
    Dl_info info;
    if (p == NULL || dladdr((void*)p, &info) == 0 || info.dli_fname == NULL)
        return "";
    return info.dli_fname;
}

/* The loaders as a program linked with them would find them: the first
 * definition in the global scope, which a preloaded library comes before. */
static int LoadersCalled(void)
{
    if (dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL) == NULL || dlopen("libEGL.so.1", RTLD_NOW | RTLD_GLOBAL) == NULL) {
        printf("no libGL.so.1 or libEGL.so.1: %s\n", dlerror());
        return 77;
    }
    static const char* const Names[] = { "glXGetProcAddressARB", "glXGetProcAddress", "eglGetProcAddress" };
    Proc enable = NULL;
    for (int i = 0; i < 3; i++) {
        Loader load = (Loader)dlsym(RTLD_DEFAULT, Names[i]);
        char what[128];
        snprintf(what, sizeof what, "%s is the library's", Names[i]);
        Check(load != NULL && strstr(LibraryOf((Proc)load), "libglsim") != NULL, what);
        if (load == NULL)
            continue;
        Proc e = load("glEnable");
        Proc c = load("glClear");
        snprintf(what, sizeof what, "%s(\"glEnable\") is the wrapper", Names[i]);
        Check(strstr(LibraryOf(e), "libglsim") != NULL, what);
        snprintf(what, sizeof what, "%s(\"glClear\") is the driver's own", Names[i]);
        Check(c != NULL && strstr(LibraryOf(c), "libglsim") == NULL, what);
        enable = e;
    }
    if (enable != NULL)
        ((void (*)(unsigned))enable)(0x0B20);  // GL_LINE_SMOOTH
    return Failures == 0 ? 0 : 1;
}

int main(void)
{
    const char* dir = getenv("TMPDIR") != NULL ? getenv("TMPDIR") : "/tmp";
    char report[4096];
    snprintf(report, sizeof report, "%s/glsim-report-XXXXXX", dir);
    int fd = mkstemp(report);
    if (fd < 0) {
        perror("mkstemp");
        return 1;
    }
    close(fd);
    setenv("GLSIM_REPORT", report, 1);
    fflush(stdout);
    pid_t child = fork();
    if (child == 0)
        exit(LoadersCalled());  // exit, not _exit: the report is written at exit
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 77) {
        unlink(report);
        return WIFEXITED(status) ? 77 : 1;
    }
    int result = WEXITSTATUS(status);
    FILE* f = fopen(report, "r");
    long count = -1;
    char name[64];
    long n;
    while (f != NULL && fscanf(f, "%63s %ld", name, &n) == 2)
        if (strcmp(name, "aliased-lines") == 0)
            count = n;
    if (f != NULL)
        fclose(f);
    unlink(report);
    printf("%s the report counts the one glEnable(GL_LINE_SMOOTH) swallowed (%ld)\n", count == 1 ? "ok  " : "FAIL",
           count);
    return result == 0 && count == 1 ? 0 : 1;
}
