// ServedTree.h: the directory tree a file server shows another user. Every
// name they send is resolved (links followed) and must still lie inside the
// top, or it is not there for them.
#pragma once

#include <dirent.h>

#include <optional>
#include <string>
#include <string_view>

namespace zolv {

// True when `path` is `top` or below it, comparing whole path components:
// /srv/files2 is not inside /srv/files. Both must be canonical.
bool PathWithin(std::string_view top, std::string_view path);

// A single name as a remote user may give it for an entry of one directory:
// not empty, not "." or "..", and free of "/", "\" and NUL.
bool PlainEntryName(std::string_view name);

// Closes a directory listing (for std::unique_ptr<DIR, DirCloser>).
struct DirCloser {
    void operator()(DIR* listing) const { ::closedir(listing); }
};

class ServedTree {
public:
    // The tree below `home`, which must be an existing directory; its
    // canonical form becomes the top.
    static std::optional<ServedTree> Open(const std::string& home);

    const std::string& Top() const { return top; }
    // The canonical form of `path` when it exists and lies inside the top.
    std::optional<std::string> Inside(const std::string& path) const;
    // The entry `name` of the directory `dir` (canonical, inside): the exact
    // name, else the one entry whose name differs only in ASCII letter case.
    // Its canonical path, provided it lies inside the top; none for a name
    // that is not plain, missing, ambiguous or leading out.
    std::optional<std::string> Entry(const std::string& dir, std::string_view name) const;
    // Entry() that is a directory, or a regular file.
    std::optional<std::string> Directory(const std::string& dir, std::string_view name) const;
    std::optional<std::string> File(const std::string& dir, std::string_view name) const;

private:
    explicit ServedTree(std::string top) : top(std::move(top)) {}
    std::string top;
};

}  // namespace zolv
