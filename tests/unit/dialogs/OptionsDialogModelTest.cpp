// OptionsDialogModelTest.cpp: the Options dialog's fields, OK with its bounds and save groups, and Cancel.
#include "dialogs/OptionsDialogModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "config/ConfigFile.h"
#include "config/Options.h"
#include "config/Settings.h"
#include "unit/config/TempDir.h"

namespace zolv {
namespace {

// Checks the table and the fields against each other: an option edited on an options page needs
// exactly one field, on that page, and an option edited elsewhere needs none. A new option without
// a field, or with two, fails here under its name.
TEST(OptionsModel, EveryOptionOfAnOptionsPageHasOneFieldOnThatPage) {
    Settings settings;
    OptionsDialogModel model(settings);
    // A set counts a page once however many fields it has. As every page number is checked to be
    // in range, a size equal to the page count means that no page is empty.
    std::set<int> pagesWithFields;
    for (const OptionsField& f : model.Fields()) {
        ASSERT_GE(f.page, 0) << f.key;
        ASSERT_LT(f.page, int(kOptionsPageCount)) << f.key;
        pagesWithFields.insert(f.page);
    }
    EXPECT_EQ(pagesWithFields.size(), kOptionsPageCount) << "a page without fields";
    for (const OptionInfo& info : kOptionTable) {
        int count = 0;
        for (const OptionsField& f : model.Fields())
            if (f.option == info.id) {
                ++count;
                EXPECT_EQ(f.page, PageOf(info.editor)) << info.name;
            }
        EXPECT_EQ(count, IsOptionsPage(info.editor) ? 1 : 0) << info.name;
    }
}

// The settings are filled before Open because that is when the fields take their values. Tests
// then edit fields and end with Ok or Cancel, and compare the settings, which the field edits
// alone do not touch.
class OptionsModelTest : public ::testing::Test {
protected:
    OptionsModelTest() {
        settings.highlight = "zolv";
        settings.highlightWords = {"zolv"};
        // Switched on together with its words, since OK turns highlighting off when there are
        // none.
        settings.options[Opt::Highlight] = 1;
        settings.notify = StringList{"bob", "+carol"};
        model.Open();
    }
    // Returns the model's own field, so an assignment through it is an edit in the dialog. The key
    // must be one the model has. EXPECT is used because the ASSERT macros need a function that
    // returns void.
    OptionsField& Field(std::string_view key) {
        OptionsField* f = model.Find(key);
        EXPECT_NE(f, nullptr) << key;
        return *f;
    }
    Settings settings;
    OptionsDialogModel model{settings};
};

// Apart from the highlight and notify values set by the fixture, these are the defaults of a new
// Settings.
TEST_F(OptionsModelTest, OpenShowsTheSettings) {
    EXPECT_TRUE(model.IsOpen());
    EXPECT_EQ(Field("ShowAddresses").number, 1);
    EXPECT_EQ(Field("BufferLines").number, 500);
    EXPECT_EQ(Field("QuerySound").number, 1);
    EXPECT_EQ(Field("click.nicklist").text, "/query $1");
    EXPECT_EQ(Field("highlight").text, "zolv");
    EXPECT_EQ(Field("notify").lines, (std::vector<std::string>{"bob", "+carol"}));
    EXPECT_EQ(Field("dragdrop").lines.size(), 2u);
    EXPECT_EQ(Field("commandchar").text, "/");
}

TEST_F(OptionsModelTest, OkWritesEachKindOfFieldBack) {
    Field("ShowAddresses").number = 0;                      // check
    Field("BeepCount").number = 3;                          // number
    Field("QuerySound").number = 2;                         // choice
    Field("wave.query").text = "ding.wav";                  // text
    Field("click.status").text = "/motd";                   // text in another section
    Field("notify").lines = {"dave", "", "+erin NOTE:hi"};  // lines; the empty one is dropped
    // An empty separator is a real value and is stored, unlike an empty command character, which
    // leaves the old one in place.
    Field("linesep").text = "";
    Field("aptitle").text = "at home";
    const OptionsSaveGroups groups = model.Ok();

    EXPECT_FALSE(model.IsOpen());
    EXPECT_EQ(settings.options[Opt::ShowAddresses], 0);
    EXPECT_EQ(settings.options[Opt::BeepCount], 3);
    EXPECT_EQ(settings.options[Opt::QuerySound], 2);
    EXPECT_EQ(settings.waves.query, "ding.wav");
    EXPECT_EQ(settings.clicks.status, "/motd");
    EXPECT_EQ(settings.notify.Texts(), (std::vector<std::string>{"dave", "+erin NOTE:hi"}));
    EXPECT_EQ(settings.lineSeparator, "");
    EXPECT_EQ(settings.aptitle, "at home");
    EXPECT_TRUE(groups.options);
    EXPECT_TRUE(groups.textAndFiles);
    EXPECT_TRUE(groups.directories);
    EXPECT_TRUE(groups.waves);
    EXPECT_TRUE(groups.clicks);
    EXPECT_TRUE(groups.notify);
    EXPECT_FALSE(groups.perform) << "unchanged lists are not rewritten";
    EXPECT_FALSE(groups.dragDrop);
    EXPECT_FALSE(groups.dde);
}

// Numbers outside their range are moved to the nearest bound: 50 lines become 200 and 40000 become
// 30000. Values within range, such as 250, pass unchanged.
TEST_F(OptionsModelTest, OkBoundsWhatWasEntered) {
    const struct {
        std::string_view key;
        std::int32_t entered, stored;
    } cases[] = {
        {"BufferLines", 50, 200}, {"BufferLines", 40000, 30000}, {"TooltipDelay", 0, 1},
        {"BeepDelay", -5, 0},     {"DdeDelay", 250, 250},        {"ShowToolbar", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.entered));
        // Ok closes the dialog, so each case opens it again and starts from what the previous one
        // stored.
        model.Open();
        Field(c.key).number = c.entered;
        model.Ok();
        const OptionsField& f = Field(c.key);
        // The option is dereferenced, so only keys of fields backed by an option can stand in the
        // table.
        EXPECT_EQ(settings.options[*f.option], c.stored);
    }
    // A wave file keeps at most 350 bytes; a choice out of range changes nothing.
    model.Open();
    Field("wave.notice").text = std::string(400, 'w');
    // A choice has no nearest bound that would make sense, so 7 is dropped and the stored 1 stays.
    Field("NoticeSound").number = 7;
    model.Ok();
    EXPECT_EQ(settings.waves.notice.size(), 350u);
    EXPECT_EQ(settings.options[Opt::NoticeSound], 1);
}

TEST_F(OptionsModelTest, HighlightingNeedsWords) {
    // Only spaces, which count as no words. The Highlight field still holds 1 from the fixture,
    // yet OK stores 0.
    Field("highlight").text = "  ";
    model.Ok();
    EXPECT_TRUE(settings.highlightWords.empty());
    EXPECT_EQ(settings.options[Opt::Highlight], 0);

    model.Open();
    Field("highlight").text = " Zolv, Bob ";
    // Must be set again by hand: the first OK stored 0, and adding words does not switch
    // highlighting back on in this test.
    Field("Highlight").number = 1;
    model.Ok();
    EXPECT_EQ(settings.highlight, "Zolv, Bob");
    // The text keeps its case and loses only the outer spaces, while the words are split at the
    // comma and put in lower case.
    EXPECT_EQ(settings.highlightWords, (std::vector<std::string>{"zolv", "bob"}));
    EXPECT_EQ(settings.options[Opt::Highlight], 1);
}

TEST_F(OptionsModelTest, CancelLeavesEverySettingAsItWas) {
    // A copy, so the comparison after Cancel is with the values from before the edits.
    const OptionValues before = settings.options;
    for (OptionsField& f : model.Fields()) {
        // Picks a number that differs from the one shown, so a field written back by mistake would
        // be noticed.
        f.number = f.number == 0 ? 1 : 0;
        f.text = "changed";
        f.lines = {"changed"};
    }
    model.Cancel();
    EXPECT_FALSE(model.IsOpen());
    EXPECT_EQ(settings.options, before);
    EXPECT_EQ(settings.notify.Texts(), (std::vector<std::string>{"bob", "+carol"}));
    EXPECT_EQ(settings.clicks.status, "/lusers");
    EXPECT_EQ(settings.highlight, "zolv");
    EXPECT_EQ(settings.dde.serviceName, "Zolv");
    EXPECT_TRUE(settings.waves.query.empty());
}

// Blank entries for these two fall back to the value already stored. As the service name ends up
// unchanged, its group is not marked for saving either.
TEST_F(OptionsModelTest, EmptyCommandCharacterAndServiceNameAreKept) {
    Field("commandchar").text = "";
    Field("dde.service").text = " ";
    const OptionsSaveGroups groups = model.Ok();
    EXPECT_EQ(settings.commandChar, '/');
    EXPECT_EQ(settings.dde.serviceName, "Zolv");
    EXPECT_FALSE(groups.dde);
}

// The page is not an edit like the fields: SetPage writes it to the settings at once, so it
// survives Cancel.
TEST(OptionsModel, PageIsRememberedInTheOptions) {
    Settings settings;
    OptionsDialogModel model(settings);
    model.Open();
    EXPECT_EQ(model.Page(), 0);
    model.SetPage(9);
    EXPECT_EQ(settings.options[Opt::OptionsPage], 9);
    EXPECT_EQ(model.HelpContext(), 67) << "Logging";
    model.SetPage(12);
    EXPECT_EQ(model.Page(), 9) << "out of range is ignored";
    model.Cancel();
    model.Open();
    EXPECT_EQ(model.Page(), 9);
    model.Cancel();

    // A request made before Open wins over the remembered page, here 7 over 9.
    model.RequestPage(OptionEditor::UrlCatcher);
    model.Open();
    EXPECT_EQ(model.Page(), 7);
    model.Cancel();

    settings.options[Opt::OptionsPage] = 40;  // as a damaged file could hold
    model.Open();
    EXPECT_EQ(model.Page(), 0);
    // The bad number is replaced in the settings too, not just ignored for display.
    EXPECT_EQ(settings.options[Opt::OptionsPage], 0);
}

// Takes edits from many groups through OK, saving and loading, so a value that is written under
// one name and read under another would show up as a difference.
TEST(OptionsModel, SavedGroupsReadBack) {
    testing::TempDir dir;
    const std::string ini = dir / "zolv.ini";
    ConfigFile config(dir.path, ini);
    Settings settings;
    OptionsDialogModel model(settings);
    model.Open();
    model.SetPage(4);
    model.Find(Opt::UrlCatcher)->number = 1;
    model.Find(Opt::BufferLines)->number = 1234;
    model.Find(Opt::InviteSound)->number = 0;
    model.Find("wave.invite")->text = "knock.wav";
    model.Find("perform")->lines = {"/join #zolv"};
    model.Find(Opt::PerformOnConnect)->number = 1;
    model.Find("click.channel")->text = "/names";
    model.Find("dragdrop.shift")->lines = {"*.txt:/play $1"};
    model.Find("ignore")->lines = {"*!*@spam.example"};
    model.Find("quit")->text = "bye now";
    model.Find("dde.on")->number = 0;
    // Ok runs before the body of the save, and the settings it changes are the same object, so the
    // save sees the new values and the groups that go with them.
    EXPECT_TRUE(SaveOptionsGroups(config, settings, model.Ok()).empty());

    // A second ConfigFile and a new Settings take over nothing from the objects used for saving,
    // so what is compared below was read back.
    ConfigFile again(dir.path, ini);
    Settings loaded;
    LoadSettings(again, loaded);
    EXPECT_EQ(loaded.options, settings.options);
    EXPECT_EQ(loaded.options[Opt::OptionsPage], 4);
    EXPECT_EQ(loaded.options[Opt::PerformOnConnect], 1);
    EXPECT_EQ(loaded.waves.invite, "knock.wav");
    EXPECT_EQ(loaded.perform.Texts(), (std::vector<std::string>{"/join #zolv"}));
    EXPECT_EQ(loaded.clicks.channel, "/names");
    EXPECT_EQ(loaded.dragDropShift.Texts(), (std::vector<std::string>{"*.txt:/play $1"}));
    EXPECT_EQ(loaded.ignore.Texts(), (std::vector<std::string>{"*!*@spam.example"}));
    EXPECT_EQ(loaded.quitMessage, "bye now");
    EXPECT_FALSE(loaded.dde.serverStatus);
}

// The Logging page's logs: only plain ".log" names of the log directory are
// shown, viewed or deleted, whatever name the page hands back.
TEST(OptionsModel, LogFilesStayInTheLogDirectory) {
    testing::TempDir dir;
    testing::TempDir other;
    testing::WriteFile(dir / "#zolv.log", "a");
    testing::WriteFile(dir / "bob.LOG", "b");
    testing::WriteFile(dir / "notes.txt", "c");
    testing::WriteFile(other / "keep.log", "d");
    Settings settings;
    settings.dirs.logDir = dir.path;
    OptionsDialogModel model(settings);
    EXPECT_EQ(model.LogFiles(), (std::vector<std::string>{"#zolv.log", "bob.LOG"}));
    EXPECT_EQ(model.LogFilePath("#zolv.log"), dir / "#zolv.log");
    // The directory path ends in a slash, so parent_path removes only that and filename gives the
    // last part. The result leads to a ".log" file that exists, which shows that it is refused for
    // leaving the directory and not for being absent.
    const std::string escape =
        "../" + std::filesystem::path(other.path).parent_path().filename().string() + "/keep.log";
    EXPECT_EQ(model.LogFilePath(escape), "");
    EXPECT_EQ(model.LogFilePath("notes.txt"), "");
    // Only "bob.LOG" counts: the second name leaves the directory, the third is not a log, and the
    // last does not exist. A refused name does not stop the others from being deleted.
    EXPECT_EQ(model.DeleteLogFiles({"bob.LOG", escape, "notes.txt", "gone.log"}), 1u);
    EXPECT_EQ(model.LogFiles(), (std::vector<std::string>{"#zolv.log"}));
    EXPECT_TRUE(std::filesystem::exists(other / "keep.log"));
    EXPECT_TRUE(std::filesystem::exists(dir / "notes.txt"));
}

}  // namespace
}  // namespace zolv
