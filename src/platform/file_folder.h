// A folder that a save works in, open once by descriptor: whatever its name
// comes to hold meanwhile, the save makes, lists, renames and removes its
// files in the folder it looked at (openat, fstatat, renameat, unlinkat).
#pragma once

#include <string>
#include <vector>

struct Folder {
    int fd = -1;
    std::string path; // as the save names it, for the messages
    // Why the folder could be opened only to work in, not to read (a folder
    // the user may pass but not list), or 0: it is then neither listed nor
    // synced.
    int unreadable = 0;

    Folder() = default;
    Folder(int d, std::string p) : fd(d), path(std::move(p)) {}
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    Folder(Folder&& o) noexcept : fd(o.fd), path(std::move(o.path)), unreadable(o.unreadable) {
        o.fd = -1;
    }
    Folder& operator=(Folder&& o) noexcept;
    ~Folder();

    bool open() const { return fd >= 0; }
    // The path of `name` in the folder, for the messages.
    std::string file(const std::string& name) const;
    // The names the folder holds, through a descriptor of its own.
    std::vector<std::string> entries() const;
    // True when the folder lets no file go once made (chattr +a or +i): a save
    // must leave nothing of its own there.
    bool keeps_names() const;
};
