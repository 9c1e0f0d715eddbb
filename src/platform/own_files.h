// A save's own files, and what stopped saves left. Others can put files
// under a save's names in a folder they share: a file counts as a save's own
// only when it is a regular file with one link, private (0600), and the
// user's, or the project file's owner's where the user may give files (root
// does), and no save at work holds it (a save locks each of its own files
// from creation to the end). Anything else under such a name is someone
// else's: it is looked at, never opened, removed or named.
#pragma once

#include <string>

#include <sys/stat.h>
#include <sys/types.h>

#include "platform/file_folder.h"

// `project_owner` is the owner of the project file, or -1 when there is none.
bool is_own_file(const struct stat& st, uid_t project_owner);

// A descriptor, locked, of `entry` in `folder` when it is a save's own that
// no save holds, else -1; `st` is the file.
int open_left_behind(const Folder& folder, const std::string& entry, uid_t project_owner,
                     struct stat& st);

// Removes the unfinished files (new files, copies being written, rooms of
// new files) of saves of the target `name` that were stopped, from `folder`,
// where their names begin with `lead`.
void remove_left_behind(const Folder& folder, const std::string& lead, const std::string& name,
                        uid_t project_owner);

// A new file of this save's own in `folder`, created private (0600) under a
// name no other save uses (`lead`, the target's `name`, `mark`, letters,
// `end`), and locked before anything goes into it; its name in `entry`. -1
// with errno set when the folder takes none.
int create_own(const Folder& folder, const std::string& lead, const std::string& name,
               const char* mark, const char* end, std::string& entry);

// Removes `entry` of `folder`, a file of this save's own open as `fd`: by its
// name while the name still names it, never another's; else (the name could
// not be looked at, the folder lets it not go, or the name is another file's
// now) through its descriptor, emptied: an empty file of a save's is
// nothing, and an empty copy none that CopiesLeftBySaves names. 0, or the
// error that leaves it whole.
int remove_own(const Folder& folder, const std::string& entry, int fd);

// A folder of this save's own in `folder` (0700, the user's, locked), where
// the new file of a save that gives it to another user is made and given:
// until the rename that user can neither reach it nor swap its name, as he
// could in a folder where he may remove his own files (a sticky one). `room`
// is the folder, `entry` its name; 0, or the error.
int create_room(const Folder& folder, const std::string& name, Folder& room, std::string& entry);

// Removes the room `entry` of `folder`, open as `room`, once it is empty,
// while the name still names it.
void remove_room(const Folder& folder, const std::string& entry, const Folder& room);

// True when `entry` of the folder open as `dir` still names the file open as `fd`.
bool names_file(int dir, const std::string& entry, int fd);
