// FileServer.cpp: the file server's commands, listings, pages and answers.
#include "dcc/FileServer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "remote/AddressMask.h"
#include "zolv/util/Ascii.h"

namespace zolv {
namespace {

constexpr std::string_view kUsage = "Use: cd dir ls get read help quit\n";
constexpr std::string_view kHelp = "Use: cd dir ls get read help exit\n";
constexpr std::string_view kInvalidCommand = "Invalid command.\n";
constexpr std::string_view kInvalidFormat = "Invalid format.\n";
constexpr std::string_view kInvalidDirectory = "Invalid directory.\n";
constexpr std::string_view kInvalidFilename = "Invalid filename.\n";
constexpr std::string_view kNoFilename = "No filename specified.\n";
constexpr std::string_view kMaxGets = "Max. number of gets in progress.\n";
constexpr std::string_view kNoAccess = "Unable to access specified file.\n";
constexpr std::string_view kEndOfList = "End of list.\n";
// Sent by itself when the partner changes into a directory that has one, and left out of listings.
constexpr std::string_view kDirInfo = "dirinfo.srv";
constexpr std::string_view kAllFiles = "*.*";

// Words after the tenth are ignored.
constexpr std::size_t kMaxWords = 10;
constexpr int kFileLine = 255;
// The width of a long listing line with its size included, so the sizes end in the same column.
constexpr std::size_t kSizeColumn = 23;
constexpr std::size_t kWideName = 15;
constexpr int kColourInfo = 1;

// Runs of blanks count as one, so no word is empty. The views point into line and are good only as
// long as it is.
std::vector<std::string_view> SplitWords(std::string_view line) {
    std::vector<std::string_view> words;
    while (words.size() < kMaxWords) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        line.remove_prefix(start);
        const std::size_t end = std::min(line.find(' '), line.size());
        words.push_back(line.substr(0, end));
        line.remove_prefix(end);
    }
    return words;
}

bool OneOf(std::string_view word, std::initializer_list<std::string_view> names) {
    return std::any_of(names.begin(), names.end(), [word](std::string_view n) { return EqualsNoCase(word, n); });
}

// "-n" with n a number, as the read and listing options write it.
std::optional<int> DashNumber(std::string_view word) {
    if (word.size() < 2 || word[0] != '-') return std::nullopt;
    int value = 0;
    for (char c : word.substr(1)) {
        if (c < '0' || c > '9') return std::nullopt;
        // The cap keeps a long row of digits from overflowing: the largest value before it applies
        // is 10000009. Callers see 1000000 and treat it as out of range.
        value = std::min(value * 10 + (c - '0'), 1000000);
    }
    return value;
}

// A listing pattern has a name and an extension ("*.txt", "a?.*").
bool HasNameAndExtension(std::string_view word) {
    // Both sides of the last dot must have something, so ".txt" and "a." are not patterns.
    const std::size_t dot = word.rfind('.');
    return dot != std::string_view::npos && dot > 0 && dot + 1 < word.size();
}

// Thousands are rounded down: 1000 gives "1000b" and 1999 gives "1k".
std::string SizeText(std::uint64_t size, bool exact) {
    if (exact || size <= 1000) return std::to_string(size) + "b";
    return std::to_string(size / 1000) + "k";
}

struct ListedEntry {
    std::string name;
    bool directory = false;
    std::uint64_t size = 0;
};

}  // namespace

// The starting directory is read through this->tree, because the parameter of the same name has
// already been moved from.
FileServerSession::FileServerSession(FileServerHost& host, ServedTree tree, std::string welcome, int maxGets)
    : host(host), tree(std::move(tree)), current(this->tree.Top()), welcome(std::move(welcome)), maxGets(maxGets) {}

FileServerSession::~FileServerSession() { CloseFile(); }

void FileServerSession::CloseFile() {
    if (file) std::fclose(std::exchange(file, nullptr));
}

void FileServerSession::Start() {
    step = Step::Banner;
    Run();
}

// Both parts are needed: the step turns to Idle before the last text is handed over, and some of
// that text may still be waiting in pending.
bool FileServerSession::Idle() const { return step == Step::Idle && pending.empty(); }

void FileServerSession::WarnIdle() {
    // During a listing or a file, Answer would replace the current step and the rest of that
    // output would be lost.
    if (!Idle()) return;
    Answer(kFileServerIdleWarning);
}

void FileServerSession::Writable() { Run(); }

// Returns true only when the whole text was taken. Otherwise the rest is in pending or the session
// is broken. It overwrites pending, so it must not be called while something is still waiting
// there.
bool FileServerSession::Put(std::string_view text) {
    const IoResult result = host.SendText(text);
    if (result.status == IoStatus::Done && result.bytes >= text.size()) return true;
    if (result.status == IoStatus::Done || result.status == IoStatus::WouldBlock) {
        // The rest goes first on the next write event; nothing is sent twice.
        pending = std::string(text.substr(result.status == IoStatus::Done ? result.bytes : 0));
        return false;
    }
    // The connection is gone; its close event ends the session.
    broken = true;
    return false;
}

void FileServerSession::Answer(std::string_view text) {
    outputText = std::string(text);
    step = Step::Answer;
    Run();
}

// Only sets up the step; the caller must see to it that Run goes on. A fileSize of 1 just marks
// that a percentage is wanted, and 0 stays 0 and gives the prompt without one.
void FileServerSession::SendFile(std::string path, bool showPercent) {
    filePath = std::move(path);
    fileSize = showPercent ? 1 : 0;  // the real size once it is open
    lineCount = 0;
    step = Step::OpenFile;
}

// Performs one step per pass until the partner has to act, the socket is full or the connection is
// broken. Each step sets its successor before it calls Put, so after a full socket the next write
// event sends the rest and goes on without repeating the step.
void FileServerSession::Run() {
    while (!broken) {
        if (!pending.empty()) {
            // Taken out of pending first, because Put stores a new rest there if the socket fills
            // again.
            const std::string rest = std::exchange(pending, {});
            if (!Put(rest)) return;
        }
        switch (step) {
            case Step::Idle:
            case Step::AwaitPage:
                return;
            case Step::Banner:
                if (welcome.empty()) {
                    step = Step::Usage;
                } else {
                    // The file is not opened until the next pass, so the banner still goes out
                    // ahead of it. A welcome file takes the place of the usage line: after it
                    // comes the directory line.
                    SendFile(welcome, false);
                }
                Put(kFileServerBanner);
                break;
            case Step::Usage:
                step = Step::DirectoryLine;
                Put(kUsage);
                break;
            case Step::OpenFile: {
                CloseFile();
                // Never through a link at the last step: the path was
                // resolved inside the tree and must stay what was checked.
                const int fd = ::open(filePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
                struct stat info {};
                // CloseFile has left file null, so one test below covers a failed open, something
                // that is not a regular file and a failed fdopen. After a successful fdopen the
                // stream owns fd, and fclose closes both.
                if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) file = ::fdopen(fd, "rb");
                if (!file) {
                    if (fd >= 0) ::close(fd);
                    // Only the host's side gets this text; the partner just sees the directory
                    // line.
                    host.Print("[* Error opening file " + filePath + "]", kColourInfo);
                    step = Step::DirectoryLine;
                    break;
                }
                if (fileSize) fileSize = std::uint64_t(info.st_size);
                lineCount = 0;
                step = Step::SendFile;
                break;
            }
            case Step::DirectoryLine:
                step = Step::Idle;
                host.Print("[" + current + "]", kColourInfo);
                Put("[" + current + "]\n");
                break;
            case Step::SendFile: {
                char line[kFileLine + 1];
                // At most 255 bytes are read at once. A line of 600 characters goes out as pieces
                // of 255, 255 and 90, each ended with a newline and each counted as a line of the
                // page.
                if (!file || !std::fgets(line, sizeof line, file)) {
                    CloseFile();
                    step = Step::DirectoryLine;
                    break;
                }
                std::string text(line);
                // A piece that starts with a zero byte gives an empty string, and back() below
                // must not be called on one.
                if (text.empty()) break;
                if (text.back() != '\n') text += '\n';
                // The step changes before the line is sent, so the prompt follows the last line of
                // the page.
                if (++lineCount >= linesPerPage) {
                    lineCount = 0;
                    step = Step::Prompt;
                }
                Put(text);
                break;
            }
            case Step::Answer:
                step = Step::Idle;
                Put(outputText);
                break;
            // One line per pass keeps the unsent rest in pending to a single line; the others wait
            // in listing.
            case Step::Listing: {
                if (listing.empty()) {
                    step = Step::Idle;
                    break;
                }
                const std::string line = std::move(listing.front());
                listing.pop_front();
                Put(line);
                break;
            }
            case Step::Prompt: {
                step = Step::AwaitPage;
                if (fileSize == 0) {
                    Put("['C' for more, 'S' to stop]\n");
                    break;
                }
                // The stream position is what has been read so far: 1000 bytes of a 4000-byte file
                // show as 25%.
                const long position = file ? std::ftell(file) : 0;
                const std::uint64_t percent = std::uint64_t(std::max(0L, position)) * 100 / fileSize;
                Put("[" + std::to_string(percent) + "% read, 'C' for more, 'S' to stop]\n");
                break;
            }
        }
    }
}

// At a page prompt every answer other than "c" stops the file, even a valid command, which is then
// not carried out.
void FileServerSession::Received(std::string_view line) {
    if (step == Step::AwaitPage) {
        if (EqualsNoCase(line, "c")) {
            step = Step::SendFile;
        } else {
            CloseFile();
            step = Step::DirectoryLine;
        }
        Run();
        return;
    }
    // Lines that come while an answer is still going out are not commands.
    if (!Idle()) return;
    const std::vector<std::string_view> words = SplitWords(line);
    if (words.empty()) return;
    // The directory may have been replaced since the last command; what
    // no longer resolves inside the tree sends the partner back to the top.
    if (auto still = tree.Inside(current))
        current = *still;
    else
        current = tree.Top();

    const std::string_view command = words[0];
    // Tested by prefix so that "cd.." without a blank arrives here as well.
    if (StartsWithNoCase(command, "cd")) {
        ChangeDirectory(words);
    } else if (EqualsNoCase(command, "dir")) {
        List(words, false);
    } else if (EqualsNoCase(command, "ls")) {
        List(words, true);
    } else if (EqualsNoCase(command, "get")) {
        Get(words);
    } else if (EqualsNoCase(command, "read")) {
        Read(words);
    } else if (OneOf(command, {"help", "?"})) {
        Answer(kHelp);
    } else if (OneOf(command, {"bye", "exit", "quit"})) {
        host.CloseSession();  // this session is gone now
    } else {
        Answer(kInvalidCommand);
    }
}

void FileServerSession::ChangeDirectory(const std::vector<std::string_view>& words) {
    const std::string_view argument = words.size() > 1 ? words[1] : std::string_view{};
    if (StartsWithNoCase(words[0], "cd..") || argument.starts_with("..")) {
        // Up one level, never above the top.
        const std::size_t slash = current.rfind('/');
        const std::string parent = slash == 0 ? std::string("/") : current.substr(0, slash);
        // At the top the parent lies outside the tree, so the partner stays where they are. From
        // /srv/pub/music, with /srv/pub as the top, the parent is accepted.
        current = PathWithin(tree.Top(), parent) ? parent : tree.Top();
    } else if (!argument.empty() && argument != ".") {
        // The explicit length 4 brings the zero byte into the set. With separators and dots
        // refused, one command goes down a single level, and a directory with a dot in its name
        // cannot be entered this way.
        if (argument.find_first_of(std::string_view("\\/.\0", 4)) != std::string_view::npos) {
            Answer(kInvalidFormat);
            return;
        }
        const auto next = tree.Directory(current, argument);
        if (!next) {
            Answer(kInvalidDirectory);
            return;
        }
        current = *next;
    }
    // With an info file the directory line follows when the file ends; without one it comes at
    // once. A bare "cd" and "cd ." also come here and show the current directory again.
    if (auto info = tree.File(current, kDirInfo)) {
        SendFile(*info, false);
    } else {
        step = Step::DirectoryLine;
    }
    Run();
}

// The -b, -k and column choices are kept in the session for later listings, while /w holds for
// this command only. The whole listing is built first and then sent line by line by Run.
void FileServerSession::List(const std::vector<std::string_view>& words, bool wide) {
    std::string pattern(kAllFiles);
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string_view word = words[i];
        if (EqualsNoCase(word, "/w")) {
            wide = true;
        } else if (EqualsNoCase(word, "-b")) {
            exactSizes = true;
        } else if (EqualsNoCase(word, "-k")) {
            exactSizes = false;
        } else if (const auto n = DashNumber(word)) {
            // A number outside 1 to 9 is ignored and the former column count stays.
            if (*n >= 1 && *n <= 9) columns = *n;
        } else if (HasNameAndExtension(word) && PlainEntryName(word)) {
            pattern = ToLowerAscii(word);
        }
    }
    const bool everything = pattern == kAllFiles;  // names without a dot too

    std::vector<ListedEntry> entries;
    if (current != tree.Top()) entries.push_back({"..", true, 0});
    // When the directory cannot be opened the loop is skipped, and the partner still gets a
    // heading and an end line.
    std::unique_ptr<DIR, DirCloser> directory(::opendir(current.c_str()));
    while (directory) {
        const dirent* entry = ::readdir(directory.get());
        if (!entry) break;
        const std::string_view name(entry->d_name);
        if (name == "." || name == ".." || EqualsNoCase(name, kDirInfo)) continue;
        if (!everything && !WildMatch(pattern, name)) continue;
        // Links are shown only when what they lead to is inside the tree:
        // nothing outside is ever named or measured.
        const auto resolved = tree.Entry(current, name);
        if (!resolved) continue;
        struct stat info {};
        // An entry that vanished since it was read is left out. So is anything that is neither a
        // directory nor a regular file.
        if (::stat(resolved->c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode))
            entries.push_back({std::string(name), true, 0});
        else if (S_ISREG(info.st_mode))
            entries.push_back({std::string(name), false, std::uint64_t(info.st_size)});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const ListedEntry& a, const ListedEntry& b) {
        if (a.directory != b.directory) return a.directory;
        return CompareNoCase(a.name, b.name) < 0;
    });

    listing.clear();
    listing.push_back("[" + current + (current.ends_with('/') ? "" : "/") + pattern + "]\n");
    if (wide) {
        std::string line;
        int inLine = 0;
        for (const ListedEntry& entry : entries) {
            if (inLine > 0) line += "  ";
            line += entry.name;
            // Short names are padded to 15 characters; longer ones are sent whole and push the
            // rest of their line to the right.
            if (entry.name.size() < kWideName) line.append(kWideName - entry.name.size(), ' ');
            if (++inLine == columns) {
                listing.push_back(line + "\n");
                line.clear();
                inLine = 0;
            }
        }
        // Sends the last line when it has fewer names than columns.
        if (inLine > 0) listing.push_back(line + "\n");
    } else {
        for (const ListedEntry& entry : entries) {
            if (entry.directory) {
                listing.push_back(entry.name + "\n");
                continue;
            }
            const std::string size = SizeText(entry.size, exactSizes);
            std::string line = entry.name + "  ";
            // For "notes.txt" of 12k, the name and two blanks take 11 and the size 3, so 9 blanks
            // fill the line to 23. A longer name gets no padding but keeps its two blanks.
            if (line.size() + size.size() < kSizeColumn) line.append(kSizeColumn - line.size() - size.size(), ' ');
            listing.push_back(line + size + "\n");
        }
    }
    listing.push_back(std::string(kEndOfList));
    step = Step::Listing;
    Run();
}

void FileServerSession::Get(const std::vector<std::string_view>& words) {
    if (words.size() < 2) {
        Answer(kNoFilename);
        return;
    }
    // Only the name counts: any directory part of what was typed is
    // dropped, and a name ending in dots means the name without them.
    std::string_view name = words[1];
    if (const std::size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    while (!name.empty() && name.back() == '.') name.remove_suffix(1);
    const auto path = tree.File(current, name);
    if (!path) {
        Answer(kInvalidFilename);
        return;
    }
    // Checked after the name, so a wrong name is reported as such even when the limit is reached.
    if (host.SendsInProgress() >= maxGets) {
        Answer(kMaxGets);
        return;
    }
    // Nothing is answered here and the step stays Idle, so the partner can type the next command
    // at once.
    host.StartSend(*path);
}

void FileServerSession::Read(const std::vector<std::string_view>& words) {
    std::size_t at = 1;
    if (words.size() > at) {
        if (const auto n = DashNumber(words[at])) {
            // "-3" gives 5 and "-80" gives 50. The value stays for later reads, and is set even if
            // the file then turns out to be missing.
            linesPerPage = std::clamp(*n, 5, 50);
            ++at;
        }
    }
    if (words.size() <= at) {
        Answer(kNoFilename);
        return;
    }
    const std::string_view name = words[at];
    if (name.find_first_of("\\/") != std::string_view::npos) {
        Answer(kInvalidFormat);
        return;
    }
    const auto path = tree.File(current, name);
    struct stat info {};
    // Checking here gives the partner an answer, whereas a failure in the OpenFile step is shown
    // only to the host. Empty files are refused too.
    if (!path || ::stat(path->c_str(), &info) != 0 || info.st_size <= 0 || ::access(path->c_str(), R_OK) != 0) {
        Answer(kNoAccess);
        return;
    }
    SendFile(*path, true);
    Run();
}

}  // namespace zolv
