// Loaded into Wine's processes (LD_PRELOAD) by tests/windows/demoends.sh:
// at the Unix process's exit, once the Windows program in it has ended,
// the exit lingers, as on a loaded machine letting go of the host's
// libraries can, for longer than Wine's server waits before it kills the
// process of a program that has ended. Each process it holds writes its
// command line to the file LINGEREXIT_LOG names as the lingering starts,
// and again, after "lingered:", only if it was let live to its end.
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static const unsigned LingerSeconds = 20;

static void Note(const char* word)
{
    const char* log = getenv("LINGEREXIT_LOG");
    if (log == nullptr)
        return;
    char line[600];
    size_t length = strlen(word);
    memcpy(line, word, length);
    int self = open("/proc/self/cmdline", O_RDONLY);
    ssize_t got = self < 0 ? 0 : read(self, line + length, sizeof line - length - 1);
    if (self >= 0)
        close(self);
    for (ssize_t i = 0; i < got; i++)
        if (line[length + i] == '\0')
            line[length + i] = ' ';
    length += got > 0 ? (size_t)got : 0;
    line[length++] = '\n';
    int file = open(log, O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (file < 0)
        return;
    ssize_t written = write(file, line, length);
    (void)written;
    close(file);
}

__attribute__((destructor)) static void Linger()
{
    Note("lingering: ");
    sleep(LingerSeconds);
    Note("lingered: ");
}
