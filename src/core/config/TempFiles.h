// TempFiles.h: the temporary files a save writes beside its target, and the
// ones a killed save left behind.
#pragma once

#include <string>

namespace zolv {

// Creates ".<name>.XXXXXX" beside `target` and holds an exclusive lock on it
// until the descriptor is closed, so another start can tell it is being
// written. Returns the descriptor (-1 with errno set) and fills `path`.
int CreateLockedTemp(const std::string& target, std::string& path);

// Removes the temporary files of `target` that a save killed between
// creating and renaming them left behind: regular files of this user named
// exactly as CreateLockedTemp names them, whose lock nobody holds. A save
// running meanwhile holds its lock, so its file stays; nothing else in the
// directory is touched. Returns how many were removed.
int RemoveStaleTemps(const std::string& target);

}  // namespace zolv
