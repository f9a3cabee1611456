// DccSendModelTest.cpp: the DCC Send dialog's lists, filter, labels and Send checks over a real directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../config/TempDir.h"
#include "config/Settings.h"
#include "dialogs/DccSendModel.h"

namespace zolv {
namespace {

// Each test gets a new directory with real files, its own settings and a model already opened on
// them. The three host callbacks only record what the model asks for, so a test can call Send and
// then read beeps, warnings and started without a window or a connection.
class DccSendModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test works on an empty
        // path.
        ASSERT_FALSE(dir.path.empty());
        std::filesystem::create_directory(dir / "music");
        std::filesystem::create_directory(dir / "Archive");
        std::filesystem::create_directory(dir / ".cache");
        // Names mix their case so that plain byte order, which puts "Notes.txt" before "a.ini",
        // would fail the sort checks. The sizes sit around the step from bytes to k: 999 and 1000.
        Write("b.INI", 1000);
        Write("a.ini", 10);
        Write("Notes.txt", 999);
        Write("README", 600);
        Write(".hidden.ini", 3);
        Write("music/song.wav", 5);
        settings.dirs.sendDir = dir.path;
        settings.baseDirectory = dir.path;
        // Inside the accepted range of 512 to 4096, so a test that leaves the packet size alone
        // gets no correction from Send.
        settings.options[Opt::PacketSize] = 1024;
        settings.dccNicks.PushFront("carol", 0, 21);
        // Pushed last and so first in the list, which is why "bob" is the nick the dialog opens
        // with.
        settings.dccNicks.PushFront("bob", 0, 21);
        model.SetHost(DccSendModel::Host{
            .beep = [this] { ++beeps; },
            .warn =
                [this](std::string_view text, std::string_view caption) {
                    warnings.push_back(std::string(caption) + ": " + std::string(text));
                },
            .start = [this](const DccSendModel::Request& request) { started.push_back(request); },
        });
        model.Open();
    }
    // The temporary stream closes at the end of the statement, so the file has its full size
    // before the model lists it. The stream creates no directories; the parent must exist already.
    void Write(const std::string& name, std::size_t bytes) { std::ofstream(dir / name) << std::string(bytes, 'x'); }
    std::vector<std::string> FileNames() const {
        std::vector<std::string> names;
        for (const auto& file : model.Files()) names.push_back(file.name);
        return names;
    }
    // Rows move with the filter and the directory, so look one up right before Select. The name
    // must match in case; -1 means it is not listed.
    int Row(std::string_view name) const {
        for (std::size_t i = 0; i < model.Files().size(); ++i)
            if (model.Files()[i].name == name) return static_cast<int>(i);
        return -1;
    }

    zolv::testing::TempDir dir;
    Settings settings;
    // The model works on the fixture's settings, not on a copy, so a test can change them and call
    // Open again. Settings must stay declared before it, to be built first and destroyed last.
    DccSendModel model{settings};
    int beeps = 0;
    std::vector<std::string> warnings;
    std::vector<DccSendModel::Request> started;
};

TEST_F(DccSendModelTest, OpensOnTheSendDirectoryWithTheRememberedFields) {
    EXPECT_EQ(model.Directory(), dir.path);
    EXPECT_EQ(model.nick, "bob");
    EXPECT_EQ(model.NickHistory(), (std::vector<std::string>{"bob", "carol"}));
    EXPECT_EQ(model.packetSize, "1024");
    // Hidden entries stay out; ".." leads up; names sort without case.
    EXPECT_EQ(model.Directories(), (std::vector<std::string>{"..", "Archive", "music"}));
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"a.ini", "b.INI", "Notes.txt", "README"}));
    EXPECT_EQ(model.Files()[1].size, 1000u);

    // A send directory that is gone opens the base directory instead.
    settings.dirs.sendDir = dir / "gone/";
    // Set to a directory other than the first one, so the result can only come from the fallback.
    settings.baseDirectory = dir / "music/";
    model.Open();
    EXPECT_EQ(model.Directory(), dir / "music/");
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"song.wav"}));
}

TEST_F(DccSendModelTest, FilterMatchesExtensionsWithoutCase) {
    const auto& filters = DccSendModel::FilterNames();
    ASSERT_EQ(filters.size(), 8u);
    EXPECT_EQ(filters[0], "All files(*.*)");
    const struct {
        std::string entry;
        std::vector<std::string> shown;
    } cases[] = {
        {"INI files(*.INI)", {"a.ini", "b.INI"}},
        {"TXT files(*.TXT)", {"Notes.txt"}},
        {"ZIP files(*.ZIP)", {}},
        // "*.*" has always meant every file, one without an extension too.
        {"All files(*.*)", {"a.ini", "b.INI", "Notes.txt", "README"}},
    };
    for (const auto& c : cases) {
        // Found by its text, so apart from the first entry the order of the filters is free to
        // change. The assertion below stops the test before an end iterator could become an index.
        const auto at = std::find(filters.begin(), filters.end(), c.entry);
        ASSERT_NE(at, filters.end()) << c.entry;
        // The row refers to the list the previous case left behind. Selecting before each filter
        // change gives the check below something to see cleared.
        model.Select({0});
        model.SetFilter(static_cast<int>(at - filters.begin()));
        EXPECT_EQ(FileNames(), c.shown) << c.entry;
        if (c.entry != "All files(*.*)") {
            EXPECT_TRUE(model.Selection().empty()) << c.entry;
        }
    }
}

// The expected sizes fit a division by 1000 with the rest dropped: 10 + 999 = 1009 gives "1k", and
// all four files, 2609 bytes, give "2k" and not "3k". Below 1000 the bytes are shown as they are.
TEST_F(DccSendModelTest, CountAndSizeOfTheSelection) {
    const struct {
        std::vector<std::string> names;
        std::string count, size;
    } cases[] = {
        {{}, "0 files", "0 bytes"},
        {{"Notes.txt"}, "1 file", "999 bytes"},
        {{"b.INI"}, "1 file", "1k"},
        {{"a.ini", "Notes.txt"}, "2 files", "1k"},
        {{"a.ini", "b.INI", "Notes.txt", "README"}, "4 files", "2k"},
    };
    for (const auto& c : cases) {
        std::vector<int> rows;
        for (const auto& name : c.names) rows.push_back(Row(name));
        rows.push_back(99);  // a row that is not there counts for nothing
        model.Select(rows);
        EXPECT_EQ(model.CountText(), c.count);
        EXPECT_EQ(model.SizeText(), c.size);
    }
}

TEST_F(DccSendModelTest, ChangesDirectoryDownUpAndRefusesWhatCannotBeListed) {
    model.Select({0});
    ASSERT_TRUE(model.ChangeDirectory("music"));
    EXPECT_EQ(model.Directory(), dir / "music/");
    EXPECT_TRUE(model.Selection().empty());
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"song.wav"}));
    ASSERT_TRUE(model.ChangeDirectory(".."));
    EXPECT_EQ(model.Directory(), dir.path);
    EXPECT_FALSE(model.ChangeDirectory("missing"));
    // A full path is accepted as well as a name, but this one leads to a file, so it is refused
    // like the missing directory, with one beep each and the directory unchanged.
    EXPECT_FALSE(model.ChangeDirectory(dir / "a.ini"));
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(model.Directory(), dir.path);
    ASSERT_TRUE(model.ChangeDirectory("/"));
    EXPECT_EQ(model.Directory(), "/");
    // The root has no parent and so no "..". The empty check comes first because front() on an
    // empty vector is undefined.
    EXPECT_TRUE(model.Directories().empty() || model.Directories().front() != "..");
}

// Send puts the nearest bound into the field and stays open, so the user sees the new value before
// sending again; empty and negative text count as too small. The stored option keeps its 1024
// because nothing was sent.
TEST_F(DccSendModelTest, PacketSizeOutOfRangeIsCorrectedAndTheDialogStays) {
    model.Select({Row("a.ini")});
    const struct {
        std::string typed, corrected;
    } cases[] = {{"100", "512"}, {"511", "512"}, {"4097", "4096"}, {"", "512"}, {"-3", "512"}};
    for (const auto& c : cases) {
        // Reset for each case, so the check below proves exactly one beep per refused Send.
        beeps = 0;
        model.packetSize = c.typed;
        EXPECT_EQ(model.Send(), DccSendModel::Outcome::Stay) << c.typed;
        EXPECT_EQ(model.packetSize, c.corrected) << c.typed;
        EXPECT_EQ(beeps, 1) << c.typed;
    }
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(settings.options[Opt::PacketSize], 1024);
}

TEST_F(DccSendModelTest, NoNickOrNoFileBeepsAndStays) {
    model.nick = "  ";
    // A file is chosen here so that the blank nick is the only thing missing; the second half
    // turns this round.
    model.Select({0});
    EXPECT_EQ(model.Send(), DccSendModel::Outcome::Stay);
    model.nick = "bob";
    model.Select({});
    EXPECT_EQ(model.Send(), DccSendModel::Outcome::Stay);
    EXPECT_EQ(beeps, 2);
    EXPECT_TRUE(started.empty());
}

TEST_F(DccSendModelTest, TooManyNamesWarnsAndSendsNothing) {
    // Names of 16 characters: 41 of them with the tabs between are 696
    // characters, one too many; 40 are 679.
    std::filesystem::create_directory(dir / "many");
    // Counting from 10 to 50 keeps every number at two digits, so all 41 names have the same 16
    // characters.
    for (int i = 10; i < 51; ++i) Write("many/file_long_" + std::to_string(i) + ".dat", 1);
    ASSERT_TRUE(model.ChangeDirectory("many"));
    std::vector<int> rows;
    for (int i = 0; i < 41; ++i) rows.push_back(i);
    model.Select(rows);
    // Too many names end the dialog with Close, unlike a bad packet size or a missing nick, which
    // return Stay.
    EXPECT_EQ(model.Send(), DccSendModel::Outcome::Close);
    EXPECT_EQ(warnings, (std::vector<std::string>{"Zolv DCC Send Warning: Too many files selected!"}));
    EXPECT_TRUE(started.empty());
    rows.pop_back();
    model.Select(rows);
    EXPECT_EQ(model.Send(), DccSendModel::Outcome::Start);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].paths.size(), 40u);
}

TEST_F(DccSendModelTest, SendStartsEveryChosenFileAndRemembersTheFields) {
    model.nick = " dave ";
    model.packetSize = "4096";
    model.minimise = true;
    model.fastSend = true;
    // Chosen in the reverse of the list order; the paths below still come out in list order.
    model.Select({Row("README"), Row("Notes.txt")});
    EXPECT_EQ(model.Send(), DccSendModel::Outcome::Start);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].nick, "dave");
    // Names keep their case: on this file system another case is another file.
    EXPECT_EQ(started[0].paths, (std::vector<std::string>{dir / "Notes.txt", dir / "README"}));
    EXPECT_EQ(settings.dirs.sendDir, dir.path);
    EXPECT_EQ(settings.options[Opt::PacketSize], 4096);
    EXPECT_EQ(settings.options[Opt::SendDialogMinimise], 1);
    EXPECT_EQ(settings.options[Opt::SendDialogFastSend], 1);
    EXPECT_EQ(beeps, 0);

    ASSERT_TRUE(model.ChangeDirectory("music"));
    model.Select({0});
    // The second Send shows that switching an option off is stored too, and that the remembered
    // directory follows the one sent from.
    model.fastSend = false;
    EXPECT_EQ(model.Send(), DccSendModel::Outcome::Start);
    EXPECT_EQ(settings.dirs.sendDir, dir / "music/");
    EXPECT_EQ(settings.options[Opt::SendDialogFastSend], 0);
}

}  // namespace
}  // namespace zolv
