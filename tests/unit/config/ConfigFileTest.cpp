// ConfigFileTest.cpp: the profile layer on real files: cache, batching, atomic saves, list sections.
#include "config/ConfigFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "TempDir.h"

namespace zolv {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Tells whether a path still refers to the same file on disk. A save that swaps in a new file
// changes the inode, while an untouched file keeps it. The result is 0 when stat fails, so a
// missing file compares unequal to an existing one.
ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Each test gets its own directory and its own ConfigFile, so no cache or pending write carries
// over. The initialisers build on each other, so dir, ini and config have to stay in this order.
// Destruction runs in reverse, so config is gone before the directory object.
class ConfigFileTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string ini = dir / "zolv.ini";
    ConfigFile config{dir.path, ini};
};

// Reading must not create the file; only the first write does. The last check shows that section
// and key names are matched without regard to case.
TEST_F(ConfigFileTest, MissingFileGivesDefaultsAndFirstWriteCreatesIt) {
    EXPECT_EQ(config.Read("Zolv", "nick", "none"), "none");
    EXPECT_FALSE(std::filesystem::exists(ini));
    ASSERT_TRUE(config.Write("Zolv", "nick", "bob"));
    EXPECT_EQ(ReadFile(ini), "[Zolv]\nnick=bob\n");
    EXPECT_EQ(config.Read("zolv", "NICK"), "bob");
}

// Leftovers are recognised by a leading dot, the file's own name, another dot and exactly six
// letters or digits, and they must be regular files that nobody has locked. Each kept name breaks
// one of these conditions: "bak" is too short, "a1B2c3d" has seven characters and "Q-1234"
// contains a dash.
TEST_F(ConfigFileTest, FirstUseRemovesOnlyTempFilesAKilledSaveLeft) {
    WriteFile(ini, "[Zolv]\nnick=bob\n");
    const std::string stale[] = {dir / ".zolv.ini.a1B2c3", dir / ".zolv.ini.XXXXXX"};
    // Not ours or not left over: other names, another file's, a directory,
    // and one a running save still holds locked.
    const std::string kept[] = {dir / ".zolv.ini.bak",       dir / ".zolv.ini.a1B2c3d", dir / "zolv.ini.a1B2c3",
                                dir / ".aliases.ini.a1B2c3", dir / ".zolv.ini.Q-1234",  dir / ".zolv.ini.held00"};
    for (const auto& path : stale) WriteFile(path, "[Zolv]\nnick=half");
    for (const auto& path : kept) WriteFile(path, "x");
    std::filesystem::create_directory(dir / ".zolv.ini.dir000");
    // flock locks belong to the open file description, so this one conflicts with an attempt
    // through another descriptor even inside the same process. That lets the test play the part of
    // a second running program.
    const int held = ::open((dir / ".zolv.ini.held00").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    // The fixture built config before these files existed, so the clean-up has to happen at this
    // first read and not in the constructor.
    EXPECT_EQ(config.Read("Zolv", "nick"), "bob");
    for (const auto& path : stale) EXPECT_FALSE(std::filesystem::exists(path)) << path;
    for (const auto& path : kept) EXPECT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_TRUE(std::filesystem::is_directory(dir / ".zolv.ini.dir000"));
    ::close(held);
    // A save leaves nothing beside the file either.
    ASSERT_TRUE(config.Write("Zolv", "nick", "ann"));
    // By now the lock on the held file has been released, yet it is still expected in the count:
    // the clean-up belongs to the first use and the later save does not repeat it.
    int temps = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
        temps += entry.path().filename().string().starts_with(".zolv.ini.") ? 1 : 0;
    EXPECT_EQ(temps, 5);  // .bak, the long one, the odd one, the held one and the directory
}

// The result has two levels. The outer one tells whether the operation failed, the inner bool
// whether anything was written. An empty value is a success with false, and the old value stays in
// the file.
TEST_F(ConfigFileTest, WriteSettingSkipsEmptyValues) {
    WriteFile(ini, "[A]\nk=old\n");
    auto wrote = WriteSetting(config, "A", "k", "");
    ASSERT_TRUE(wrote);
    EXPECT_FALSE(*wrote);
    EXPECT_EQ(ReadFile(ini), "[A]\nk=old\n");
    wrote = WriteSetting(config, "A", "k", "new");
    ASSERT_TRUE(wrote);
    EXPECT_TRUE(*wrote);
    EXPECT_EQ(config.Read("A", "k"), "new");
}

TEST_F(ConfigFileTest, SeesChangesMadeBehindItsBack) {
    WriteFile(ini, "[A]\nk=1\n");
    EXPECT_EQ(config.Read("A", "k"), "1");
    WriteFile(ini, "[A]\nk=22\n");  // another size: seen at once
    EXPECT_EQ(config.Read("A", "k"), "22");
    // Same size, new file: the inode tells.
    WriteFile(dir / "new.ini", "[A]\nk=33\n");
    // Both versions are 9 bytes long, so the size cannot reveal this change. Renaming another file
    // into place gives the path a different inode.
    std::filesystem::rename(dir / "new.ini", ini);
    EXPECT_EQ(config.Read("A", "k"), "33");
}

// Between Begin and Commit, writes only change the cached document, and reads are answered from
// it.
TEST_F(ConfigFileTest, BatchWritesEachFileOnce) {
    WriteFile(ini, "[A]\nk=1\n");
    const auto before = InodeOf(ini);
    config.Begin();
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(config.Write("B", "n" + std::to_string(i), "v"));
    ASSERT_TRUE(config.DeleteKey("A", "k"));
    EXPECT_EQ(ReadFile(ini), "[A]\nk=1\n");  // nothing on disk yet
    EXPECT_EQ(config.Read("B", "n7"), "v");  // but visible to reads
    EXPECT_EQ(InodeOf(ini), before);
    ASSERT_TRUE(config.Commit());
    // The new file is written while the old one still exists, so the two cannot share an inode and
    // a difference proves that the file was replaced.
    EXPECT_NE(InodeOf(ini), before);
    EXPECT_EQ(config.Read("B", "n49"), "v");
    EXPECT_EQ(config.Read("A", "k", "gone"), "gone");
    // Parses the raw file instead of asking config, so the count comes from disk and not from the
    // cache.
    EXPECT_EQ(IniDocument::Parse(ReadFile(ini)).KeyNames("B").size(), 50u);
}

// Renaming a new file over the link itself would replace the link and leave real.ini with the old
// text. The save therefore has to resolve the link first and replace its target.
TEST_F(ConfigFileTest, WriteFollowsSymlinkToItsTarget) {
    const std::string real = dir / "real.ini";
    WriteFile(real, "[A]\nk=1\n");
    std::filesystem::create_symlink(real, ini);
    ASSERT_TRUE(config.Write("A", "k", "2"));
    EXPECT_TRUE(std::filesystem::is_symlink(ini));
    EXPECT_EQ(ReadFile(real), "[A]\nk=2\n");
}

TEST_F(ConfigFileTest, KeepsFilePermissions) {
    // Saving swaps in a newly created file that has a mode of its own, so the old mode has to be
    // carried over explicitly.
    WriteFile(ini, "[A]\nk=1\n");
    ::chmod(ini.c_str(), 0640);
    ASSERT_TRUE(config.Write("A", "k", "2"));
    struct stat st {};
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(ConfigFileTest, FailedSaveLeavesOldFileIntactAndKeepsChanges) {
    const std::string old = "[A]\nk=1\n";
    WriteFile(ini, old);
    // A file-size limit makes the temporary file's write fail part-way,
    // whoever runs the test.
    ::signal(SIGXFSZ, SIG_IGN);
    // The limit applies to the whole process, so the old value is put back before the first check
    // that could leave the test early. SIGXFSZ is ignored because its default action would end the
    // process, whereas an ignored signal lets the write return an error.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The value alone is 1200 bytes, over the 1024-byte limit, so this save fails part-way through
    // the temporary file.
    auto done = config.Write("A", "big", std::string(600, 'x') + std::string(600, 'y'));
    // Results inside the batch are ignored because nothing is saved until Commit. The batch adds
    // another 2000 bytes to the change still pending from the failed write, so Commit has to fail
    // as well.
    config.Begin();
    for (int i = 0; i < 10; ++i) (void)config.Write("B", "n" + std::to_string(i), std::string(200, 'z'));
    auto commit = config.Commit();
    ::setrlimit(RLIMIT_FSIZE, &saved);

    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().kind, ErrorKind::Io);
    // rfind with position 0 is a prefix test. The reason after the colon comes from the system and
    // is left unchecked.
    EXPECT_EQ(done.error().text.rfind("*** Unable to write settings file " + ini + ": ", 0), 0u) << done.error().text;
    EXPECT_FALSE(commit);
    EXPECT_EQ(ReadFile(ini), old);
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        EXPECT_EQ(e.path().filename(), "zolv.ini") << "temporary file left behind";
    // Nothing is forgotten: the next write saves it all.
    EXPECT_EQ(config.Read("B", "n3"), std::string(200, 'z'));
    // The write concerns an unrelated key, but it saves the whole cached document, so both the
    // single change and the batch that failed earlier reach the disk with it.
    ASSERT_TRUE(config.Write("C", "k", "v"));
    const auto saved2 = IniDocument::Parse(ReadFile(ini));
    EXPECT_TRUE(saved2.Find("A", "big").has_value());
    EXPECT_TRUE(saved2.Find("B", "n9").has_value());
}

// A directory gives a read error whatever rights the user running the test has. Read still returns
// the default and queues the problem for TakeProblems. The later write must fail because the
// existing contents are unknown and saving would replace them.
TEST_F(ConfigFileTest, UnreadableFileIsReportedAndNeverOverwritten) {
    std::filesystem::create_directory(ini);  // exists, cannot be read as a file
    EXPECT_EQ(config.Read("A", "k", "d"), "d");
    auto problems = config.TakeProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].text, "*** Unable to read settings file " + ini + ": Is a directory");
    auto done = config.Write("A", "k", "v");
    ASSERT_FALSE(done);
    EXPECT_TRUE(std::filesystem::is_directory(ini));
}

// Only the file itself is created on demand, not the directories above it, and the error names the
// full path.
TEST_F(ConfigFileTest, MissingDirectoryIsAnError) {
    ConfigFile elsewhere(dir.path, dir / "no/such/dir/zolv.ini");
    auto done = elsewhere.Write("A", "k", "v");
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().text,
              "*** Unable to write settings file " + dir / "no/such/dir/zolv.ini" + ": No such file or directory");
}

TEST_F(ConfigFileTest, HostileFilesNeverCrashOrLoseTheirLines) {
    std::string hostile = "\xEF\xBB\xBF[Zolv]\r\nnick=bob\r\n";
    // The explicit length is needed because a plain literal would end at its first NUL byte.
    hostile += std::string("\0\0\0=\0\n", 6);
    hostile += "[Bob]=on\n[\n]\n=\n==\n[Zolv]\nnick=second\n";
    // Longer than kValueSize on purpose. Read returns only the first kValueSize bytes, but the
    // document keeps the full line, so saving another key must not shorten it.
    hostile += "[Long]\nk=" + std::string(3000, 'L') + "\n";
    for (int c = 1; c < 256; ++c) hostile += static_cast<char>(c);
    hostile += "\n[Zolv\nx=1\n";
    WriteFile(ini, hostile);
    // Covers three rules at once: the byte order mark does not hide the first header, the carriage
    // return is not part of the value, and with two [Zolv] sections the first one wins.
    EXPECT_EQ(config.Read("Zolv", "nick"), "bob");
    EXPECT_EQ(config.Read("Long", "k").size(), kValueSize);
    ASSERT_TRUE(config.Write("Zolv", "email", "b@x"));
    const std::string after = ReadFile(ini);
    EXPECT_NE(after.find("k=" + std::string(3000, 'L') + "\n"), std::string::npos);
    EXPECT_NE(after.find("nick=second"), std::string::npos);
    EXPECT_NE(after.find(std::string("\0\0\0=\0", 5)), std::string::npos);
    EXPECT_EQ(config.Read("Zolv", "email"), "b@x");
}

TEST_F(ConfigFileTest, FlushReadsFromDiskAgain) {
    WriteFile(ini, "[A]\nk=1\n");
    EXPECT_EQ(config.Read("A", "k"), "1");
    config.Begin();
    ASSERT_TRUE(config.Write("A", "j", "2"));
    // Flush works inside an open batch. It saves what is pending and drops the cached copy, but
    // the batch still has to be closed with Commit.
    ASSERT_TRUE(config.Flush());  // pending writes are saved, not dropped
    EXPECT_EQ(ReadFile(ini), "[A]\nk=1\nj=2\n");
    ASSERT_TRUE(config.Commit());
}

// --- list sections --------------------------------------------------------

TEST_F(ConfigFileTest, ReadListSectionKinds) {
    // "[Bob]=on" is not a header because text follows the bracket, so sv7 still belongs to
    // [Servers].
    WriteFile(ini,
              "[Servers]\nsv0=EFnetSERVER:irc.ef.net:6667\nsv1=old.host:6668\nsv2=nocolon\nsv3=:6667\n"
              "sv4=host:\nx0=wrongprefix\nsv5=\n;sv6=comment\n[Bob]=on\nsv7=LateSERVER:l:1\n\n"
              "[WWW]\nw0=URL:http://a\nw1=nourl\n[UserCentral]\nu0=bob : Bob B : b@h\nu1=bad\n[Notify]\nn0=\nn1=x\n");
    // Entries without a colon, host or port are dropped, as are empty values, comments and keys
    // with another prefix. An entry with no SERVER part gets its host as the name: "old.host:6668"
    // becomes "old.hostSERVER:old.host:6668".
    EXPECT_EQ(
        ReadListSection(config, "[Servers]", "sv", {}, ListKind::Servers).Texts(),
        (std::vector<std::string>{"EFnetSERVER:irc.ef.net:6667", "old.hostSERVER:old.host:6668", "LateSERVER:l:1"}));
    EXPECT_EQ(ReadListSection(config, "[WWW]", "w", {}, ListKind::Www).Texts(),
              (std::vector<std::string>{"URL:http://a"}));
    EXPECT_EQ(ReadListSection(config, "[UserCentral]", "u", {}, ListKind::UserCentral).Texts(),
              (std::vector<std::string>{"bob : Bob B : b@h"}));
    // Section and key prefix are matched without regard to case, and the empty n0 is skipped
    // without ending the list.
    EXPECT_EQ(ReadListSection(config, "[notify]", "N", {}).Texts(), (std::vector<std::string>{"x"}));
    EXPECT_TRUE(ReadListSection(config, "[Missing]", "n", {}).empty());
    EXPECT_TRUE(ReadListSection(config, "[Notify]", "n", "nosuchfile.ini").empty());
}

TEST_F(ConfigFileTest, WriteListSectionRenumbersAndLimits) {
    WriteFile(ini, "[Notify]\nn0=old\nn5=older\n\n[Text]\nquit=bye\n");
    StringList list{"a", "", "b", "c"};
    ASSERT_TRUE(WriteListSection(config, list, "Notify", "n"));
    // The old section is removed whole, so n5 does not survive, and the new one is added at the
    // end of the file. Empty entries are left out and take no number, so b becomes n1.
    EXPECT_EQ(ReadFile(ini), "[Text]\nquit=bye\n\n[Notify]\nn0=a\nn1=b\nn2=c\n");
    StringList many;
    for (int i = 0; i < 30; ++i) many.Append("nick" + std::to_string(i));
    ASSERT_TRUE(WriteListSection(config, many, "DCCNicks", "n", 20));
    // The limit of 20 is the highest index and not a count, so n0 to n20 are written and the
    // remaining 9 of the 30 are dropped.
    EXPECT_EQ(config.KeyNames("DCCNicks").size(), 21u);
    ASSERT_TRUE(WriteListSection(config, StringList{}, "Notify", "n"));
    EXPECT_FALSE(config.HasEntries("Notify"));
}

TEST_F(ConfigFileTest, RemoveSectionsCollapsesBlankLines) {
    const std::string popups = dir / "popups.ini";
    WriteFile(popups,
              "\n\n[Other]\nx=1\n\n\n\n[mPopup]\nmp0=Join:/join #a\n\nmp1=x\n[qPopup]\nqp0=Whois:/whois $1\n\n\n"
              "[lPopup]\nlp0=a\n\n[bPopup]\nbp0=b\n\n");
    // Names are passed as full header lines with their newline. Blank lines inside a removed
    // section go with it, and runs of blank lines elsewhere shrink to one, with none left at the
    // start of the file.
    ASSERT_TRUE(RemoveSections(config, "popups.ini", "[mPopup]\n", "[lPopup]\n"));
    EXPECT_EQ(ReadFile(popups), "[Other]\nx=1\n\n[qPopup]\nqp0=Whois:/whois $1\n\n[bPopup]\nbp0=b\n");
    ASSERT_TRUE(RemoveSections(config, "popups.ini", "[mpopup]\n", "[QPOPUP]\n"));
    EXPECT_EQ(ReadFile(popups), "[Other]\nx=1\n\n[bPopup]\nbp0=b\n");
    EXPECT_FALSE(RemoveSections(config, "missing.ini", "[A]\n"));
}

TEST_F(ConfigFileTest, ScriptFileSavedAsRemoveThenAppend) {
    const std::string popups = dir / "popups.ini";
    WriteFile(popups, "[mPopup]\nmp0=old\n\n[qPopup]\nqp0=q\n");
    // Removal has to come before the appends, otherwise it would delete the new entries too. The
    // file is named once relative to the base directory and then by its full path. Both must lead
    // to the same cached document for the three changes to end up in one file.
    config.Begin();
    ASSERT_TRUE(RemoveSections(config, "popups.ini", "[mPopup]\n", "[qPopup]\n"));
    ASSERT_TRUE(AppendListSection(config, "mPopup", "mp", StringList{"Join:/join", "", "Part:/part"}, popups));
    ASSERT_TRUE(AppendListSection(config, "qPopup", "qp", StringList{"Whois:/whois $1"}, popups));
    ASSERT_TRUE(config.Commit());
    EXPECT_EQ(ReadFile(popups), "[mPopup]\nmp0=Join:/join\nmp1=Part:/part\n\n[qPopup]\nqp0=Whois:/whois $1\n");
    EXPECT_EQ(ReadListSection(config, "[mPopup]", "mp", "popups.ini").Texts(),
              (std::vector<std::string>{"Join:/join", "Part:/part"}));
}

TEST_F(ConfigFileTest, AppendCreatesMissingFile) {
    ASSERT_TRUE(AppendListSection(config, "Aliases", "alias", StringList{"/j /join $1"}, dir / "aliases.ini"));
    EXPECT_EQ(ReadFile(dir / "aliases.ini"), "[Aliases]\nalias0=/j /join $1\n");
}

// A bare name has to exist in the base directory to be resolved. A name that contains a directory
// is only made absolute: neither sub/x.ini nor the /abs path exists here, yet both are returned.
TEST_F(ConfigFileTest, ResolveDataFile) {
    WriteFile(dir / "here.ini", "");
    EXPECT_EQ(*ResolveDataFile(config, "here.ini"), dir / "here.ini");
    EXPECT_FALSE(ResolveDataFile(config, "absent.ini"));
    EXPECT_FALSE(ResolveDataFile(config, ""));
    EXPECT_EQ(*ResolveDataFile(config, "/abs/Path.INI"), "/abs/Path.INI");  // case kept
    EXPECT_EQ(*ResolveDataFile(config, "sub/x.ini"), dir / "sub/x.ini");
}

// An existing directory comes back with exactly one trailing slash, however many it had. An empty
// or missing one falls back to the base directory, returned without a slash. The root must stay
// "/" and neither become empty nor gain a second slash.
TEST_F(ConfigFileTest, NormaliseDirectory) {
    std::filesystem::create_directory(dir / "Logs");
    const struct {
        std::string_view name;
        std::string in, want;
    } cases[] = {
        {"Empty", "", dir.path},
        {"Missing", dir / "nope", dir.path},
        {"TrailingSlashRemovedThenAdded", dir / "Logs//", dir / "Logs/"},
        {"SlashAdded", dir / "Logs", dir / "Logs/"},
        {"RelativeUnderBase", "Logs", dir / "Logs/"},
        {"Root", "/", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NormaliseDirectory(config, c.in), c.want);
    }
}

TEST_F(ConfigFileTest, ResolveScriptFileSteps) {
    // (1) empty, and zolv.ini holds the section: zolv.ini itself.
    WriteFile(ini, "[Aliases]\nalias0=/j /join $1\n");
    // The section in zolv.ini takes priority over the default name, so aliases.ini is not created
    // here. The very last check depends on this same section.
    EXPECT_EQ(ResolveScriptFile(config, "", "aliases.ini", "Aliases"), ini);
    // (1)+(4) empty, no section: the default, created empty.
    EXPECT_EQ(ResolveScriptFile(config, "", "popups.ini", "mPopup"), dir / "popups.ini");
    // Resolving a script file can therefore change the disk: the returned path can be opened at
    // once.
    EXPECT_TRUE(std::filesystem::exists(dir / "popups.ini"));
    // (2) a path that exists is kept.
    std::filesystem::create_directory(dir / "scripts");
    WriteFile(dir / "scripts/Remote.ini", "");
    EXPECT_EQ(ResolveScriptFile(config, dir / "scripts/Remote.ini", "remote.ini", "Users"), dir / "scripts/Remote.ini");
    // (3) a missing path falls back to its name in the base directory.
    WriteFile(dir / "mine.ini", "");
    // The Users section is not in zolv.ini, so the result can only come from finding mine.ini by
    // its bare name.
    EXPECT_EQ(ResolveScriptFile(config, "/gone/mine.ini", "aliases.ini", "Users"), dir / "mine.ini");
    // (4) missing everywhere, but zolv.ini has the section.
    EXPECT_EQ(ResolveScriptFile(config, "lost.ini", "aliases.ini", "Aliases"), ini);
}

}  // namespace
}  // namespace zolv
