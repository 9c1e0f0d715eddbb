// Who may use a saved file: the owner, group, extended attributes (access
// lists among them), file flags and mode that a new file takes from the old
// one. The new file is never wider open than the old one at any moment:
// attributes and access lists before the mode, which comes last.
#pragma once

#include <string>

#include <sys/stat.h>

// Gives the new file open as `fd` (`temp`) the owner, group, extended
// attributes and file flags of the old one (`name` in the folder open as
// `dir`, looked at as `old`), but not its mode: the new file stays open to
// its owner alone until all of it is written and synced, so that no user
// whom the old file's mode and access list shut out opens it at any step,
// and a new file that a stopped save left is private, as a save's own is. 0,
// or the error of what could not be given.
int take_identity(int fd, const std::string& temp, int dir, const std::string& name,
                  const struct stat& old);

// The mode a file created by open() with 0666 gets here.
mode_t created_mode();
