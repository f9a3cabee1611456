// ServedTree.cpp: resolving the names a file-server user gives.
#include "dcc/ServedTree.h"

#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>

#include "zolv/util/Ascii.h"

namespace zolv {
namespace {

// realpath() follows links and fails when any part of the path is missing, so a result also shows
// the path existed at that moment. A NUL inside the name is refused first, because c_str() would
// end there and a shorter, different path would be resolved.
std::optional<std::string> Canonical(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

std::string Join(const std::string& dir, std::string_view name) {
    return dir + (dir.ends_with('/') ? "" : "/") + std::string(name);
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegular(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

bool PathWithin(std::string_view top, std::string_view path) {
    // "/" already ends in the separator; the test below would look for a slash at index 1 and turn
    // "/etc" down.
    if (top == "/") return path.starts_with('/');
    if (!path.starts_with(top)) return false;
    // The size test comes first because a path equal to the top has no character at that index.
    return path.size() == top.size() || path[top.size()] == '/';
}

bool PlainEntryName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The length 3 is given because the view would otherwise end before the NUL and never search
    // for it.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::optional<ServedTree> ServedTree::Open(const std::string& home) {
    auto top = Canonical(home);
    if (!top || !IsDirectory(*top)) return std::nullopt;
    return ServedTree(std::move(*top));
}

std::optional<std::string> ServedTree::Inside(const std::string& path) const {
    // The comparison uses the resolved path, so a link inside the tree that points elsewhere gives
    // no value.
    auto resolved = Canonical(path);
    if (!resolved || !PathWithin(top, *resolved)) return std::nullopt;
    return resolved;
}

std::optional<std::string> ServedTree::Entry(const std::string& dir, std::string_view name) const {
    if (!PlainEntryName(name) || !Inside(dir)) return std::nullopt;
    struct stat info {};
    const std::string exact = Join(dir, name);
    // An exact name wins over case variants. lstat() doesn't follow links, so a dangling link also
    // counts as found; Inside() then fails and no other spelling is tried.
    if (::lstat(exact.c_str(), &info) == 0) return Inside(exact);
    // Names typed by the other user may differ in letter case; only a
    // single such entry counts, so the answer never depends on the order.
    std::unique_ptr<DIR, DirCloser> listing(::opendir(dir.c_str()));
    if (!listing) return std::nullopt;
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view entryName(entry->d_name);
        if (!EqualsNoCase(entryName, name)) continue;
        // With "Readme" and "readme" on disk, "README" gets no value.
        if (found) return std::nullopt;
        found = std::string(entryName);
    }
    if (!found) return std::nullopt;
    return Inside(Join(dir, *found));
}

std::optional<std::string> ServedTree::Directory(const std::string& dir, std::string_view name) const {
    // Entry() returns the link's target, so a link to a directory inside the tree passes as a
    // directory.
    auto entry = Entry(dir, name);
    if (!entry || !IsDirectory(*entry)) return std::nullopt;
    return entry;
}

std::optional<std::string> ServedTree::File(const std::string& dir, std::string_view name) const {
    auto entry = Entry(dir, name);
    if (!entry || !IsRegular(*entry)) return std::nullopt;
    return entry;
}

}  // namespace zolv
