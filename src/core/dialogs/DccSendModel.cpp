// DccSendModel.cpp: the DCC Send dialog's directory browsing, selection and checks.
#include "dialogs/DccSendModel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "config/Settings.h"
#include "dcc/DccSessions.h"
#include "remote/AddressMask.h"
#include "zolv/util/Ascii.h"

namespace zolv {

namespace {

namespace fs = std::filesystem;

// The pattern inside an entry's parentheses: "ZIP files(*.ZIP)" -> "*.ZIP".
std::string_view FilterPattern(std::string_view entry) {
    // Searching from the end picks the last pair, so parentheses earlier in the description do no
    // harm. An entry without a proper pair matches everything.
    const std::size_t open = entry.rfind('(');
    const std::size_t close = entry.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return "*";
    return entry.substr(open + 1, close - open - 1);
}

bool PassesFilter(std::string_view pattern, std::string_view name) {
    // "*.*" has always meant every file, also those without an extension.
    if (pattern == "*.*" || pattern == "*") return true;
    return WildMatch(pattern, name);
}

// `directory` always ends in a slash, which lets Send() build a path by appending the bare file
// name.
std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

bool ByName(std::string_view a, std::string_view b) {
    const int folded = CompareNoCase(a, b);
    // Names equal but for case are ordered by their bytes, so "A.txt" always comes before "a.txt";
    // std::sort alone would promise no order for equal names.
    return folded != 0 ? folded < 0 : a < b;
}

}  // namespace

DccSendModel::DccSendModel(Settings& currentSettings) : settings(currentSettings) {}

const std::vector<std::string>& DccSendModel::FilterNames() {
    // `filter` is an index into this list, and Open() resets it to 0, so the first entry is the
    // one every dialog starts with.
    static const std::vector<std::string> names = {
        "All files(*.*)",   "INI files(*.INI)", "ZIP files(*.ZIP)", "TXT files(*.TXT)",
        "DOC files(*.DOC)", "WAV files(*.WAV)", "GIF files(*.GIF)", "JPG files(*.JPG)",
    };
    return names;
}

void DccSendModel::Open() {
    const std::vector<std::string> history = NickHistory();
    nick = history.empty() ? std::string() : history.front();
    packetSize = std::to_string(settings.options[Opt::PacketSize]);
    minimise = settings.options[Opt::SendDialogMinimise] != 0;
    fastSend = settings.options[Opt::SendDialogFastSend] != 0;
    filter = 0;
    selection.clear();
    directory.clear();
    // The send directory when it can still be listed, else the base directory.
    std::error_code ec;
    std::string start = settings.dirs.sendDir;
    // The overload with an error code returns false on failure instead of throwing, so a directory
    // that is gone or can't be examined just moves on to the next choice.
    if (start.empty() || !fs::is_directory(start, ec)) start = settings.baseDirectory;
    if (start.empty() || !fs::is_directory(start, ec)) start = "/";
    directory = WithSlash(fs::absolute(start, ec).lexically_normal().string());
    // List() reads both `directory` and `filter`, so it has to follow their assignment.
    List();
}

std::vector<std::string> DccSendModel::NickHistory() const {
    std::vector<std::string> nicks;
    for (const auto& entry : settings.dccNicks)
        if (!entry.text.empty()) nicks.push_back(entry.text);
    return nicks;
}

// All checks run on `target`; when one fails, the directory, its listing and the selection stay as
// they were.
bool DccSendModel::ChangeDirectory(std::string_view path) {
    if (path.empty()) return false;
    fs::path target(path);
    // In "/home/a/", "sub" leads to "/home/a/sub" and ".." to "/home/"; an absolute path is taken
    // as it is.
    if (target.is_relative()) target = fs::path(directory) / target;
    std::error_code ec;
    // "dir/.." goes to the parent of what the user sees, links or not.
    target = target.lexically_normal();
    if (!fs::is_directory(target, ec)) {
        Beep();
        return false;
    }
    // A directory can exist and still refuse to be read. Opening it here finds that out before the
    // present listing is given up, since List() would just show no entries.
    fs::directory_iterator probe(target, ec);
    if (ec) {
        Beep();
        return false;
    }
    directory = WithSlash(target.string());
    // The selection holds row numbers of `files`, which List() rebuilds; kept rows would point at
    // other files or past the end.
    selection.clear();
    List();
    Changed();
    return true;
}

void DccSendModel::List() {
    directories.clear();
    allFiles.clear();
    std::error_code ec;
    // The root has no parent to go to, so it gets no ".." row.
    if (fs::path(directory) != fs::path(directory).root_path()) directories.push_back("..");
    // The error code ends the loop when reading fails midway; the entries read so far are kept.
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Hidden entries stay hidden, as in every file dialog of the desktop.
        if (name.empty() || name.front() == '.') continue;
        std::error_code kind;
        // Both tests follow links, so a link is listed as what it points to. Dangling links,
        // sockets and devices land in neither list.
        if (it->is_directory(kind)) {
            directories.push_back(name);
        } else if (it->is_regular_file(kind)) {
            const std::uintmax_t size = it->file_size(kind);
            // On failure file_size() returns the largest value, which would ruin the total in
            // SizeText(), so such a file counts as 0 bytes.
            allFiles.push_back(File{name, kind ? 0 : static_cast<std::uint64_t>(size)});
        }
    }
    // ".." is kept out of the sort to stay on top; a name such as "!old" would otherwise come
    // before it.
    const auto firstName =
        directories.empty() || directories.front() != ".." ? directories.begin() : directories.begin() + 1;
    std::sort(firstName, directories.end(), ByName);
    std::sort(allFiles.begin(), allFiles.end(), [](const File& a, const File& b) { return ByName(a.name, b.name); });
    files.clear();
    const std::string_view pattern = FilterPattern(FilterNames()[static_cast<std::size_t>(filter)]);
    for (const File& file : allFiles)
        if (PassesFilter(pattern, file.name)) files.push_back(file);
}

void DccSendModel::SetFilter(int index) {
    // Choosing the current filter again returns early and so keeps the selection.
    if (index < 0 || index >= static_cast<int>(FilterNames().size()) || index == filter) return;
    filter = index;
    selection.clear();
    List();
    Changed();
}

void DccSendModel::Select(const std::vector<int>& rows) {
    selection.clear();
    // Rows outside `files` are dropped here, which lets SizeText() and Send() index without
    // checking.
    for (int row : rows)
        if (row >= 0 && row < static_cast<int>(files.size())) selection.push_back(row);
    // std::unique removes only neighbouring duplicates, so the sort must come first: rows 3, 1, 3
    // become 1, 3. A row left in twice would be counted and sent twice.
    std::sort(selection.begin(), selection.end());
    selection.erase(std::unique(selection.begin(), selection.end()), selection.end());
}

std::string DccSendModel::CountText() const {
    return selection.size() == 1 ? std::string("1 file") : std::to_string(selection.size()) + " files";
}

std::string DccSendModel::SizeText() const {
    std::uint64_t total = 0;
    for (int row : selection) total += files[static_cast<std::size_t>(row)].size;
    char text[40];
    // Thousands are decimal and cut off, not rounded: 999 gives "999 bytes", 1999 gives "1k".
    if (total < 1000) {
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(total));
    } else {
        std::snprintf(text, sizeof text, "%lluk", static_cast<unsigned long long>(total / 1000));
    }
    return text;
}

DccSendModel::Outcome DccSendModel::Send() {
    // strtol() stops at the first character that isn't part of a number: "2048x" reads as 2048,
    // and text without digits as 0.
    const long asked = std::strtol(packetSize.c_str(), nullptr, 10);
    if (asked < long(kMinPacket) || asked > long(kMaxPacket)) {
        // The field takes the nearest limit and the dialog stays open, so the corrected size is
        // seen before anything is sent.
        packetSize = std::to_string(asked < long(kMinPacket) ? kMinPacket : kMaxPacket);
        Beep();
        Changed();
        return Outcome::Stay;
    }
    const std::size_t first = nick.find_first_not_of(' ');
    // Only spaces at the ends are cut: for " bob " the first kept index is 1 and the last 3,
    // giving three characters.
    const std::string trimmed =
        first == std::string::npos ? std::string() : nick.substr(first, nick.find_last_not_of(' ') + 1 - first);
    if (trimmed.empty() || trimmed.find(' ') != std::string::npos || selection.empty()) {
        Beep();
        return Outcome::Stay;
    }
    // Length of the names joined by one separator: "a.txt" and "b.txt" give 6 + 6 - 1 = 11. The
    // selection is known not to be empty here, so the subtraction can't wrap.
    std::size_t joined = 0;
    for (int row : selection) joined += files[static_cast<std::size_t>(row)].name.size() + 1;
    if (joined - 1 > kMaxSelectedNames) {
        if (host.warn) host.warn("Too many files selected!", "Zolv DCC Send Warning");
        // Closes without storing the packet size, the switches or the directory.
        return Outcome::Close;
    }
    Request request;
    request.nick = trimmed;
    request.directory = directory;
    // The paths follow the order of the rows on screen, since Select() sorted them.
    for (int row : selection) request.paths.push_back(directory + files[static_cast<std::size_t>(row)].name);
    // File names keep their case: this file system tells "A.txt" from "a.txt".
    settings.dirs.sendDir = directory;
    settings.options[Opt::PacketSize] = static_cast<int>(asked);
    settings.options[Opt::SendDialogMinimise] = minimise ? 1 : 0;
    settings.options[Opt::SendDialogFastSend] = fastSend ? 1 : 0;
    // The settings are stored before this call, so the host already finds the new values in them.
    if (host.start) host.start(request);
    return Outcome::Start;
}

}  // namespace zolv
