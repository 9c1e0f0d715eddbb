// The names of paths and of a save's own files: the new file beside the
// target (".p.txt.tessaron-xxxxxxxx.tmp") and the copy of its old bytes
// (".p.txt.tessaron-antes-xxxxxxxx.txt"; in the cache folder a hash of the
// target's full path leads instead of the dot).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string base_name(const std::string& path);
// The folder part of a path: "." for a bare name, "/" for a file of the root.
std::string folder_of(const std::string& file);
// `name` in the folder whose path is `folder`, spelled as the messages name it.
std::string in_folder(const std::string& folder, const std::string& name);

uint64_t fnv1a(const std::string& s);
std::string hex16(uint64_t h);

constexpr size_t kUnique = 8;
constexpr const char* kTempMark = ".tessaron-"; // "." stem mark unique ".tmp"
constexpr const char* kTempEnd = ".tmp";
constexpr const char* kCopyMark = ".tessaron-antes-"; // "." stem mark unique ".txt"
constexpr const char* kCopyEnd = ".txt";
constexpr const char* kRoomEnd = ".dir"; // "." stem kTempMark unique ".dir"

// kUnique random letters and digits.
std::string unique_letters();

// What the names of a save's own files for the target `name` in the folder
// open as `dir` begin with: `lead`, the target's name (cut, with a hash of the
// whole name kept, where the folder takes no name that long), `mark`;
// kUnique letters and `end` follow.
std::string own_prefix(int dir, const std::string& lead, const std::string& name, const char* mark,
                       const char* end);

// True when `entry` is one of a save's own names: `prefix`, then kUnique
// letters or digits, then `end`.
bool is_own_name(const std::string& entry, const std::string& prefix, const char* end);

// The names an earlier version of the program gave its temporary file:
// "." name ".tessaron" digits ".tmp".
bool is_old_temp_name(const std::string& entry, const std::string& name);
