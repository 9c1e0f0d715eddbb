// Which symbolic links a save follows. The file layer follows links itself,
// so that a project saved through a link replaces the file and keeps the
// link; the kernel's protection of links in shared folders never applies to
// that, so the rule is kept here: a link is followed only where it is the
// saving user's or root's (an editor run by root writes nowhere the link's
// owner could not), and one that leads to anything but a regular file (a
// device, a pipe, a folder) is not followed either. Links of the user's own,
// relative, chained or dangling, are followed.
#pragma once

#include <string>

#include <sys/stat.h>

#include "platform/file_folder.h"

// The file a path names, link by link, open in its folder.
struct Target {
    Folder folder;
    std::string name; // in the folder
    std::string path; // folder and name, spelled as the path given spells them
    bool exists = false;
    struct stat st {}; // the file, when it exists
};

// Looks the path up; 0, or the error (ELOOP for links that loop). A link the
// rule does not follow is an EPERM with `refusal` saying which link, whose it
// is and why.
int resolve_target(const std::string& path, Target& target, std::string& refusal);

// Opens the folder at `path`, following only links of the rule at its last
// part; 0, or the error, as resolve_target.
int open_folder(const std::string& path, Folder& folder, std::string& refusal);
