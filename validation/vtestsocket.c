// Preloaded into the frame grabber for --renderer virgl: points Mesa's
// vtest client at the private server's socket named by VTEST_SOCKET_NAME.
// Mesa 22.3's client connects to the one fixed path /tmp/.virgl_test,
// which another run on the same machine may be serving; later Mesas read
// the variable themselves and never ask for the fixed path.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>

static const char FixedPath[] = "/tmp/.virgl_test";

int connect(int fd, const struct sockaddr* address, socklen_t length)
{
    static int (*realConnect)(int, const struct sockaddr*, socklen_t) = NULL;
    if (realConnect == NULL)
        realConnect = (int (*)(int, const struct sockaddr*, socklen_t))dlsym(RTLD_NEXT, "connect");
    if (realConnect == NULL) {
        errno = ENOSYS;
        return -1;
    }
    const char* name = getenv("VTEST_SOCKET_NAME");
    const struct sockaddr_un* asked = (const struct sockaddr_un*)address;
    if (name != NULL && address != NULL && address->sa_family == AF_UNIX &&
        length >= (socklen_t)(offsetof(struct sockaddr_un, sun_path) + sizeof FixedPath) &&
        strcmp(asked->sun_path, FixedPath) == 0) {
        struct sockaddr_un private;
        memset(&private, 0, sizeof private);
        private.sun_family = AF_UNIX;
        if (strlen(name) >= sizeof private.sun_path) {
            errno = ENAMETOOLONG;
            return -1;
        }
        strcpy(private.sun_path, name);
        return realConnect(fd, (const struct sockaddr*)&private, sizeof private);
    }
    return realConnect(fd, address, length);
}
