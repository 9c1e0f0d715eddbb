// Faults of the file layer for the tests, through its table of system calls
// (platform/file_calls.h): a disk that fills, a hook asked before each step
// of a save, and any entry of the table replaced for the span of a scope.
#pragma once

#include <algorithm>
#include <cerrno>
#include <functional>
#include <mutex>
#include <string>

#include "platform/file_calls.h"

// The steps of a save that SetFileCallFaultForTesting's hook is asked about:
// the calls that name the file they are about (file_calls.h), by kind. Stat
// covers the look at the room of the target's file system and at the copy's
// name; Lock the shared lock of LockForReading too.
enum class FileCall {
    Open,
    Write,
    Read,
    Sync,
    Stat,
    Close,
    Rename,
    Truncate,
    Owner,
    Attributes,
    Lock,
    Remove
};
using FileCallFault = std::function<int(FileCall call, const std::string& path)>;

namespace file_faults {

// The system's own calls, as the table held them before any test changed it
// (every change below takes them first).
inline const SystemCalls& original() {
    static const SystemCalls calls = sys();
    return calls;
}

struct State {
    std::mutex mutex;
    FileCallFault hook;
    std::string full_name; // of the disk that fills: any file when empty
    long long full_at = -1;
    int full_error = ENOSPC;
};
inline State& state() {
    static State s;
    return s;
}

// The error the hook makes this step fail with, or 0 (no hook, or a call
// that names no file).
inline int fault(FileCall call, const std::string& about) {
    if (about.empty()) return 0;
    FileCallFault hook;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        hook = state().hook;
    }
    return hook ? hook(call, about) : 0;
}

#define TESSARON_STEP(call, about)                                                                 \
    if (const int e = fault(call, about)) {                                                        \
        errno = e;                                                                                 \
        return -1;                                                                                 \
    }

using About = const std::string&;

inline void install() {
    SystemCalls& c = sys();
    c.open = [](const char* p, int flags, mode_t mode, About a) {
        TESSARON_STEP(FileCall::Open, a);
        return original().open(p, flags, mode, a);
    };
    c.openat = [](int dir, const char* name, int flags, mode_t mode, About a) {
        TESSARON_STEP(FileCall::Open, a);
        return original().openat(dir, name, flags, mode, a);
    };
    c.pread = [](int fd, void* p, size_t n, off_t at, About a) -> ssize_t {
        TESSARON_STEP(FileCall::Read, a);
        return original().pread(fd, p, n, at, a);
    };
    // The disk that fills first: a write it stops is no step of the hook.
    c.pwrite = [](int fd, const void* p, size_t n, off_t at, About a, About saved,
                  long long written) -> ssize_t {
        if (written >= 0) {
            long long room = -1;
            int error = 0;
            {
                std::lock_guard<std::mutex> lock(state().mutex);
                const State& s = state();
                const std::string name = saved.substr(saved.find_last_of('/') + 1);
                if (s.full_at >= 0 && (s.full_name.empty() || s.full_name == name)) {
                    room = std::max(s.full_at - written, 0LL);
                    error = s.full_error;
                }
            }
            if (room == 0) {
                errno = error;
                return -1;
            }
            if (room > 0) n = std::min<size_t>(n, size_t(room));
        }
        TESSARON_STEP(FileCall::Write, a);
        return original().pwrite(fd, p, n, at, a, saved, written);
    };
    c.fsync = [](int fd, About a) {
        TESSARON_STEP(FileCall::Sync, a);
        return original().fsync(fd, a);
    };
    c.fstat = [](int fd, struct stat* st, About a) {
        TESSARON_STEP(FileCall::Stat, a);
        return original().fstat(fd, st, a);
    };
    c.fstatat = [](int dir, const char* name, struct stat* st, int flags, About a) {
        TESSARON_STEP(FileCall::Stat, a);
        return original().fstatat(dir, name, st, flags, a);
    };
    c.fstatvfs = [](int fd, struct statvfs* st, About a) {
        TESSARON_STEP(FileCall::Stat, a);
        return original().fstatvfs(fd, st, a);
    };
    // The descriptor goes whatever close says.
    c.close = [](int fd, About a) {
        if (const int e = fault(FileCall::Close, a)) {
            original().close(fd, a);
            errno = e;
            return -1;
        }
        return original().close(fd, a);
    };
    c.renameat = [](int from_dir, const char* from, int to_dir, const char* to, About a) {
        TESSARON_STEP(FileCall::Rename, a);
        return original().renameat(from_dir, from, to_dir, to, a);
    };
    c.unlinkat = [](int dir, const char* name, int flags, About a) {
        TESSARON_STEP(FileCall::Remove, a);
        return original().unlinkat(dir, name, flags, a);
    };
    c.ftruncate = [](int fd, off_t size, About a) {
        TESSARON_STEP(FileCall::Truncate, a);
        return original().ftruncate(fd, size, a);
    };
    c.fchown = [](int fd, uid_t uid, gid_t gid, About a) {
        TESSARON_STEP(FileCall::Owner, a);
        return original().fchown(fd, uid, gid, a);
    };
    c.fchmod = [](int fd, mode_t mode, About a) {
        TESSARON_STEP(FileCall::Owner, a);
        return original().fchmod(fd, mode, a);
    };
    c.fsetxattr = [](int fd, const char* name, const void* value, size_t n, int flags, About a) {
        TESSARON_STEP(FileCall::Attributes, a);
        return original().fsetxattr(fd, name, value, n, flags, a);
    };
    c.ioctl = [](int fd, unsigned long request, void* arg, About a) {
        TESSARON_STEP(FileCall::Attributes, a);
        return original().ioctl(fd, request, arg, a);
    };
    c.flock = [](int fd, int op, About a) {
        TESSARON_STEP(FileCall::Lock, a);
        return original().flock(fd, op, a);
    };
}

#undef TESSARON_STEP

// The steps are hooked while a hook or a disk that fills is set, else the
// table holds the system's own calls again.
inline void update() {
    bool any = false;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        any = bool(state().hook) || state().full_at >= 0;
    }
    if (any) {
        install();
    } else {
        sys() = original();
    }
}

} // namespace file_faults

// Tests make writes fail as a disk that fills up does: once `bytes` bytes have
// gone to one open file named `name` (the last component of the path given to
// AssignFile; any file when empty), the rest of that file's writes fail with
// `error`. What came before the limit is written; the old bytes that a failed
// save in place puts back are not counted. A negative `bytes` lifts it.
inline void SetWriteFaultForTesting(const std::string& name, long long bytes, int error) {
    (void)file_faults::original();
    {
        std::lock_guard<std::mutex> lock(file_faults::state().mutex);
        file_faults::state().full_name = name;
        file_faults::state().full_at = bytes;
        file_faults::state().full_error = error;
    }
    file_faults::update();
}

// Tests make one step of a save fail: the hook is asked before each call
// that names the file it is about (the target, the new file beside it, the
// copy of the old bytes, or the folder for a sync of the folder), with the
// call's kind, and the call fails with the errno the hook returns, unless
// that is 0. An empty hook lifts it.
inline void SetFileCallFaultForTesting(FileCallFault fault) {
    (void)file_faults::original();
    {
        std::lock_guard<std::mutex> lock(file_faults::state().mutex);
        file_faults::state().hook = std::move(fault);
    }
    file_faults::update();
}

// Entries of the table replaced for the span of a scope: the table as it was
// comes back at its end.
class ReplacedFileCalls {
  public:
    // The system's own calls are taken first, before any entry is replaced.
    ReplacedFileCalls() : saved_((void(file_faults::original()), sys())) {}
    ~ReplacedFileCalls() { sys() = saved_; }
    ReplacedFileCalls(const ReplacedFileCalls&) = delete;
    ReplacedFileCalls& operator=(const ReplacedFileCalls&) = delete;
    // The calls as they were when the scope began, for a replacement to go on to.
    const SystemCalls& before() const { return saved_; }

  private:
    SystemCalls saved_;
};
