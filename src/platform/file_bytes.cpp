// Bytes to and from a file descriptor (file_bytes.h).
#include "platform/file_bytes.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/file_calls.h"

int write_all(int fd, const char* data, size_t n, off_t at, const std::string& about,
              long long* written, const std::string& saved) {
    size_t done = 0;
    // Loops because a write may take fewer bytes than asked; each pass resumes at the first
    // unwritten byte.
    while (done < n) {
        // A negative `at` is passed on as -1, which writes at the descriptor's position; otherwise
        // the offset advances by `done`. The count passed is the one before this write's bytes are
        // added, or -1 when no counter was given.
        const ssize_t w = sys().pwrite(fd, data + done, n - done, at < 0 ? -1 : at + off_t(done),
                                       about, saved, written ? *written : -1);
        if (w < 0) {
            // An interrupted write is retried, with no bytes counted.
            if (errno == EINTR) continue;
            return errno;
        }
        done += size_t(w);
        if (written) *written += w;
    }
    return 0;
}

int read_all(int fd, size_t size, std::string& out, const std::string& about) {
    // Sized first so pread fills the string in place, then trimmed to what was read.
    out.assign(size, '\0');
    size_t got = 0;
    while (got < size) {
        const ssize_t n = sys().pread(fd, out.data() + got, size - got, off_t(got), about);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        // End of file: a shorter file gives its bytes with 0, not an error.
        if (n == 0) break;
        got += size_t(n);
    }
    out.resize(got);
    return 0;
}

Check holds(int fd, const std::string& bytes, const std::string& about) {
    struct stat st {};
    if (sys().fstat(fd, &st, about) != 0) return Check::Unread;
    // Comparing sizes first tells a longer or shorter file apart without reading it.
    if (st.st_size != off_t(bytes.size())) return Check::Differs;
    std::string now;
    // Reads one byte past the expected size, so bytes added since the fstat make `now` longer and
    // the compare fails.
    if (read_all(fd, bytes.size() + 1, now, about) != 0) return Check::Unread;
    return now == bytes ? Check::Holds : Check::Differs;
}

int close_keeping_second(int& fd, const std::string& about, const char*& what) {
    // The duplicate is made before the close, so the open file keeps a descriptor, and so its
    // lock, throughout; on failure `fd` is left as it was.
    const int held = sys().fcntl(fd, F_DUPFD_CLOEXEC, 0, {});
    if (held < 0) {
        what = "Cannot write to file";
        return errno;
    }
    const int d = fd;
    // `fd` is switched before the close, so even when the close fails the caller holds the live
    // duplicate, not the closed descriptor.
    fd = held;
    if (sys().close(d, about) != 0) {
        what = "Cannot close file";
        return errno;
    }
    return 0;
}

int sync_folder(const Folder& folder) {
    // A folder that could not be opened gives back the error saved then, with no call made.
    if (folder.unreadable) return folder.unreadable;
    const int err = sys().fsync(folder.fd, folder.path) == 0 ? 0 : errno;
    // ENOTSUP is treated like EINVAL, as a file system with nothing more to give.
    return err == EINVAL || err == ENOTSUP ? 0 : err;
}
