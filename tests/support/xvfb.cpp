// Xvfb is asked to choose its display itself (-displayfd) and to report it
// on a pipe once it accepts connections, so there is no polling and no
// race between test processes for a display number.
#include "xvfb.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

// Forks an X server, waits for the display number it writes to a pipe and exports that as DISPLAY.
// The process id is kept from a successful start until the exit handler stops and reaps the
// server; while it is set, a further start returns at once.
static pid_t XvfbPid = 0;

static void StopPrivateXvfb()
{
    if (XvfbPid > 0) {
        kill(XvfbPid, SIGTERM);
        waitpid(XvfbPid, nullptr, 0);
        XvfbPid = 0;
    }
}

bool StartPrivateXvfb()
{
    if (getenv("TAVOLIN_USE_DISPLAY") != nullptr)
        return true;
    if (XvfbPid > 0)
        return true;

    int fds[2];
    if (pipe(fds) != 0) {
        perror("pipe");
        return false;
    }
    pid_t pid = fork();
    if (pid < 0) {
        perror("fork");
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        char fdText[16];
        snprintf(fdText, sizeof fdText, "%d", fds[1]);
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        execlp("Xvfb", "Xvfb", "-displayfd", fdText, "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp", "-noreset", (char*)nullptr);
        // _exit skips the exit handlers and stdio buffers copied from the parent.
        _exit(127);
    }
    // With the parent's write end closed, read returns 0 if the server dies early; left open, it
    // would block for good.
    close(fds[1]);
    char buffer[32] = {0};
    size_t used = 0;
    while (used < sizeof buffer - 1) {
        ssize_t got = read(fds[0], buffer + used, sizeof buffer - 1 - used);
        if (got <= 0)
            break;
        used += (size_t)got;
        if (memchr(buffer, '\n', used) != nullptr)
            break;
    }
    close(fds[0]);
    int display = atoi(buffer);
    // atoi gives 0 for text that is no number, and 0 is a valid display, so the first character is
    // checked.
    if (used == 0 || buffer[0] < '0' || buffer[0] > '9') {
        fprintf(stderr, "could not start Xvfb (is the xvfb package installed?)\n");
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return false;
    }
    XvfbPid = pid;
    atexit(StopPrivateXvfb);
    char name[32];
    snprintf(name, sizeof name, ":%d", display);
    setenv("DISPLAY", name, 1);
    return true;
}
