// The lock of a project file (file_locks.h).
#include "platform/file_locks.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <sys/file.h>

#include "platform/file_calls.h"

int wait_for_lock(int fd, int op, const std::string& about) {
    for (int tries = 0;; ++tries) {
        if (sys().flock(fd, op | LOCK_NB, about) == 0) return 0;
        // These errors mean the file system gives no flock lock, so the file is then used
        // unlocked, as if the lock were taken.
        if (errno == ENOLCK || errno == EINVAL || errno == ENOTSUP) return 0;
        if (errno != EWOULDBLOCK && errno != EINTR) return errno;
        // 250 tries, 20 ms apart, wait some 5 s; an interrupted try counts among them.
        if (tries >= 250) return EWOULDBLOCK;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
