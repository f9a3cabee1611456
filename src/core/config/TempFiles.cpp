// TempFiles.cpp: locked temporary files for saves, and removing stale ones.
#include "config/TempFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace zolv {
namespace {

// Creates locked temporary files beside a target and clears away those that dead saves left. Both
// entry points split the target into directory and name with the same helper, so they agree on
// where to look and which name to expect. The flock is the state shared between processes: it
// lasts while the descriptor stays open, so a lock that can be taken marks an abandoned file.
constexpr std::string_view kTempSuffix = ".XXXXXX";

void SplitPath(const std::string& target, std::string& dir, std::string& name) {
    const auto slash = target.rfind('/');
    dir = slash == std::string::npos ? std::string(".") : target.substr(0, slash == 0 ? 1 : slash);
    name = slash == std::string::npos ? target : target.substr(slash + 1);
}

// mkstemp fills its six places from letters and digits.
bool IsTempOf(std::string_view entry, std::string_view name) {
    const std::size_t stem = 1 + name.size() + 1;
    // For the name "zolv.ini" the stem is 1 + 8 + 1 = 10, so ".zolv.ini.a1B2c3" with its 16
    // characters fits: 10 + 7 - 1, as the suffix's dot is already counted in the stem.
    if (entry.size() != stem + kTempSuffix.size() - 1) return false;
    if (entry[0] != '.' || entry.substr(1, name.size()) != name || entry[stem - 1] != '.') return false;
    for (char c : entry.substr(stem)) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) return false;
    }
    return true;
}

}  // namespace

int CreateLockedTemp(const std::string& target, std::string& path) {
    std::string dir, name;
    SplitPath(target, dir, name);
    for (int attempt = 0; attempt < 10; ++attempt) {
        path = dir + "/." + name + std::string(kTempSuffix);
        const int fd = ::mkstemp(path.data());
        if (fd < 0) return -1;
        if (::flock(fd, LOCK_EX) != 0) {
            const int err = errno;
            ::close(fd);
            ::unlink(path.c_str());
            // close and unlink can overwrite errno, so the flock failure is put back for the
            // caller.
            errno = err;
            return -1;
        }
        // Between creating and locking, another start may have taken the
        // file for a stale one and removed it: then make a new one.
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

int RemoveStaleTemps(const std::string& target) {
    std::string dir, name;
    SplitPath(target, dir, name);
    if (name.empty()) return 0;
    DIR* folder = ::opendir(dir.c_str());
    if (!folder) return 0;
    int removed = 0;
    const uid_t self = ::geteuid();
    while (const dirent* entry = ::readdir(folder)) {
        if (!IsTempOf(entry->d_name, name)) continue;
        const std::string path = dir + "/" + entry->d_name;
        // O_NONBLOCK keeps a FIFO of that name from blocking the open.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat held {
        }, named{};
        // The lock is taken before inode and device are compared, so the path is unlinked only if
        // it still names the file just locked.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == self &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 && named.st_ino == held.st_ino &&
            named.st_dev == held.st_dev && ::unlink(path.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(folder);
    return removed;
}

}  // namespace zolv
