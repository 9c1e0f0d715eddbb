// The folder of this program in the user's cache ($XDG_CACHE_HOME when it is
// an absolute path, else ~/.cache), where a save in place keeps its copy of
// the old bytes when the file's own folder takes none. It is opened once,
// never through a link, and checked by its descriptor: private to the user
// (made so), the user's own; the copies are made, listed and removed in it by
// that descriptor, whatever its name comes to hold meanwhile.
#pragma once

#include <string>

#include "platform/file_folder.h"

// The cache folder, made when `make` is set; a folder not open when there is
// none the user may use, and then in `why`, when given, what keeps it from use.
Folder open_cache_folder(bool make, std::string* why = nullptr);

// How the copies of `target` in the cache begin: a hash of the target's full
// path, so that copies of files of the same name in other folders differ; ""
// when the full path cannot be told.
std::string cache_lead(const std::string& target);
