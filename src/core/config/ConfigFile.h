// ConfigFile.h: the private-profile layer over zolv.ini and the script files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/IniFile.h"
#include "zolv/util/Result.h"
#include "zolv/util/StringList.h"

namespace zolv {

// Reads and writes keys of INI files with the semantics of the old
// profile functions. One parsed document per file is cached and read
// again whenever the file on disk changed (inode, size or time), so the
// line-based readers and writers of the same files never see stale data.
// Every rewrite goes to a temporary file renamed over the old one (through
// a symbolic link to its target), so an interrupted save loses nothing.
// Between Begin() and Commit() writes stay in memory and each changed file
// is written once at the end.
class ConfigFile {
public:
    // `baseDirectory` ends in "/"; `settingsPath` is the full path of zolv.ini.
    ConfigFile(std::string baseDirectory, std::string settingsPath, std::string homeDirectory = {});
    ~ConfigFile();
    ConfigFile(const ConfigFile&) = delete;
    ConfigFile& operator=(const ConfigFile&) = delete;

    const std::string& BaseDirectory() const { return base; }
    const std::string& Path() const { return settings; }

    // In every call below an empty `file` means the settings file; any other
    // is a full path (see ResolveDataFile).
    std::string Read(std::string_view section, std::string_view key, std::string_view fallback = {},
                     std::size_t size = kValueSize, std::string_view file = {});
    std::vector<std::string> KeyNames(std::string_view section, std::string_view file = {});
    bool HasEntries(std::string_view section, std::string_view file = {});
    // Whether the file is on disk now (a batch's unwritten changes do not count).
    bool Exists(std::string_view file = {}) const;

    // Creates file, section and key as needed.
    Result<Ok> Write(std::string_view section, std::string_view key, std::string_view value,
                     std::string_view file = {});
    Result<Ok> DeleteKey(std::string_view section, std::string_view key, std::string_view file = {});
    Result<Ok> DeleteSection(std::string_view section, std::string_view file = {});

    // Batching: nested pairs count; only the outermost Commit writes.
    void Begin();
    Result<Ok> Commit();

    // Forgets every cached document (written first if changed): the next
    // read comes from disk.
    Result<Ok> Flush();

    // The document of a file, current with the disk (empty when missing).
    const IniDocument& Document(std::string_view file = {});
    // Replaces a file's document as a whole (line-based writers); written
    // at once or at Commit.
    Result<Ok> Replace(std::string_view file, IniDocument document);
    // Edits a file's document in place; `edit` returns whether it changed.
    template <class Edit>
    Result<Ok> Modify(std::string_view file, Edit&& edit) {
        auto entry = LoadForWrite(file);
        if (!entry) return entry.error();
        if (!edit((*entry)->document)) return Ok{};
        (*entry)->dirty = true;
        return batchDepth > 0 ? Result<Ok>(Ok{}) : Save(**entry);
    }

    // What could not be read since the last call (unreadable files), for
    // the status window.
    std::vector<Error> TakeProblems();

    // A name as a path: "/..." as given, "~/..." under the home directory,
    // other names with a "/" under the base directory, a bare name in the
    // base directory.
    std::string Expand(std::string_view name) const;

private:
    struct Stamp {
        bool exists = false;
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t mtimeSec = 0, mtimeNsec = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Cached {
        std::string path;
        IniDocument document;
        Stamp stamp;
        bool dirty = false;
        bool unreadable = false;  // exists but could not be read: never overwritten
        std::string readError;
    };

    Cached& Load(std::string_view file);
    Result<Cached*> LoadForWrite(std::string_view file);
    Result<Ok> Save(Cached& entry);
    static Stamp StampOf(const std::string& path);
    std::string PathOf(std::string_view file) const;

    std::string base;
    std::string settings;
    std::string home;
    std::map<std::string, Cached, std::less<>> cache;
    int batchDepth = 0;
    std::vector<Error> problems;
};

// Writes the value only when it is non-empty; an empty value leaves the file
// as it is. Returns whether something was written.
Result<bool> WriteSetting(ConfigFile& config, std::string_view section, std::string_view key, std::string_view value,
                          std::string_view file = {});

// How ReadListSection filters values.
enum class ListKind {
    Plain = 0,        // every non-empty value
    Servers = 1,      // old "host:port" values become server entries
    Www = 2,          // only values holding "URL:"
    UserCentral = 3,  // only values holding " : "
};

// The values of a numbered list section, in file order: from the first line
// holding `header` (e.g. "[Servers]") and no '=', up to the next line with
// '[' and no '='; keys must begin with `keyPrefix` when one is given. A
// missing file or section gives an empty list.
StringList ReadListSection(ConfigFile& config, std::string_view header, std::string_view keyPrefix,
                           std::string_view file, ListKind kind = ListKind::Plain);
// Deletes the section and writes each non-empty text as prefix0, prefix1...
// With a non-zero `limit` it stops after key number `limit`.
Result<Ok> WriteListSection(ConfigFile& config, const StringList& list, std::string_view section,
                            std::string_view keyPrefix, std::size_t limit = 0, std::string_view file = {});

// A data file's full path: a name with a directory as given (see Expand),
// a bare name in the base directory, which must exist there.
Result<std::string> ResolveDataFile(const ConfigFile& config, std::string_view name);

// A directory setting made usable: empty or missing becomes `fallback` (the
// base directory unless given); the result ends in "/". Case is kept.
std::string NormaliseDirectory(const ConfigFile& config, std::string_view dir, std::string_view fallback = {});

// Chooses the file that holds a script section and returns it (see the
// [Files] settings). May create an empty file.
std::string ResolveScriptFile(ConfigFile& config, std::string_view setting, std::string_view defaultName,
                              std::string_view section);

// Removes up to four sections, given as exact header lines such as
// "[mPopup]\n" (empty ones ignored), from a script file. Runs of blank lines
// left outside the removed stretches collapse to one; the file neither
// starts nor ends with a blank line.
Result<Ok> RemoveSections(ConfigFile& config, std::string_view file, std::string_view h1, std::string_view h2 = {},
                          std::string_view h3 = {}, std::string_view h4 = {});

// Appends "[section]" and prefix0=..., prefix1=... (non-empty texts) at the
// end of the file, one blank line before it, creating the file if missing.
Result<Ok> AppendListSection(ConfigFile& config, std::string_view section, std::string_view keyPrefix,
                             const StringList& list, std::string_view file);

}  // namespace zolv
