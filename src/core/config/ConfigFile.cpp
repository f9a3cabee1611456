// ConfigFile.cpp: the cached, atomically written profile files and the list-section readers and writers.
#include "config/ConfigFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "config/TempFiles.h"
#include "zolv/util/Ascii.h"

namespace zolv {
namespace fs = std::filesystem;
namespace {

// Serves settings reads and writes from parsed documents cached by full path. Readers go through
// Load, which parses a file again when its stamp on disk differs from the one last seen. Writers
// go through Modify, which edits the cached document, marks it dirty and saves it at once or,
// inside a batch, leaves it to Commit. Unwritten edits take precedence over the disk, and a file
// that could not be read is refused for writing. The free functions build on these calls to handle
// list sections and choose paths.
std::string ReadError(const std::string& path, std::string_view reason) {
    return "*** Unable to read settings file " + path + ": " + std::string(reason);
}

std::string WriteError(const std::string& path, std::string_view reason) {
    return "*** Unable to write settings file " + path + ": " + std::string(reason);
}

bool HasDirectory(std::string_view name) { return name.find('/') != std::string_view::npos; }

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// The file a write really replaces: renaming over a symbolic link would
// swap the link for a plain file and leave its target stale.
std::string LinkTarget(std::string path) {
    std::error_code ec;
    // The hop count ends the walk on links that point at each other. A path that is no symlink
    // comes back unchanged.
    for (int hops = 0; hops < 40 && fs::is_symlink(path, ec); ++hops) {
        fs::path link = fs::read_symlink(path, ec);
        if (ec) break;
        // A relative link is read from the directory holding the link, not the working directory:
        // /a/x.ini linking to ../b/x.ini gives /a/../b/x.ini.
        path = (link.is_absolute() ? link : fs::path(path).parent_path() / link).string();
    }
    return path;
}

// Reads a whole file; nullopt with errno set on failure.
std::optional<std::string> Slurp(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        errno = err ? err : EINVAL;
        return std::nullopt;
    }
    std::string data;
    data.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // The size from fstat is only a first guess, and the loop runs until read returns 0. With 10
    // bytes expected, the buffer grows to 4106 once they are in, and the next read either finds
    // more or reports the end.
    for (;;) {
        if (got == data.size()) data.resize(data.size() + 4096);
        const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            errno = err;
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    data.resize(got);
    return data;
}

// Writes `data` to a temporary file beside `target` and renames it over
// the target, so a failure at any point leaves the old file as it was.
Result<Ok> ReplaceFile(const std::string& shownPath, const std::string& target, std::string_view data) {
    std::string temp;
    const int fd = CreateLockedTemp(target, temp);
    if (fd < 0) return Error{ErrorKind::Io, WriteError(shownPath, std::strerror(errno))};
    // The error number comes in as an argument, taken before close and unlink can overwrite errno.
    auto fail = [&](int err) -> Result<Ok> {
        ::close(fd);
        ::unlink(temp.c_str());
        return Error{ErrorKind::Io, WriteError(shownPath, std::strerror(err))};
    };
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    // Keep the old file's permissions; a new settings file is private.
    struct stat old {};
    const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0600;
    if (::fchmod(fd, mode) != 0) return fail(errno);
    // The data must reach the disk before the rename does; otherwise a crash could leave the new
    // name on an incomplete file.
    if (::fsync(fd) != 0) return fail(errno);
    // Renamed while still open and locked: a start meanwhile never takes it
    // for one a killed save left.
    if (::rename(temp.c_str(), target.c_str()) != 0) return fail(errno);
    if (::close(fd) != 0) return Error{ErrorKind::Io, WriteError(shownPath, std::strerror(errno))};
    return Ok{};
}

}  // namespace

ConfigFile::ConfigFile(std::string baseDirectory, std::string settingsPath, std::string homeDirectory)
    : base(std::move(baseDirectory)), settings(std::move(settingsPath)), home(std::move(homeDirectory)) {
    // Paths are built by joining strings, so both directories need their final slash. An empty one
    // stays empty, as a slash would make it the root directory.
    if (!base.empty() && base.back() != '/') base += '/';
    if (!home.empty() && home.back() != '/') home += '/';
}

ConfigFile::~ConfigFile() {
    // Nothing written inside an unfinished batch may be lost.
    if (batchDepth > 0) {
        // Whatever the nesting, a depth of 1 lets the single Commit below bring it to 0 and write.
        batchDepth = 1;
        (void)Commit();
    }
}

std::string ConfigFile::Expand(std::string_view name) const {
    if (!name.empty() && name[0] == '/') return std::string(name);
    // Without a home directory, ~/x.ini falls through and is taken as a path under the base
    // directory.
    if (name.substr(0, 2) == "~/" && !home.empty()) return home + std::string(name.substr(2));
    return base + std::string(name);
}

std::string ConfigFile::PathOf(std::string_view file) const { return file.empty() ? settings : Expand(file); }

// stat follows symbolic links, so a change to the link's target shows up too. Any failure yields
// the default stamp, the same as for a missing file.
ConfigFile::Stamp ConfigFile::StampOf(const std::string& path) {
    Stamp s;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.inode = static_cast<std::uint64_t>(st.st_ino);
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.mtimeSec = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    s.mtimeNsec = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return s;
}

bool ConfigFile::Exists(std::string_view file) const { return StampOf(PathOf(file)).exists; }

// Returns the one cache entry for a path. The reference survives loads of other files, since map
// nodes do not move, but not Flush, and a later Load may replace the document inside it.
ConfigFile::Cached& ConfigFile::Load(std::string_view file) {
    const std::string path = PathOf(file);
    auto it = cache.find(path);
    if (it == cache.end()) {
        // The first use of a file this run: what a killed save left beside it goes.
        RemoveStaleTemps(LinkTarget(path));
        it = cache.emplace(path, Cached{.path = path}).first;
    }
    Cached& entry = it->second;
    // Changes not yet written win over the disk until they are.
    if (entry.dirty) return entry;
    // Taken before the file is read, so a change between the two shows as a different stamp on the
    // next Load. A new entry holds the default stamp, which equals that of a missing file, so such
    // a file returns here with an empty document.
    const Stamp now = StampOf(path);
    if (entry.stamp == now) return entry;
    // The stamp is stored even if the read then fails, so an unreadable file is reported once and
    // not on every Load until its stamp changes or Flush drops the entry.
    entry.stamp = now;
    entry.unreadable = false;
    entry.readError.clear();
    entry.document = IniDocument();
    if (!now.exists) return entry;
    if (auto data = Slurp(path)) {
        entry.document = IniDocument::Parse(*data);
    } else {
        entry.unreadable = true;
        entry.readError = std::strerror(errno);
        problems.push_back({ErrorKind::Io, ReadError(path, entry.readError)});
    }
    return entry;
}

Result<ConfigFile::Cached*> ConfigFile::LoadForWrite(std::string_view file) {
    Cached& entry = Load(file);
    // A file that exists but could not be read is never replaced by what
    // little we know of it.
    if (entry.unreadable)
        return Error{ErrorKind::Io, WriteError(entry.path, "it could not be read (" + entry.readError + ")")};
    return &entry;
}

// Writes to the link's target while errors show the path the caller knows. On failure the entry
// stays dirty, so its edits remain in memory and a later Commit or Flush tries again.
Result<Ok> ConfigFile::Save(Cached& entry) {
    auto done = ReplaceFile(entry.path, LinkTarget(entry.path), entry.document.Serialise());
    if (!done) return done;
    entry.dirty = false;
    // Records the file just written as seen; otherwise the next Load would take this save for an
    // outside change and parse it again.
    entry.stamp = StampOf(entry.path);
    return Ok{};
}

std::string ConfigFile::Read(std::string_view section, std::string_view key, std::string_view fallback,
                             std::size_t size, std::string_view file) {
    return Load(file).document.Get(section, key, fallback, size);
}

std::vector<std::string> ConfigFile::KeyNames(std::string_view section, std::string_view file) {
    return Load(file).document.KeyNames(section);
}

bool ConfigFile::HasEntries(std::string_view section, std::string_view file) {
    return Load(file).document.HasEntries(section);
}

Result<Ok> ConfigFile::Write(std::string_view section, std::string_view key, std::string_view value,
                             std::string_view file) {
    // Set returns false both for bad names and for an unchanged value, and Modify treats false as
    // success, so bad names must be turned into an error here.
    if (!IniDocument::IsValidSectionName(section) || !IniDocument::IsValidKeyName(key))
        return Error{ErrorKind::Invalid, WriteError(PathOf(file), "no such section or key name can be stored")};
    return Modify(file, [&](IniDocument& doc) { return doc.Set(section, key, value); });
}

Result<Ok> ConfigFile::DeleteKey(std::string_view section, std::string_view key, std::string_view file) {
    return Modify(file, [&](IniDocument& doc) { return doc.DeleteKey(section, key); });
}

Result<Ok> ConfigFile::DeleteSection(std::string_view section, std::string_view file) {
    return Modify(file, [&](IniDocument& doc) { return doc.DeleteSection(section); });
}

void ConfigFile::Begin() { ++batchDepth; }

Result<Ok> ConfigFile::Commit() {
    // A Commit without a Begin leaves the depth at 0 and still writes what is dirty, such as an
    // entry whose earlier save failed.
    if (batchDepth > 0) --batchDepth;
    if (batchDepth > 0) return Ok{};
    std::optional<Error> first;
    for (auto& [path, entry] : cache) {
        if (!entry.dirty) continue;
        // One failed file does not stop the others. The first error is returned and the later ones
        // are queued for TakeProblems.
        if (auto done = Save(entry); !done) {
            if (!first)
                first = done.error();
            else
                problems.push_back(done.error());
        }
    }
    if (first) return *first;
    return Ok{};
}

// Writes dirty entries even inside a batch and leaves the depth alone. References from Document do
// not survive the erasing of their entries.
Result<Ok> ConfigFile::Flush() {
    std::optional<Error> first;
    for (auto it = cache.begin(); it != cache.end();) {
        if (it->second.dirty) {
            if (auto done = Save(it->second); !done) {
                // Kept so that the unwritten settings are not lost with the cache.
                if (!first) first = done.error();
                ++it;
                continue;
            }
        }
        it = cache.erase(it);
    }
    if (first) return *first;
    return Ok{};
}

const IniDocument& ConfigFile::Document(std::string_view file) { return Load(file).document; }

Result<Ok> ConfigFile::Replace(std::string_view file, IniDocument document) {
    // Moving the document out works because Modify calls the edit at most once. Returning true
    // without comparing means that even an identical text is saved.
    return Modify(file, [&](IniDocument& doc) {
        doc = std::move(document);
        return true;
    });
}

std::vector<Error> ConfigFile::TakeProblems() { return std::exchange(problems, {}); }

Result<bool> WriteSetting(ConfigFile& config, std::string_view section, std::string_view key, std::string_view value,
                          std::string_view file) {
    if (value.empty()) return false;
    if (auto done = config.Write(section, key, value, file); !done) return done.error();
    return true;
}

// Scans lines and not the section index, so the header matches as a substring in any letter case,
// and repeated keys each give a value where a look-up by name sees only the first.
StringList ReadListSection(ConfigFile& config, std::string_view header, std::string_view keyPrefix,
                           std::string_view file, ListKind kind) {
    StringList list;
    std::string path = config.Path();
    if (!file.empty()) {
        auto resolved = ResolveDataFile(config, file);
        if (!resolved) return list;
        path = *resolved;
    }
    bool inside = false;
    config.Document(path).ForEachLine([&](std::string_view line) {
        const bool hasEq = line.find('=') != std::string_view::npos;
        if (!inside) {
            inside = !hasEq && FindNoCase(line, header) != std::string_view::npos;
            return true;
        }
        if (!hasEq) return line.find('[') == std::string_view::npos;
        // The line holds at least an equals sign here, so a non-blank character is always found
        // and the index below is valid.
        const auto start = line.find_first_not_of(" \t");
        if (line[start] == ';') return true;
        const auto eq = line.find('=');
        const auto key = line.substr(start, eq - start);
        if (!keyPrefix.empty() && !StartsWithNoCase(key, keyPrefix)) return true;
        std::string_view value = line.substr(eq + 1);
        if (auto nul = value.find('\0'); nul != std::string_view::npos) value = value.substr(0, nul);
        if (value.empty()) return true;
        switch (kind) {
            case ListKind::Plain:
                break;
            case ListKind::Servers:
                if (value.find("SERVER:") == std::string_view::npos) {
                    // The old form "host:port", the host doubling as the description.
                    const auto colon = value.find(':');
                    // Both sides of the first colon must be present: host:6667 becomes
                    // hostSERVER:host:6667, while :6667 and host: are dropped.
                    if (colon == std::string_view::npos || colon == 0 || colon + 1 == value.size()) return true;
                    const auto host = value.substr(0, colon);
                    list.Append(std::string(host) + "SERVER:" + std::string(host) + ":" +
                                std::string(value.substr(colon + 1)));
                    return true;
                }
                break;
            case ListKind::Www:
                if (value.find("URL:") == std::string_view::npos) return true;
                break;
            case ListKind::UserCentral:
                if (value.find(" : ") == std::string_view::npos) return true;
                break;
        }
        list.Append(std::string(value));
        return true;
    });
    return list;
}

Result<Ok> WriteListSection(ConfigFile& config, const StringList& list, std::string_view section,
                            std::string_view keyPrefix, std::size_t limit, std::string_view file) {
    // Numbers come from the count kept so far, so skipped texts leave no gap: a, an empty text and
    // b with prefix N give N0=a and N1=b.
    std::vector<std::pair<std::string, std::string>> entries;
    entries.reserve(list.size());
    for (const auto& item : list) {
        std::string value = IniDocument::CleanValue(item.text);
        if (value.empty()) continue;
        // The test runs before adding, so with limit 2 the keys 0, 1 and 2 are kept and the fourth
        // text stops the loop.
        if (limit != 0 && entries.size() > limit) break;
        entries.emplace_back(std::string(keyPrefix) + std::to_string(entries.size()), std::move(value));
    }
    return config.Modify(file, [&](IniDocument& doc) {
        // The section is deleted and appended anew, so it moves to the end of the file. With
        // nothing to delete and nothing to add, the file is not written.
        bool changed = doc.DeleteSection(section);
        if (!entries.empty()) {
            doc.AppendSection(section, entries);
            changed = true;
        }
        return changed;
    });
}

Result<std::string> ResolveDataFile(const ConfigFile& config, std::string_view name) {
    if (name.empty()) return Error{ErrorKind::NotFound, "*** No file name given"};
    if (HasDirectory(name)) return config.Expand(name);
    std::string path = config.BaseDirectory() + std::string(name);
    if (!Exists(path)) return Error{ErrorKind::NotFound, "*** Unable to find file " + path};
    return path;
}

std::string NormaliseDirectory(const ConfigFile& config, std::string_view dir, std::string_view fallback) {
    std::string fb = fallback.empty() ? config.BaseDirectory() : std::string(fallback);
    if (!fb.empty() && fb.back() != '/') fb += '/';
    if (dir.empty()) return fb;
    // Trailing slashes are stripped and one is put back: logs// under the base /z/ becomes
    // /z/logs/. A lone / is kept, so the root does not become an empty path.
    std::string path = config.Expand(dir);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::error_code ec;
    if (!fs::is_directory(path, ec)) return fb;
    if (path.back() != '/') path += '/';
    return path;
}

// A named file is tried as given and then by its last part in the base directory: scripts/a.ini,
// then a.ini. If neither exists, the settings file is used when it has the section, and only after
// that is a new file created.
std::string ResolveScriptFile(ConfigFile& config, std::string_view setting, std::string_view defaultName,
                              std::string_view section) {
    std::string name(setting);
    if (name.empty()) {
        // HasEntries is false for a section with a header but no keys, so such a section does not
        // claim the settings file.
        if (config.HasEntries(section)) return config.Path();
        name = std::string(defaultName);
    }
    if (HasDirectory(name)) {
        std::string path = config.Expand(name);
        if (Exists(path)) return path;
    }
    const auto slash = name.rfind('/');
    std::string path = config.BaseDirectory() + (slash == std::string::npos ? name : name.substr(slash + 1));
    if (Exists(path)) return path;
    if (config.HasEntries(section)) return config.Path();
    // A script file that does not exist yet is created empty, so its
    // editor and the line-based writers have a file to work on.
    (void)config.Replace(path, IniDocument());
    return path;
}

Result<Ok> RemoveSections(ConfigFile& config, std::string_view file, std::string_view h1, std::string_view h2,
                          std::string_view h3, std::string_view h4) {
    auto resolved = ResolveDataFile(config, file);
    if (!resolved) return resolved.error();
    std::vector<std::string_view> headers;
    for (auto h : {h1, h2, h3, h4}) {
        while (!h.empty() && (h.back() == '\n' || h.back() == '\r')) h.remove_suffix(1);
        if (!h.empty()) headers.push_back(h);
    }
    std::string out;
    bool skipping = false;
    bool pendingBlank = false;
    config.Document(*resolved).ForEachLine([&](std::string_view line) {
        const bool hasEq = line.find('=') != std::string_view::npos;
        if (skipping) {
            if (hasEq || line.find('[') == std::string_view::npos) return true;
            // The line that ends a removed stretch falls through to the header comparison, since
            // it may start the next section to remove.
            skipping = false;
        }
        for (auto h : headers)
            if (EqualsNoCase(line, h)) {
                skipping = true;
                return true;
            }
        // A blank line is only remembered, and written when another kept line follows. So a=1, two
        // blanks, a removed section and [Y] leave a=1, one blank and [Y].
        if (line.find_first_not_of(" \t") == std::string_view::npos) {
            pendingBlank = !out.empty();
            return true;
        }
        if (pendingBlank) out += '\n';
        pendingBlank = false;
        out += line;
        out += '\n';
        return true;
    });
    return config.Replace(*resolved, IniDocument::Parse(out));
}

Result<Ok> AppendListSection(ConfigFile& config, std::string_view section, std::string_view keyPrefix,
                             const StringList& list, std::string_view file) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& item : list) {
        std::string value = IniDocument::CleanValue(item.text);
        if (value.empty()) continue;
        entries.emplace_back(std::string(keyPrefix) + std::to_string(entries.size()), std::move(value));
    }
    return config.Modify(file.empty() ? std::string_view{} : file, [&](IniDocument& doc) {
        // An existing section of the same name is left in place, and an empty list still adds the
        // header.
        doc.AppendSection(section, entries);
        return true;
    });
}

}  // namespace zolv
