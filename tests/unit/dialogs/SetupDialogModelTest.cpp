// SetupDialogModelTest.cpp: the Setup dialog's copies, its server list actions, OK, Connect and Cancel.
#include "dialogs/SetupDialogModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "config/ConfigFile.h"
#include "config/SecretVault.h"
#include "config/Settings.h"
#include "unit/config/TempDir.h"

namespace zolv {
namespace {

using Indexes = std::vector<std::size_t>;

// Gives the tests a Settings object with three servers and a dialog model already open on it.
// Tests edit model.fields or model.servers, call Ok, Connect or Cancel, and then look at settings
// to see what was written back.
class SetupModelTest : public ::testing::Test {
protected:
    SetupModelTest() {
        settings.user = "Alice A";
        settings.email = "alice@example.org";
        settings.nick = "alice";
        settings.anick = "alice_";
        // Each text holds the description, SERVER:, host and port, then a password after one more
        // colon or a group after GROUP:. So Home has the password pw and no group, while EFnet and
        // Under have the groups ef and un and no password.
        settings.servers.entries = StringList{"EFnetSERVER:irc.ef.net:6667GROUP:ef", "HomeSERVER:irc.home:7000:pw",
                                              "UnderSERVER:irc.under:6668GROUP:un"};
        // Parsed from the same text as entry 1, so the model can find the current server in the
        // list and preselect it.
        settings.servers.current = ParseServerEntry("HomeSERVER:irc.home:7000:pw");
        settings.localHost = "box";
        settings.localIp = "10.0.0.2";
        // The same address as localIp, one byte per part: 0A is 10, then 00, 00 and 02. The two
        // are set together because the tests compare both.
        settings.longIp = 0x0A000002;
        settings.identUserId = "alice";
        // Comes last because Open copies the settings into the dialog's fields. A value assigned
        // after it would be missing from model.fields.
        model.Open();
    }
    // Must stay declared above model: members are built in declaration order, and model is
    // constructed from settings.
    Settings settings;
    SetupDialogModel model{settings};
};

TEST_F(SetupModelTest, OpenShowsTheSettings) {
    EXPECT_TRUE(model.IsOpen());
    EXPECT_EQ(model.fields.user, "Alice A");
    EXPECT_EQ(model.fields.anick, "alice_");
    EXPECT_EQ(model.fields.localIp, "10.0.0.2");
    // Ports are text in the dialog and numbers in Settings. 113 and 1080 are the defaults here, as
    // the fixture sets neither port.
    EXPECT_EQ(model.fields.identPort, "113");
    EXPECT_EQ(model.fields.identSystem, "UNIX");
    EXPECT_EQ(model.fields.socksPort, "1080");
    EXPECT_TRUE(model.fields.lookUpHost);    // AlwaysLookUpHost defaults to 1
    EXPECT_TRUE(model.fields.quickAddress);  // QuickAddress defaults to 1
    EXPECT_TRUE(model.fields.setupAtStart);  // SetupOnStartup
    EXPECT_EQ(model.fields.retries, 1);      // Retries is 0 in the file; the dialog shows at least 1
    EXPECT_EQ(model.fields.timeout, 10);
    EXPECT_EQ(model.servers.Descriptions(), (std::vector<std::string>{"EFnet", "Home", "Under"}));
    EXPECT_EQ(model.InitialSelection(), 1u);  // the current server
}

TEST_F(SetupModelTest, CancelLeavesEverySettingAsItWas) {
    // Copied before the edits, so that both the settings after Cancel and the list after reopening
    // can be compared with the original entries.
    const StringList entries = settings.servers.entries;
    model.fields.user = "Mallory";
    model.fields.identActive = true;
    model.fields.socksPassword = "s3cret";
    // The add has to succeed, or Cancel would have one change fewer to discard. Together with the
    // delete and the sort below, the dialog's list then differs in content and in order.
    ASSERT_TRUE(model.AddServer({"New", "irc.new", "6667", "", ""}).ok);
    model.DeleteServer(0);
    model.SortServers({});
    model.Cancel();
    EXPECT_FALSE(model.IsOpen());
    EXPECT_EQ(settings.user, "Alice A");
    EXPECT_FALSE(settings.identActive);
    EXPECT_EQ(settings.socks.password, "");
    EXPECT_EQ(settings.servers.entries, entries);
    // Opening again starts from the settings, not from the cancelled edits.
    model.Open();
    EXPECT_EQ(model.fields.user, "Alice A");
    EXPECT_EQ(model.servers.entries, entries);
    // A late OK from a closed dialog writes nothing.
    model.Cancel();
    EXPECT_FALSE(model.Ok({}).save.Any());
}

// The formatting option lives in [Text], which is written only when it changed.
TEST_F(SetupModelTest, FormattingOptionGoesToItsOwnKey) {
    // The option starts switched on, so setting it to false is a real change and marks the text
    // group for saving.
    EXPECT_TRUE(model.fields.showFormatCodes);
    model.fields.showFormatCodes = false;
    const SetupOutcome out = model.Ok({});
    EXPECT_TRUE(out.save.text);
    EXPECT_FALSE(settings.showFormatCodes);
    testing::TempDir dir;
    const std::string ini = dir / "zolv.ini";
    // The file lives in a temporary directory, so the save below cannot touch a real
    // configuration.
    ConfigFile config(dir.path, ini);
    EXPECT_TRUE(SaveSetupGroups(config, settings, out.save).empty());
    EXPECT_NE(testing::ReadFile(ini).find("formatcodes=off"), std::string::npos);
    model.Open();
    EXPECT_FALSE(model.fields.showFormatCodes);
    // The first OK already stored false in settings. This second one compares false with false,
    // finds no change and leaves the text group out of the save.
    EXPECT_FALSE(model.Ok({}).save.text);
}

TEST_F(SetupModelTest, OkWritesEveryPageBack) {
    // Nearly all the values below differ from the fixture's or from the defaults, so a field that
    // OK forgets to copy shows up as an old value in the checks.
    auto& f = model.fields;
    f.user = "Bob";
    f.email = "bob@x";
    f.nick = "bob";
    f.anick = "bob2";
    f.localHost = "laptop";
    f.quickAddress = false;
    f.setupAtStart = false;
    f.moveToTop = true;
    f.retry = true;
    f.retries = 3;
    f.timeout = 45;
    f.identActive = true;
    f.identUserId = "bobby";
    f.identSystem = "LINUX";
    f.identPort = "1113";
    f.showIdentRequests = true;
    f.socksEnabled = true;
    f.socksHost = "proxy.lan";
    f.socksPort = "1081";
    f.socksUserId = "pu";
    f.socksPassword = "pp";
    // The new entry is appended after the three existing ones and so gets index 3, which is the
    // index handed to OK below.
    ASSERT_TRUE(model.AddServer({"New", "irc.new", "6669", "", ""}).ok);

    const SetupOutcome out = model.Ok({3});
    EXPECT_FALSE(model.IsOpen());
    EXPECT_FALSE(out.connect);
    // The one false is the text group: showFormatCodes was not edited here, and that group is
    // saved only on a change.
    EXPECT_EQ(out.save, (SetupSaveGroups{true, true, true, true, true, false}));
    // The ident server goes from off to on and its port from 113 to 1113, and either change alone
    // is enough to ask for a restart.
    EXPECT_TRUE(out.restartIdent);
    EXPECT_EQ(settings.user, "Bob");
    EXPECT_EQ(settings.email, "bob@x");
    EXPECT_EQ(settings.nick, "bob");
    EXPECT_EQ(settings.anick, "bob2");
    EXPECT_EQ(settings.localHost, "laptop");
    // Check boxes are bool in the fields but are stored as 0 or 1 in the numeric options table.
    EXPECT_EQ(settings.options[Opt::QuickAddress], 0);
    EXPECT_EQ(settings.options[Opt::SetupOnStartup], 0);
    EXPECT_EQ(settings.options[Opt::ServerToTop], 1);
    EXPECT_EQ(settings.options[Opt::RetryConnect], 1);
    EXPECT_EQ(settings.options[Opt::Retries], 3);
    EXPECT_EQ(settings.options[Opt::ConnectTimeout], 45);
    EXPECT_TRUE(settings.identActive);
    EXPECT_EQ(settings.identUserId, "bobby");
    EXPECT_EQ(settings.identSystem, "LINUX");
    EXPECT_EQ(settings.identPort, 1113);
    EXPECT_EQ(settings.options[Opt::ShowIdentRequests], 1);
    EXPECT_TRUE(settings.socks.enabled);
    EXPECT_EQ(settings.socks.hostName, "proxy.lan");
    EXPECT_EQ(settings.socks.port, 1081);
    EXPECT_EQ(settings.socks.userId, "pu");
    EXPECT_EQ(settings.socks.password, "pp");
    // Three entries from the fixture plus the one added in the dialog.
    EXPECT_EQ(settings.servers.entries.size(), 4u);
    // OK without Connect: the selected entry becomes the current server, no rotation is made.
    EXPECT_EQ(settings.servers.current, (ServerEntry{"New", "irc.new", 6669, "", ""}));
    EXPECT_TRUE(settings.servers.rotation.empty());
}

TEST_F(SetupModelTest, OkWithoutSelectionKeepsTheCurrentServer) {
    // With no selection there is nothing to make current, so Home from the fixture has to stay. OK
    // also closes the dialog, which is why it is opened again before the next attempt.
    model.Ok({});
    EXPECT_EQ(settings.servers.current.description, "Home");
    model.Open();
    model.Ok({7});  // out of range: ignored
    EXPECT_EQ(settings.servers.current.description, "Home");
}

// Each typed value and what OK stores for it.
const struct {
    std::string_view name;
    // Runs between Open and Ok and changes the dialog's text as a user would. Port text is read
    // like a number at the start of a string: from "  2113x" the blanks are skipped and reading
    // stops at the x, giving 2113.
    std::function<void(SetupFields&)> edit;
    // Runs after Ok and sees only the settings, so it checks the stored value and not what the
    // dialog shows.
    std::function<void(const Settings&)> check;
} kStoredValues[] = {
    {"IdentPortZeroIs113", [](SetupFields& f) { f.identPort = "0"; },
     [](const Settings& s) { EXPECT_EQ(s.identPort, 113); }},
    {"IdentPortNegativeIs113", [](SetupFields& f) { f.identPort = "-5"; },
     [](const Settings& s) { EXPECT_EQ(s.identPort, 113); }},
    {"IdentPortWithoutDigitsIs113", [](SetupFields& f) { f.identPort = "ident"; },
     [](const Settings& s) { EXPECT_EQ(s.identPort, 113); }},
    {"IdentPortTooLargeIsCapped", [](SetupFields& f) { f.identPort = "99999"; },
     [](const Settings& s) { EXPECT_EQ(s.identPort, 65535); }},
    {"IdentPortLeadingBlanks", [](SetupFields& f) { f.identPort = "  2113x"; },
     [](const Settings& s) { EXPECT_EQ(s.identPort, 2113); }},
    {"IdentSystemEmptyIsUnix", [](SetupFields& f) { f.identSystem = ""; },
     [](const Settings& s) { EXPECT_EQ(s.identSystem, "UNIX"); }},
    {"IdentSystemBlankIsUnix", [](SetupFields& f) { f.identSystem = "   "; },
     [](const Settings& s) { EXPECT_EQ(s.identSystem, "UNIX"); }},
    {"IdentSystemCutTo50", [](SetupFields& f) { f.identSystem = std::string(80, 's'); },
     [](const Settings& s) { EXPECT_EQ(s.identSystem, std::string(50, 's')); }},
    {"SocksPortEmptyIs1080", [](SetupFields& f) { f.socksPort = ""; },
     [](const Settings& s) { EXPECT_EQ(s.socks.port, 1080); }},
    {"SocksPortNegativeIs1080", [](SetupFields& f) { f.socksPort = "-1"; },
     [](const Settings& s) { EXPECT_EQ(s.socks.port, 1080); }},
    {"SocksPortKept", [](SetupFields& f) { f.socksPort = "9050"; },
     [](const Settings& s) { EXPECT_EQ(s.socks.port, 9050); }},
    {"RetriesShownAsOneAreStoredAsOne", [](SetupFields&) {},
     [](const Settings& s) {
         // This row edits nothing, so it sees what OK writes for untouched fields. It has to stay
         // above the row that stores a timeout of 32767: option values carry over from row to row,
         // and the 10 expected here would be gone.
         EXPECT_EQ(s.options[Opt::Retries], 1);
         EXPECT_EQ(s.options[Opt::ConnectTimeout], 10);
     }},
    {"RetriesAtLeastOne", [](SetupFields& f) { f.retries = 0; },
     [](const Settings& s) { EXPECT_EQ(s.options[Opt::Retries], 1); }},
    {"TimeoutAtLeastTen", [](SetupFields& f) { f.timeout = 3; },
     [](const Settings& s) { EXPECT_EQ(s.options[Opt::ConnectTimeout], 10); }},
    {"TimeoutFitsSixteenBits", [](SetupFields& f) { f.timeout = 100000; },
     [](const Settings& s) { EXPECT_EQ(s.options[Opt::ConnectTimeout], 32767); }},
    {"NickCutTo100Bytes", [](SetupFields& f) { f.nick = std::string(99, 'n') + "\xc3\xa9"; },
     [](const Settings& s) { EXPECT_EQ(s.nick, std::string(99, 'n')); }},  // never half a character
    {"HostLookUpImpliesAddress",
     [](SetupFields& f) {
         // A combination the settings do not keep: with the host look-up on, OK stores the address
         // look-up as on too, whatever its own box says.
         f.lookUpHost = true;
         f.lookUpAddress = false;
     },
     [](const Settings& s) {
         EXPECT_EQ(s.options[Opt::AlwaysLookUpHost], 1);
         EXPECT_EQ(s.options[Opt::AlwaysLookUpAddress], 1);
     }},
    {"NeitherLookUp",
     [](SetupFields& f) {
         // With the host look-up off, the address box counts by itself, so both options are stored
         // as 0.
         f.lookUpHost = false;
         f.lookUpAddress = false;
     },
     [](const Settings& s) {
         EXPECT_EQ(s.options[Opt::AlwaysLookUpHost], 0);
         EXPECT_EQ(s.options[Opt::AlwaysLookUpAddress], 0);
     }},
    {"LocalIpSetsTheNumber", [](SetupFields& f) { f.localIp = "192.168.1.20"; },
     [](const Settings& s) { EXPECT_EQ(s.longIp, 0xC0A80114u); }},
    {"LocalIpClearedIsUnknown", [](SetupFields& f) { f.localIp = ""; },
     [](const Settings& s) { EXPECT_EQ(s.longIp, 0u); }},
    {"LocalIpNotAnAddressIsUnknown", [](SetupFields& f) { f.localIp = "10.0.0.300"; },
     [](const Settings& s) {
         // The text is kept as typed although 300 does not fit in one byte of an address. Only the
         // numeric form falls back to 0, which stands for unknown.
         EXPECT_EQ(s.localIp, "10.0.0.300");
         EXPECT_EQ(s.longIp, 0u);
     }},
    {"LocalIpUntouchedKeepsTheNumber", [](SetupFields&) {},
     [](const Settings& s) { EXPECT_EQ(s.longIp, 0x0A000002u); }},
};

TEST_F(SetupModelTest, OkStoresEachTypedValue) {
    for (const auto& c : kStoredValues) {
        SCOPED_TRACE(c.name);
        // The previous row's OK closed the dialog, and a closed dialog writes nothing. Opening
        // again also reloads the fields, so an edit from an earlier row reaches this one only
        // through what was stored.
        model.Open();
        c.edit(model.fields);
        model.Ok({});
        c.check(settings);
        // The local address rows change both values, and the last row expects the fixture's number
        // again. Both are put back together so that text and number agree when the next row opens
        // the dialog.
        settings.longIp = 0x0A000002;
        settings.localIp = "10.0.0.2";
    }
}

TEST_F(SetupModelTest, ValuesFoundWhileOpenSurviveOk) {
    // The connection learns the local address and steps the rotation while
    // the dialog is open; OK must not put the stale copies back.
    model.fields.nick = "alicia";
    settings.localIp = "192.0.2.7";
    settings.longIp = 0xC0000207;
    settings.localHost = "found.example";
    settings.servers.rotation = {"UnderSERVER:irc.under:6668GROUP:un"};
    settings.servers.current = ParseServerEntry("UnderSERVER:irc.under:6668GROUP:un");
    model.Ok({});
    EXPECT_EQ(settings.nick, "alicia");
    EXPECT_EQ(settings.localIp, "192.0.2.7");
    EXPECT_EQ(settings.longIp, 0xC0000207u);
    EXPECT_EQ(settings.localHost, "found.example");
    // OK with an empty selection must leave the rotation as it is. Clearing it would make a
    // running connection lose its place among the servers.
    EXPECT_EQ(settings.servers.rotation.size(), 1u);
    EXPECT_EQ(settings.servers.current.description, "Under");
}

TEST_F(SetupModelTest, IdentRestartOnlyWhenTheServerChanges) {
    const struct {
        std::string_view name;
        std::function<void(SetupFields&)> edit;
        // Whether OK should ask for a restart. A changed port asks for one even though the server
        // is off in that row, while a new system name does not. "0113" is compared as the number
        // 113, so typing the port again with a zero is no change.
        bool restart;
    } cases[] = {
        {"SwitchedOn", [](SetupFields& f) { f.identActive = true; }, true},
        {"PortChanged", [](SetupFields& f) { f.identPort = "2113"; }, true},
        {"PortRetypedSame", [](SetupFields& f) { f.identPort = "0113"; }, false},
        {"SystemOnly", [](SetupFields& f) { f.identSystem = "LINUX"; }, false},
        {"Nothing", [](SetupFields&) {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier rows store their edits through OK. Without this reset the second row would start
        // with the server already on, and the later rows with port 2113.
        settings.identActive = false;
        settings.identPort = 113;
        model.Open();
        c.edit(model.fields);
        EXPECT_EQ(model.Ok({}).restartIdent, c.restart);
    }
    // Active but without a user ID the server is off; giving one starts it.
    settings.identActive = true;
    // Cleared before Open, so the dialog starts from an empty user ID. The switch alone does not
    // make the server run, and filling in the ID below turns it from off to on.
    settings.identUserId.clear();
    model.Open();
    model.fields.identUserId = "alice";
    EXPECT_TRUE(model.Ok({}).restartIdent);
}

TEST_F(SetupModelTest, ConnectNamesTheFirstMissingField) {
    const struct {
        std::string_view name;
        std::function<void(SetupFields&)> edit;
        // Every row selects the valid entry 0, so a refusal can come only from the cleared text
        // field.
        Indexes selected;
        SetupField focus;
    } cases[] = {
        {"RealNameFirst",
         [](SetupFields& f) {
             // Two fields are missing at once. The expected focus is the real name, which shows
             // that it is checked before the nick.
             f.user.clear();
             f.nick.clear();
         },
         {0},
         SetupField::RealName},
        {"Email", [](SetupFields& f) { f.email.clear(); }, {0}, SetupField::Email},
        {"Nick", [](SetupFields& f) { f.nick.clear(); }, {0}, SetupField::Nick},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.Open();
        model.fields.moveToTop = true;
        c.edit(model.fields);
        const SetupConnectCheck check = model.Connect(c.selected);
        EXPECT_FALSE(check.ok);
        EXPECT_EQ(check.focus, c.focus);
        // Refused: the dialog stays open and nothing moved or was written.
        EXPECT_TRUE(model.IsOpen());
        EXPECT_EQ(model.servers.Descriptions(), (std::vector<std::string>{"EFnet", "Home", "Under"}));
        EXPECT_TRUE(settings.servers.rotation.empty());
        EXPECT_EQ(settings.user, "Alice A");
        EXPECT_FALSE(model.LastOutcome().connect);
        // A refused Connect leaves the dialog open with the field still empty. Cancel drops that
        // edit, and the next Open loads the full settings again.
        model.Cancel();
    }
}

TEST(SetupModel, ConnectWithoutAnyServerFocusesTheList) {
    Settings settings;
    // The three identity fields are filled so that their checks pass and Connect gets as far as
    // the server check.
    settings.user = "u";
    settings.email = "e@x";
    settings.nick = "n";
    SetupDialogModel model(settings);
    model.Open();
    // There is no selection and also no current server to fall back on, so the list is the only
    // thing left to ask for.
    const SetupConnectCheck check = model.Connect({});
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.focus, SetupField::Server);
    // Once a server is added and selected, Connect passes.
    ASSERT_TRUE(model.AddServer({"One", "irc.one", "6667", "", ""}).ok);
    // The refusal left the dialog open, so the same model can try again without another Open. The
    // new entry is the first in the list and has index 0.
    EXPECT_TRUE(model.Connect({0}).ok);
    EXPECT_EQ(settings.servers.current.host, "irc.one");
    EXPECT_EQ(settings.servers.entries.size(), 1u);
}

TEST_F(SetupModelTest, ConnectWithOneEntryMovesItToTheTop) {
    model.fields.moveToTop = true;
    const SetupConnectCheck check = model.Connect({2});
    ASSERT_TRUE(check.ok);
    EXPECT_FALSE(model.IsOpen());
    EXPECT_TRUE(model.LastOutcome().connect);
    EXPECT_TRUE(model.LastOutcome().save.identityAndServers);
    EXPECT_EQ(settings.options[Opt::ServerToTop], 1);
    // Under moves from index 2 to the top, and the other two slide down one place in their old
    // order.
    EXPECT_EQ(settings.servers.Descriptions(), (std::vector<std::string>{"Under", "EFnet", "Home"}));
    // The rotation holds entry texts, not indexes, so moving the entry within the list does not
    // make it point at another server.
    EXPECT_EQ(settings.servers.rotation, (std::vector<std::string>{"UnderSERVER:irc.under:6668GROUP:un"}));
    EXPECT_EQ(settings.servers.current, (ServerEntry{"Under", "irc.under", 6668, "", "un"}));
}

TEST_F(SetupModelTest, ConnectWithSeveralEntriesRotatesInListOrder) {
    model.fields.moveToTop = true;  // only a single entry moves
    // The indexes are given backwards on purpose. The rotation is built in list order, so EFnet at
    // 0 is tried before Under at 2.
    ASSERT_TRUE(model.Connect({2, 0}).ok);
    EXPECT_EQ(settings.servers.Descriptions(), (std::vector<std::string>{"EFnet", "Home", "Under"}));
    EXPECT_EQ(settings.servers.current.description, "EFnet");
    // The picked one went to the end, so a retry takes the next.
    EXPECT_EQ(settings.servers.rotation,
              (std::vector<std::string>{"UnderSERVER:irc.under:6668GROUP:un", "EFnetSERVER:irc.ef.net:6667GROUP:ef"}));
    // Takes the first text of the rotation, which is now Under, as a retry after a failed
    // connection to EFnet would.
    ASSERT_TRUE(settings.servers.PickNext());
    EXPECT_EQ(settings.servers.current.description, "Under");
}

TEST_F(SetupModelTest, ConnectWithoutSelectionUsesTheCurrentServer) {
    // An empty selection is accepted here because settings already has a current server. Its
    // password has to survive as well, since no list entry is read again.
    ASSERT_TRUE(model.Connect({}).ok);
    EXPECT_EQ(settings.servers.current.description, "Home");
    EXPECT_EQ(settings.servers.current.password, "pw");
}

TEST_F(SetupModelTest, ServerListActions) {
    // Add refuses a description that differs only in case, and changes nothing.
    const ServerFormCheck dup = model.AddServer({"efNET", "irc.other", "6667", "", ""});
    EXPECT_FALSE(dup.ok);
    EXPECT_EQ(dup.message, "An entry with this description already exists!");
    EXPECT_EQ(dup.focus, ServerField::Description);
    EXPECT_EQ(model.servers.entries.size(), 3u);

    // Edit replaces in place, keeps its own description, and a bad index does nothing.
    auto form = model.EditForm(1);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->password, "pw");
    // An empty port is accepted and stored as 6667, so the entry's old port 7000 does not survive
    // the edit.
    form->port = "";
    // The form still carries the description Home. The check for duplicates has to skip the entry
    // being edited, or no entry could be saved under its own name.
    EXPECT_TRUE(model.EditServer(1, *form).ok);
    EXPECT_EQ(model.servers.entries[1].text, "HomeSERVER:irc.home:6667:pw");
    EXPECT_FALSE(model.EditServer(9, *form).ok);
    EXPECT_EQ(model.servers.entries.size(), 3u);
    EXPECT_FALSE(model.EditForm(9));

    // Sort: grouped first by group (ef, un), then the ungrouped; the selection follows.
    ASSERT_TRUE(model.AddServer({"Alpha", "irc.alpha", "6667", "", ""}).ok);
    // Before sorting, Home is at 1 and Alpha at 3. Afterwards Home is at 3 and Alpha at 2, and the
    // new indexes come back in ascending order, not in the order they were passed.
    EXPECT_EQ(model.SortServers({1, 3}), (Indexes{2, 3}));
    EXPECT_EQ(model.servers.Descriptions(), (std::vector<std::string>{"EFnet", "Under", "Alpha", "Home"}));

    // Delete selects the nearest remaining entry.
    EXPECT_EQ(model.DeleteServer(3), 2u);
    EXPECT_EQ(model.DeleteServer(0), 0u);
    EXPECT_EQ(model.DeleteServer(0), 0u);
    EXPECT_EQ(model.DeleteServer(0), StringList::npos);

    // A static check with no list at hand: it looks at how many entries are selected, and exactly
    // one is needed. Index 4 passes even though the model's list is empty by now.
    EXPECT_TRUE(SetupDialogModel::CanEditOrDelete({4}));
    EXPECT_FALSE(SetupDialogModel::CanEditOrDelete({}));
    EXPECT_FALSE(SetupDialogModel::CanEditOrDelete({0, 1}));
}

TEST(SetupModel, PageIsRememberedInMemory) {
    Settings settings;
    SetupDialogModel model(settings);
    model.Open();
    EXPECT_EQ(model.Page(), 0);
    model.SetPage(3);
    // Pages run from 0 to 4. A page outside that range leaves the last valid one in place, so page
    // 3 is still there after Cancel and Open.
    model.SetPage(5);  // out of range: ignored
    model.SetPage(-1);
    model.Cancel();
    model.Open();
    EXPECT_EQ(model.Page(), 3);
    // The help number belongs to the page and does not follow its index: pages 0, 3 and 4 give 24,
    // 25 and 74.
    EXPECT_EQ(model.HelpContext(), 25);
    model.Cancel();
    // Called while the dialog is closed, so it overrides the remembered page 3 at the next Open.
    model.RequestFirstPage();
    model.Open();
    EXPECT_EQ(model.Page(), 0);
    EXPECT_EQ(model.HelpContext(), 24);
    model.RequestPage(kSetupPageFirewall);
    model.Open();
    EXPECT_EQ(model.Page(), 4);
    EXPECT_EQ(model.HelpContext(), 74);
    // Unlike SetPage, a request outside the range goes to page 0 instead of being ignored. It
    // shows at once, without another Open.
    model.RequestPage(12);
    EXPECT_EQ(model.Page(), 0);
}

TEST(SetupModel, SavedGroupsReadBackAndKeepPasswordsOutOfTheFile) {
    testing::TempDir dir;
    const std::string ini = dir / "zolv.ini";
    ConfigFile config(dir.path, ini);
    Settings settings;
    SetupDialogModel model(settings);
    model.Open();
    model.fields.user = "Carol";
    model.fields.email = "carol@x";
    model.fields.nick = "carol";
    model.fields.localIp = "10.1.2.3";
    model.fields.identActive = true;
    model.fields.identUserId = "carol";
    model.fields.identPort = "1113";
    model.fields.socksEnabled = true;
    model.fields.socksHost = "proxy";
    // This password and the server's both contain "secret", so one search of the saved file
    // catches a leak of either.
    model.fields.socksPassword = "socks-secret";
    model.fields.retry = true;
    model.fields.retries = 4;
    ASSERT_TRUE(model.AddServer({"Net", "irc.net", "6667", "g", "server-secret"}).ok);
    // Copies the fields into settings and makes the new entry the current server. The save below
    // works from settings, so it has to come after this.
    ASSERT_TRUE(model.Connect({0}).ok);

    EXPECT_TRUE(SaveSetupGroups(config, settings, model.LastOutcome().save).empty());

    const std::string text = testing::ReadFile(ini);
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
    const SecretMap vault = CollectSecrets(settings);  // what the vault will hold
    EXPECT_EQ(vault.at(std::string(kSocksSecretKey)), "socks-secret");
    // The key is worked out from the server entry itself, so the same entry has to be used to look
    // the password up again.
    EXPECT_EQ(vault.at(ServerSecretKey(settings.servers.current)), "server-secret");

    // A second ConfigFile on the same path and a new Settings object, so the values checked below
    // come from the file and not from memory.
    ConfigFile again(dir.path, ini);
    Settings loaded;
    LoadSettings(again, loaded);
    EXPECT_EQ(loaded.user, "Carol");
    EXPECT_EQ(loaded.nick, "carol");
    EXPECT_EQ(loaded.longIp, 0x0A010203u);
    EXPECT_TRUE(loaded.IdentServerOn());
    EXPECT_EQ(loaded.identPort, 1113);
    EXPECT_TRUE(loaded.socks.enabled);
    EXPECT_EQ(loaded.socks.hostName, "proxy");
    EXPECT_EQ(loaded.options[Opt::RetryConnect], 1);
    EXPECT_EQ(loaded.options[Opt::Retries], 4);
    // The entry comes back without its password, as loading the file alone does not bring the
    // vault's secrets back.
    EXPECT_EQ(loaded.servers.entries.Texts(), (std::vector<std::string>{"NetSERVER:irc.net:6667GROUP:g"}));
    EXPECT_EQ(loaded.servers.current.host, "irc.net");
}

}  // namespace
}  // namespace zolv

namespace zolv {
namespace {

TEST(SetupModelSecurity, ServerFormKeepsTheHostsSecurityAndTheFileReadsItBack) {
    testing::TempDir dir;
    const std::string ini = dir / "zolv.ini";
    ConfigFile config(dir.path, ini);
    Settings settings;
    settings.user = "Dana";
    settings.email = "dana@x";
    settings.nick = "dana";
    SetupDialogModel model(settings);
    model.Open();

    // The sixth value switches TLS on. It shows up in the entry text as a plus sign before the
    // port.
    ServerForm form{"Libera", "irc.libera.chat", "6697", "", "", true};
    // The blanks around the path are there to be trimmed, as the checks below expect the bare
    // path.
    form.security.clientCertFile = " /home/dana/libera.pem ";
    form.security.acceptUnverified = true;
    // 64 hex digits in mixed case and without colons. The stored form is upper case with a colon
    // between bytes, so aa becomes AA.
    form.security.pinnedSha256 = std::string(32, 'a') + std::string(32, 'B');
    form.security.sasl = SaslMechanism::External;
    ASSERT_TRUE(model.AddServer(form).ok);
    // The certificate, fingerprint and SASL choices are not part of the entry text. They are kept
    // apart from it, by host.
    EXPECT_EQ(model.servers.entries[0].text, "LiberaSERVER:irc.libera.chat:+6697");
    const std::string pin =
        "AA:AA:AA:AA:AA:AA:AA:AA:AA:AA:AA:AA:AA:AA:AA:AA:BB:BB:BB:BB:BB:BB:BB:BB:BB:BB:BB:BB:BB:BB:BB:BB";
    EXPECT_EQ(model.SecuritySummary(0),
              "TLS, pinned fingerprint " + pin + ", client certificate /home/dana/libera.pem, SASL EXTERNAL");

    // Editing shows them again; a plain entry elsewhere says so.
    auto edit = model.EditForm(0);
    ASSERT_TRUE(edit);
    EXPECT_TRUE(edit->tls);
    EXPECT_EQ(edit->security.pinnedSha256, pin);
    EXPECT_EQ(edit->security.clientCertFile, "/home/dana/libera.pem");
    // The values left out take their defaults, so this entry has no TLS and no security details.
    ASSERT_TRUE(model.AddServer({"Old", "irc.old", "6667"}).ok);
    EXPECT_EQ(model.SecuritySummary(1), "Plain connection");

    ASSERT_TRUE(model.Connect({0}).ok);
    EXPECT_TRUE(SaveSetupGroups(config, settings, model.LastOutcome().save).empty());
    ConfigFile again(dir.path, ini);
    Settings loaded;
    LoadSettings(again, loaded);
    // The look-up ignores the case of the host name, so details saved under the lower-case name
    // are found here.
    const ServerSecurity read = SecurityFor(loaded.security, "IRC.LIBERA.CHAT");
    EXPECT_EQ(read.pinnedSha256, pin);
    EXPECT_TRUE(read.acceptUnverified);
    EXPECT_EQ(read.sasl, SaslMechanism::External);
    EXPECT_EQ(read.clientCertFile, "/home/dana/libera.pem");
    EXPECT_TRUE(loaded.servers.current.tls);
    // A host without stored details gives back an empty set, so the caller needs no separate test
    // for a missing host.
    EXPECT_TRUE(SecurityFor(loaded.security, "irc.old").Empty());
}

TEST(SetupModelSecurity, FingerprintChecks) {
    Settings settings;
    SetupDialogModel model(settings);
    model.Open();
    const struct {
        const char* name;
        // The second row sets this together with a bad fingerprint and still expects the format
        // message, so a pin that is present is checked for its form. The other message is for a
        // pin that is missing.
        bool unverified;
        const char* pin;
        const char* message;  // empty: accepted
    } cases[] = {
        {"not hex", false, "zz", "The fingerprint must be the certificate's SHA-256 fingerprint: 32 bytes in hex."},
        {"too short", true, "AB:CD", "The fingerprint must be the certificate's SHA-256 fingerprint: 32 bytes in hex."},
        {"unverified without a pin", true, "",
         "An unverified certificate is accepted only with its SHA-256 fingerprint pinned."},
        {"pin alone", false, "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The plus sign in the port text asks for TLS, as it does in an entry. The form is only
        // checked and not added, so the model's list stays empty and no row can clash with
        // another.
        ServerForm form{c.name, "irc.pin", "+6697"};
        form.security.acceptUnverified = c.unverified;
        form.security.pinnedSha256 = c.pin;
        const ServerFormCheck check = CheckServerForm(form, model.servers);
        EXPECT_EQ(check.ok, std::string(c.message).empty());
        // An accepted form has to come back with an empty message, which is why the empty text in
        // the table can stand for success.
        EXPECT_EQ(check.message, c.message);
        if (!check.ok) {
            EXPECT_EQ(check.focus, ServerField::Fingerprint);
        }
    }
}

}  // namespace
}  // namespace zolv
