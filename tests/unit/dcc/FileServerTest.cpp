// FileServerTest.cpp: the file server's commands and answers, and its tree:
// names that try to leave it are refused, and nothing outside is read,
// listed or offered.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "dcc/FileServer.h"
#include "dcc/ServedTree.h"

namespace zolv {
namespace {

namespace fs = std::filesystem;

// Runs file server sessions against a real directory tree and a fake chat connection, and compares
// every answer byte for byte. Tree builds the served directory with links out of it, FakeChat
// stands in for the connection and records what the session sends and starts, and Served joins
// both and turns one command line into its answer. This marker is written to the files outside the
// served directory, so finding it in the sent text would mean that one of them was read.
constexpr std::string_view kMarker = "OUTSIDE-MARKER-7731";

void Write(const fs::path& path, std::string_view bytes) {
    // Existing files are emptied first, so tests can also use this to replace a file while a
    // session is running.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// 100 lines of 25 bytes: 2500 bytes.
std::string Lines100() {
    std::string text;
    for (int i = 0; i < 100; ++i) {
        char line[32];
        // Two digits cover 00 to 99, so each line has the same length: 24 characters and the
        // newline. The read tests depend on this to work out pages and percentages.
        std::snprintf(line, sizeof line, "line %02d ................\n", i);
        text += line;
    }
    return text;
}

// root/files is served; root/outside and root/files2 hold what must never
// be seen from it, and links inside point there.
class Tree {
public:
    Tree() {
        std::string name = (fs::temp_directory_path() / "zolv-fserve-XXXXXX").string();
        // The temporary directory may itself be reached through a link. The server answers with
        // resolved paths, so the root is resolved here to make the expected strings match.
        if (::mkdtemp(name.data())) root = fs::canonical(name);
        home = root / "files";
        fs::create_directories(home / "Sub");
        fs::create_directories(root / "outside" / "secretdir");
        fs::create_directories(root / "files2");
        Write(root / "outside" / "marker.txt", kMarker);
        Write(root / "outside" / "secretdir" / "deep.txt", kMarker);
        Write(root / "files2" / "sibling.txt", kMarker);
        Write(home / "readme.txt", Lines100());
        // Exactly ten bytes and no extension: the listing shows this size, and "get" is tried with
        // a dot after the name.
        Write(home / "notes", "ten bytes!");
        Write(home / "empty.txt", "");
        Write(home / "Sub" / "inner.txt", "inner\n");
        Write(home / "Sub" / "dirinfo.srv", "About Sub\nSecond line\n");
        // The links cover an absolute target outside, a relative one outside, one that stays
        // inside, and a neighbour whose path starts with the same characters as the served
        // directory.
        fs::create_symlink(root / "outside" / "marker.txt", home / "link-out.txt");
        fs::create_symlink("../outside", home / "dirlink");
        fs::create_symlink("readme.txt", home / "inlink.txt");
        fs::create_symlink(root / "files2", home / "prefixlink");
    }
    ~Tree() {
        std::error_code ec;
        // Links are removed and not followed.
        fs::remove_all(root, ec);
    }
    std::string Home() const { return home.string(); }

    fs::path root, home;
};

// Records everything the session does to its host and can imitate a full or broken connection. The
// complete sent text is kept, so a test can search all of it as well as just the newest part.
class FakeChat final : public FileServerHost {
public:
    IoResult SendText(std::string_view text) override {
        if (broken) return IoResult{IoStatus::Failed, 0, 5};
        // No window means unlimited room. A window of 0 refuses the call, and a smaller one than
        // the text accepts only that many bytes and shrinks by them, so the session has to keep
        // the rest itself.
        if (window && *window == 0) return IoResult{IoStatus::WouldBlock, 0, 0};
        std::size_t n = text.size();
        if (window) {
            n = std::min(n, *window);
            *window -= n;
        }
        sent.append(text.substr(0, n));
        return IoResult{IoStatus::Done, n, 0};
    }
    void Print(std::string_view text, int colour) override {
        // The colour goes in front of the text, so one string comparison checks both.
        printed.push_back(std::to_string(colour) + " " + std::string(text));
    }
    // Sends count as running until a test raises finished, which is how a place becomes free
    // again.
    int SendsInProgress() const override { return int(sends.size()) - finished; }
    void StartSend(const std::string& path) override { sends.push_back(path); }
    void CloseSession() override { closed = true; }

    // What was sent since the last call.
    std::string Take() {
        // Only the mark moves; the text before it remains in sent.
        std::string out = sent.substr(taken);
        taken = sent.size();
        return out;
    }

    std::string sent;
    std::size_t taken = 0;
    std::optional<std::size_t> window;
    bool broken = false;
    std::vector<std::string> printed;
    std::vector<std::string> sends;
    int finished = 0;
    bool closed = false;
};

// A started session with its fake host. chat is declared before session because the session is
// built on it and must be destroyed first.
class Served {
public:
    explicit Served(const Tree& tree, std::string welcome = {}, int maxGets = 2)
        : session(chat, *ServedTree::Open(tree.Home()), std::move(welcome), maxGets), home(tree.Home()) {
        // The greeting is sent here, before a test can ask anything.
        session.Start();
    }
    // The answer to one line.
    std::string Ask(std::string_view line) {
        // Discards what is still untaken, such as the greeting, so the result holds only the
        // answer to this line.
        chat.Take();
        session.Received(line);
        return chat.Take();
    }

    FakeChat chat;
    FileServerSession session;
    std::string home;
};

TEST(ServedTree, ComponentWisePrefix) {
    // Paths are compared by whole components. "/srv/files2" starts with the characters of
    // "/srv/files" but is a neighbour, not a part of it. A top of "/" already ends in a slash and
    // contains every absolute path.
    const struct {
        std::string_view top, path;
        bool within;
    } cases[] = {
        {"/srv/files", "/srv/files", true},
        {"/srv/files", "/srv/files/a", true},
        {"/srv/files", "/srv/files2", false},
        {"/srv/files", "/srv/file", false},
        {"/srv/files", "/srv", false},
        {"/srv/files", "/srv/files2/a", false},
        {"/", "/anything", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.top) + " " + std::string(c.path));
        EXPECT_EQ(PathWithin(c.top, c.path), c.within);
    }
}

TEST(ServedTree, EntriesResolveInsideOnly) {
    Tree tree;
    const auto served = ServedTree::Open(tree.Home() + "/Sub/..");
    ASSERT_TRUE(served);
    // The top is stored resolved: "Sub/.." leads back to the served directory, and later
    // comparisons can rely on that form.
    EXPECT_EQ(served->Top(), tree.Home());
    EXPECT_EQ(served->File(tree.Home(), "README.TXT"), tree.Home() + "/readme.txt");  // one match ignoring case
    EXPECT_EQ(served->File(tree.Home(), "inlink.txt"), tree.Home() + "/readme.txt");  // a link that stays inside
    EXPECT_EQ(served->Directory(tree.Home(), "sub"), tree.Home() + "/Sub");
    // Links that lead out are refused as firmly as names with separators or dots, even where the
    // target exists.
    for (std::string_view name :
         {"link-out.txt", "dirlink", "prefixlink", "..", ".", "", "../outside", "Sub/../../outside", "a\\b"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(served->Entry(tree.Home(), name));
    }
    // The length is given explicitly so that the zero byte and the x after it belong to the name.
    // Read as a C string it would end at "readme.txt", which does exist.
    EXPECT_FALSE(served->Entry(tree.Home(), std::string_view("readme.txt\0x", 12)));
    EXPECT_FALSE(served->Inside(tree.root.string() + "/files2"));
    // The top has to be an existing directory; a file is refused too.
    EXPECT_FALSE(ServedTree::Open(tree.Home() + "/readme.txt"));
    EXPECT_FALSE(ServedTree::Open(tree.Home() + "/nosuch"));
}

// Every command with names that try to leave the tree: each is answered with
// its refusal, and nothing from outside is sent, named or offered.
TEST(FileServer, HostileNamesNeverLeaveTheTree) {
    using namespace std::string_literals;
    Tree tree;
    // The prompt shown after a successful cd. Going up from the top is not an error, it just ends
    // here again, so those rows expect this text and no refusal.
    const std::string top = "[" + tree.Home() + "]\n";
    // The fields are std::string, and rows with a zero byte use the s suffix, as otherwise
    // everything from that byte on would be lost before reaching the session.
    const struct {
        std::string name, line, answer;
    } cases[] = {
        {"CdUpAtTop", "cd ..", top},
        {"CdDotsAtTop", "cd..", top},
        {"CdUpAndAcross", "cd ../files2", top},
        {"CdManyUp", "cd ../../../../..", top},
        {"CdThreeDots", "cd ...", top},
        {"CdAbsolute", "cd /etc", "Invalid format.\n"},
        {"CdTilde", "cd ~", "Invalid directory.\n"},
        {"CdLinkOut", "cd dirlink", "Invalid directory.\n"},
        {"CdLinkToSibling", "cd prefixlink", "Invalid directory.\n"},
        {"CdHidden", "cd Sub/../../outside", "Invalid format.\n"},
        {"CdDoubleSlash", "cd //", "Invalid format.\n"},
        {"CdBackslashes", "cd Sub\\..\\..", "Invalid format.\n"},
        {"CdTrailingDots", "cd Sub..", "Invalid format.\n"},
        {"CdNul", "cd Sub\0/.."s, "Invalid format.\n"},
        {"GetParent", "get ../outside/marker.txt", "Invalid filename.\n"},
        {"GetAbsolute", "get /etc/passwd", "Invalid filename.\n"},
        {"GetBackslashes", "get ..\\outside\\marker.txt", "Invalid filename.\n"},
        {"GetLinkOut", "get link-out.txt", "Invalid filename.\n"},
        {"GetDirectoryLink", "get dirlink", "Invalid filename.\n"},
        {"GetTilde", "get ~", "Invalid filename.\n"},
        {"GetDots", "get ..", "Invalid filename.\n"},
        {"GetTrailingSlash", "get marker.txt/", "Invalid filename.\n"},
        {"GetNul", "get readme.txt\0../outside/marker.txt"s, "Invalid filename.\n"},
        {"GetSibling", "get ../files2/sibling.txt", "Invalid filename.\n"},
        {"ReadParent", "read ../outside/marker.txt", "Invalid format.\n"},
        {"ReadAbsolute", "read /etc/passwd", "Invalid format.\n"},
        {"ReadBackslashes", "read ..\\outside\\marker.txt", "Invalid format.\n"},
        {"ReadLinkOut", "read link-out.txt", "Unable to access specified file.\n"},
        {"ReadDirectoryLink", "read dirlink", "Unable to access specified file.\n"},
        {"ReadDots", "read ..", "Unable to access specified file.\n"},
        {"ReadTilde", "read ~", "Unable to access specified file.\n"},
        {"ReadNul", "read link-out.txt\0"s, "Unable to access specified file.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new session for each row, so no row starts in a directory left by another.
        Served s(tree);
        EXPECT_EQ(s.Ask(c.line), c.answer);
        EXPECT_TRUE(s.chat.sends.empty());
        EXPECT_EQ(s.session.CurrentDirectory(), tree.Home());
        // Nothing outside was read, even after the refusal.
        EXPECT_EQ(s.chat.sent.find(kMarker), std::string::npos);
    }
}

TEST(FileServer, ListingsNeverShowWhatIsOutside) {
    Tree tree;
    for (std::string_view line : {"dir", "ls", "dir ../*.*", "dir /etc/*.*", "ls ..\\*.*", "dir ../outside/*.txt",
                                  "dir *.txt", "cd ..", "ls -b -k /w"}) {
        SCOPED_TRACE(line);
        Served s(tree);
        const std::string answer = s.Ask(line);
        // Parts of names are searched for, so "secret" also catches secretdir. inlink.txt is a
        // link that stays inside and matches none of them.
        for (std::string_view hidden : {"marker", "link-out", "dirlink", "prefixlink", "sibling", "secret", "outside"})
            EXPECT_EQ(answer.find(hidden), std::string::npos) << hidden << " in:\n" << answer;
        EXPECT_EQ(s.chat.sent.find(kMarker), std::string::npos);
    }
}

// A directory swapped for a link after the partner went into it: the next
// command finds the partner back at the top.
TEST(FileServer, ADirectoryReplacedByALinkLeadsBackToTheTop) {
    Tree tree;
    Served s(tree);
    EXPECT_NE(s.Ask("cd Sub").find("[" + tree.Home() + "/Sub]\n"), std::string::npos);
    // The real directory is moved out of the way to free its name for the link; the session still
    // believes it is in Sub.
    fs::rename(tree.home / "Sub", tree.root / "Sub.moved");
    fs::create_symlink(tree.root / "outside", tree.home / "Sub");
    const std::string listing = s.Ask("dir");
    EXPECT_TRUE(listing.starts_with("[" + tree.Home() + "/*.*]\n")) << listing;
    EXPECT_EQ(listing.find("marker"), std::string::npos);
    // marker.txt exists in the link's target, so it could be found if the session still followed
    // its old path.
    EXPECT_EQ(s.Ask("read marker.txt"), "Unable to access specified file.\n");
}

TEST(FileServer, GreetsWithBannerUsageOrWelcomeFile) {
    Tree tree;
    {
        Served s(tree);
        // Without a welcome file the greeting is the banner, a usage line and the prompt.
        EXPECT_EQ(s.chat.sent,
                  "Zolv16 v4.52 File Server Quorral\nUse: cd dir ls get read help quit\n[" + tree.Home() + "]\n");
        EXPECT_EQ(s.chat.printed, std::vector<std::string>{"1 [" + tree.Home() + "]"});
    }
    {
        // This file lies outside the served directory and is read all the same, because its path
        // comes with the constructor and not from a command. Its last line has no newline, and the
        // answer must add one.
        Write(tree.root / "welcome.txt", "Hello there\nNo partial line");
        Served s(tree, (tree.root / "welcome.txt").string());
        EXPECT_EQ(s.chat.sent,
                  "Zolv16 v4.52 File Server Quorral\nHello there\nNo partial line\n[" + tree.Home() + "]\n");
    }
    {
        const std::string gone = (tree.root / "gone.txt").string();
        Served s(tree, gone);
        // If the welcome file cannot be opened, the partner gets neither an error nor the usage
        // line. The error goes to the host's Print instead.
        EXPECT_EQ(s.chat.sent, "Zolv16 v4.52 File Server Quorral\n[" + tree.Home() + "]\n");
        EXPECT_EQ(s.chat.printed.front(), "1 [* Error opening file " + gone + "]");
    }
}

TEST(FileServer, ChangesDirectoryAndShowsDirInfo) {
    Tree tree;
    Served s(tree);
    const std::string sub = tree.Home() + "/Sub";
    // The name is matched ignoring case, and the prompt shows it as it is on disk.
    EXPECT_EQ(s.Ask("cd sub"), "About Sub\nSecond line\n[" + sub + "]\n");
    EXPECT_EQ(s.Ask("cd ."), "About Sub\nSecond line\n[" + sub + "]\n");  // shown after every cd
    EXPECT_EQ(s.Ask("CD"), "About Sub\nSecond line\n[" + sub + "]\n");
    // A dot inside a name is already a format error, so this is refused differently from a name
    // that just does not exist.
    EXPECT_EQ(s.Ask("cd a.b"), "Invalid format.\n");
    EXPECT_EQ(s.Ask("cd nosuch"), "Invalid directory.\n");
    EXPECT_EQ(s.Ask("cd.."), "[" + tree.Home() + "]\n");
    EXPECT_EQ(s.Ask("cd Sub"), "About Sub\nSecond line\n[" + sub + "]\n");
    EXPECT_EQ(s.Ask("cd ../Sub"), "[" + tree.Home() + "]\n");  // up, only up
}

TEST(FileServer, ListingFormats) {
    Tree tree;
    Served s(tree);
    const std::string h = tree.Home();
    // Directories first, then files, each in name order ignoring case; links
    // that stay inside are shown; sizes end at column 23.
    EXPECT_EQ(s.Ask("dir"), "[" + h + "/*.*]\n" +
                                "Sub\n"
                                "empty.txt            0b\n"
                                "inlink.txt        2500b\n"
                                "notes               10b\n"
                                "readme.txt        2500b\n"
                                "End of list.\n");
    // With -k the 2500 bytes become 2k, rounded down from 2.44, while the empty file still shows
    // 0b. The heading repeats the pattern in lower case, and directories that don't match it are
    // missing.
    EXPECT_EQ(s.Ask("dir -k *.TXT"), "[" + h + "/*.txt]\n" +
                                         "empty.txt            0b\n"
                                         "inlink.txt           2k\n"
                                         "readme.txt           2k\n"
                                         "End of list.\n");
    const std::string pad = "  ";
    // Names are padded to 15 characters with two blanks between them, four to a row. Five entries
    // therefore give one full row and one with just readme.txt.
    EXPECT_EQ(s.Ask("ls"), "[" + h + "/*.*]\n" + "Sub            " + pad + "empty.txt      " + pad + "inlink.txt     " +
                               pad + "notes          \n" + "readme.txt     \n" + "End of list.\n");
    // /w gives dir the column layout of ls.
    EXPECT_EQ(s.Ask("dir /w -2 r*.*"), "[" + h + "/r*.*]\n" + "readme.txt     \n" + "End of list.\n");
    // In a subdirectory ".." leads up; dirinfo.srv is never listed.
    s.Ask("cd Sub");
    EXPECT_EQ(s.Ask("dir -b"), "[" + h + "/Sub/*.*]\n" +
                                   "..\n"
                                   "inner.txt            6b\n"
                                   "End of list.\n");
}

TEST(FileServer, GetOffersTheFileWithinTheLimit) {
    Tree tree;
    Served s(tree, {}, 2);
    EXPECT_EQ(s.Ask("get"), "No filename specified.\n");
    EXPECT_EQ(s.Ask("get nosuch.txt"), "Invalid filename.\n");
    EXPECT_EQ(s.Ask("get Sub"), "Invalid filename.\n");
    // A successful get sends no text; the visible result is the path handed to StartSend.
    EXPECT_EQ(s.Ask("get README.TXT"), "");
    EXPECT_EQ(s.Ask("get c:\\docs\\notes."), "");  // the name alone; "name." is the name
    EXPECT_EQ(s.chat.sends, (std::vector<std::string>{tree.Home() + "/readme.txt", tree.Home() + "/notes"}));
    // Two sends were started and none has finished, so 2 - 0 reaches the limit of 2. With finished
    // at 1 below, the next one is accepted.
    EXPECT_EQ(s.Ask("get notes"), "Max. number of gets in progress.\n");
    s.chat.finished = 1;
    EXPECT_EQ(s.Ask("get inlink.txt"), "");
    // A link is offered by the path of its target, not by its own.
    EXPECT_EQ(s.chat.sends.back(), tree.Home() + "/readme.txt");
}

TEST(FileServer, ReadSendsPagesWithTheirPrompt) {
    Tree tree;
    Served s(tree);
    std::string lines = Lines100();
    // Cuts the expected lines straight out of the file's text: line n starts at byte n * 25.
    auto page = [&](int first, int count) { return lines.substr(std::size_t(first) * 25, std::size_t(count) * 25); };
    // The page length has a lower limit: -2 gives 5 lines. Those are 125 of 2500 bytes, so 5% has
    // been read.
    EXPECT_EQ(s.Ask("read -2 readme.txt"), page(0, 5) + "[5% read, 'C' for more, 'S' to stop]\n");
    EXPECT_EQ(s.Ask("C"), page(5, 5) + "[10% read, 'C' for more, 'S' to stop]\n");
    EXPECT_EQ(s.Ask("dir"), "[" + tree.Home() + "]\n");  // anything but "c" stops the reading
    // The upper limit is 50 lines, so -100 reads 1250 of 2500 bytes, or 50%.
    EXPECT_EQ(s.Ask("read -100 readme.txt"), page(0, 50) + "[50% read, 'C' for more, 'S' to stop]\n");
    EXPECT_EQ(s.Ask("c"), page(50, 50) + "[100% read, 'C' for more, 'S' to stop]\n");
    // The prompt for more appears even at 100%. One further "c" then ends the reading and brings
    // back the directory prompt.
    EXPECT_EQ(s.Ask("c"), "[" + tree.Home() + "]\n");
    EXPECT_EQ(s.Ask("read"), "No filename specified.\n");
    EXPECT_EQ(s.Ask("read -7"), "No filename specified.\n");
    // An empty file gets the same answer as one that cannot be opened.
    EXPECT_EQ(s.Ask("read empty.txt"), "Unable to access specified file.\n");
    EXPECT_EQ(s.Ask("read Sub"), "Unable to access specified file.\n");
    // The page length stays as last set, by "read -7" too; dirinfo pages
    // have no percentage.
    Write(tree.home / "Sub" / "dirinfo.srv", lines);
    // Seven lines come from the earlier "read -7", which set the length although it named no file.
    EXPECT_EQ(s.Ask("cd Sub"), page(0, 7) + "['C' for more, 'S' to stop]\n");
    EXPECT_EQ(s.Ask("s"), "[" + tree.Home() + "/Sub]\n");
}

TEST(FileServer, HelpQuitAndOtherWords) {
    Tree tree;
    const struct {
        std::string_view line, answer;
        bool closes;
    } cases[] = {
        {"help", "Use: cd dir ls get read help exit\n", false},
        {"?", "Use: cd dir ls get read help exit\n", false},
        {"frobnicate now", "Invalid command.\n", false},
        {"", "", false},
        {"   ", "", false},
        {"bye", "", true},
        {"EXIT", "", true},
        {"quit", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Some rows close the session, so each needs its own.
        Served s(tree);
        EXPECT_EQ(s.Ask(c.line), c.answer);
        EXPECT_EQ(s.chat.closed, c.closes);
    }
}

// A full socket keeps the rest of an answer and sends it on the next write
// event, once; lines that come meanwhile are not commands.
TEST(FileServer, BlockedSendsResumeWithoutLossOrRepeats) {
    Tree tree;
    Served reference(tree);
    // The answer of an unhindered session is the yardstick for the one sent in pieces.
    const std::string whole = reference.Ask("dir");

    Served s(tree);
    s.chat.Take();
    // Room for ten bytes: the first send is cut short, and the rest of the listing stays with the
    // session.
    s.chat.window = 10;
    s.session.Received("dir");
    // Looks at the amount without calling Take, so these ten bytes are still part of the
    // comparison below.
    EXPECT_EQ(s.chat.sent.size() - s.chat.taken, 10u);
    EXPECT_FALSE(s.session.Idle());
    s.session.Received("help");  // ignored: still sending
    // Each round lets seven more bytes through. The limit of 100 rounds allows 700 bytes, more
    // than the listing needs, and makes a session that never gets idle fail the test instead of
    // hanging it.
    for (int i = 0; i < 100 && !s.session.Idle(); ++i) {
        s.chat.window = 7;
        s.session.Writable();
    }
    EXPECT_EQ(s.chat.Take(), whole);
    s.chat.window.reset();
    // The idle warning goes only to a session that waits for a command.
    s.session.WarnIdle();
    EXPECT_EQ(s.chat.Take(), "Closing Idle connection in 30 seconds...\n");
    s.chat.broken = true;
    s.session.Received("dir");
    // The connection works again before the next write event, so silence afterwards shows that the
    // session itself has given up, not that the fake refused the text.
    s.chat.broken = false;
    s.session.Writable();
    EXPECT_EQ(s.chat.Take(), "");  // a broken connection gets nothing more
}

}  // namespace
}  // namespace zolv
