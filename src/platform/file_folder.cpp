// A folder open once by descriptor (file_folder.h).
#include "platform/file_folder.h"

#include <fcntl.h>
#include <linux/fs.h>

#include "platform/file_calls.h"
#include "platform/file_names.h"

Folder& Folder::operator=(Folder&& o) noexcept {
    if (this != &o) {
        if (fd >= 0) sys().close(fd, {});
        fd = o.fd;
        path = std::move(o.path);
        unreadable = o.unreadable;
        o.fd = -1;
    }
    return *this;
}

Folder::~Folder() {
    if (fd >= 0) sys().close(fd, {});
}

std::string Folder::file(const std::string& name) const {
    return in_folder(path, name);
}

std::vector<std::string> Folder::entries() const {
    std::vector<std::string> names;
    // A descriptor of its own ("." of this one, not the name again): the
    // listing moves its offset.
    const int d = sys().openat(fd, ".", O_RDONLY | O_DIRECTORY, 0, {});
    if (d < 0) return names;
    DIR* listing = sys().fdopendir(d, {});
    if (!listing) {
        sys().close(d, {});
        return names;
    }
    while (const dirent* e = sys().readdir(listing, {}))
        names.emplace_back(e->d_name);
    sys().closedir(listing, {});
    return names;
}

bool Folder::keeps_names() const {
    int flags = 0;
    return sys().ioctl(fd, FS_IOC_GETFLAGS, &flags, {}) == 0 &&
           (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL));
}
