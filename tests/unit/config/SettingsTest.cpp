// SettingsTest.cpp: the start-up load, the migrations of old keys, the writers and the secrets.
#include "config/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "TempDir.h"
#include "config/ConfigFile.h"
#include "config/SecretVault.h"

namespace zolv {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Each test puts a zolv.ini into a directory of its own, turns it into a Settings through
// LoadSettings, and compares fields, or sends a changed Settings through the writers and looks at
// the file again. Loads use a ConfigFile made on the spot, while the writers mostly go through the
// fixture's config member, so a value seen after a save has been through the disk. The errors
// member holds the outcome of the latest load made through the fixture and is overwritten by the
// next one. A test that never writes the file before loading exercises the first start.
class SettingsTest : public ::testing::Test {
protected:
    // Replaces the whole file before loading, so several calls in one test don't add up. Other
    // files that an earlier load created in the directory do stay.
    Settings Load(std::string_view text, LoadHooks hooks = {}) {
        WriteFile(ini, text);
        return LoadFresh(hooks);
    }
    Settings LoadFresh(LoadHooks hooks = {}) {
        // A new ConfigFile for every load makes the values come from the file on disk and not from
        // anything the config member may still hold.
        ConfigFile fresh(dir.path, ini);
        Settings s;
        errors = LoadSettings(fresh, s, hooks);
        return s;
    }
    // The order of these members matters: ini and config are initialised from dir, so dir must be
    // declared first. It is also destroyed last, which keeps the directory in place while config
    // still exists.
    TempDir dir;
    std::string ini = dir / "zolv.ini";
    ConfigFile config{dir.path, ini};
    std::vector<Error> errors;
};

// No file is written here, so this pins down both the defaults and the rule that a missing file is
// not an error. The load also has a side effect: it creates finger.txt and popups.ini beside the
// settings.
TEST_F(SettingsTest, MissingFileGivesDefaults) {
    const Settings s = LoadFresh();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(s.commandChar, '/');
    EXPECT_EQ(s.lineSeparator, "-");
    EXPECT_TRUE(s.showFormatCodes);  // older files have no such key
    EXPECT_EQ(s.identSystem, "UNIX");
    EXPECT_EQ(s.identPort, 113);
    EXPECT_FALSE(s.IdentServerOn());
    EXPECT_EQ(s.socks.port, 1080);
    EXPECT_EQ(s.clicks.status, "/lusers");
    EXPECT_EQ(s.clicks.nicklist, "/query $1");
    EXPECT_EQ(s.dragDrop.Texts(), (std::vector<std::string>{"*.wav:/sound $1 $2", "*.*:/dcc send $1 $2"}));
    EXPECT_EQ(s.dragDropShift.Texts(), (std::vector<std::string>{"*.*:/dcc send $1 $2"}));
    // The log directory falls back to the settings directory itself, with the trailing slash that
    // TempDir puts on its path.
    EXPECT_EQ(s.dirs.logDir, dir.path);
    EXPECT_EQ(s.dirs.getDir, dir / "downloads/");  // never the settings directory
    EXPECT_EQ(s.files.aliases, dir / "aliases.ini");
    EXPECT_EQ(s.files.users, dir / "remote.ini");
    EXPECT_EQ(s.files.finger, dir / "finger.txt");
    EXPECT_TRUE(std::filesystem::exists(dir / "finger.txt"));
    EXPECT_TRUE(std::filesystem::exists(dir / "popups.ini"));
    EXPECT_TRUE(s.dde.serverStatus);
    EXPECT_EQ(s.dde.serviceName, "Zolv");
    EXPECT_EQ(s.options[Opt::BufferLines], 500);
}

TEST_F(SettingsTest, FirstStartOffersWellKnownNetworks) {
    const std::vector<std::string> networks = {"Libera.ChatSERVER:irc.libera.chat:+6697",
                                               "OFTCSERVER:irc.oftc.net:+6697", "hackintSERVER:irc.hackint.org:+6697",
                                               "RizonSERVER:irc.rizon.net:+6697", "DALnetSERVER:irc.dal.net:+6697"};
    // The networks come only with a missing file. The loop at the end shows that an existing file
    // with just a nick in it gets none of them.
    Settings s = LoadFresh();
    ASSERT_EQ(s.servers.entries.Texts(), networks);
    for (const StringItem& item : s.servers.entries) {
        SCOPED_TRACE(item.text);
        const ServerEntry entry = ParseServerEntry(item.text);
        // The plus sign in front of the port is what marks TLS: "+6697" must give tls set and the
        // plain number 6697.
        EXPECT_TRUE(entry.tls);
        EXPECT_EQ(entry.port, 6697);
    }
    EXPECT_TRUE(s.servers.current.Empty());  // nothing is chosen for the user

    // They are the user's entries from then on: a list the user emptied
    // stays empty, and one the user added to keeps its order.
    s.servers.entries.Append("HomeSERVER:irc.home:6667");
    ASSERT_TRUE(SaveAll(config, s).empty());
    EXPECT_EQ(LoadFresh().servers.entries.Texts().back(), "HomeSERVER:irc.home:6667");
    EXPECT_EQ(LoadFresh().servers.entries.size(), networks.size() + 1);
    // By now the file exists because of the save above, so an empty list has to be read as the
    // user's choice and must not bring the networks back.
    s.servers.entries = StringList{};
    ASSERT_TRUE(SaveAll(config, s).empty());
    EXPECT_TRUE(LoadFresh().servers.entries.empty());
    for (std::string_view text : {"", "[Zolv]\nnick=bob\n", "[Servers]\nsv0=MineSERVER:irc.mine:6667\n"}) {
        SCOPED_TRACE(text);
        const Settings existing = Load(text);
        // The expected count follows from the text: one entry where the file names sv0, otherwise
        // none.
        EXPECT_EQ(existing.servers.entries.size(), text.find("sv0") != std::string_view::npos ? 1u : 0u);
    }
}

TEST_F(SettingsTest, ReadsEachGroup) {
    const Settings s = Load(
        "[Zolv]\nuser=Bob B\nemail=bob@x\nnick=bob\nanick=bob_\nhost=EFnetSERVER:irc.ef.net:6668:pwGROUP:ef\n"
        "[Local]\nlocal=me.local\nlocalip=10.0.0.2\nlongip=167772162\n"
        "[Ident]\nactive=yes\nuserid=bobby\nsystem=LINUX\nport=-5\n"
        "[Text]\nhighlight= Bob, , ZOLV ,x \nlinesep=none\ncommandchar=!!\nquit=bye\nfinger=hands off\n"
        "[FileServer]\nWarning=off\n"
        "[Socks]\nEnabled=Yes please\nHostName=proxy\nPort=-1\nUserID=u\nPassword=clear\n"
        "[DDE]\nServiceName=Other\nServerStatus=off\n");
    EXPECT_EQ(s.user, "Bob B");
    EXPECT_EQ(s.anick, "bob_");
    // The host value is split into its parts: EFnet before "SERVER:", then the host, 6668, the
    // password pw, and ef after "GROUP:".
    EXPECT_EQ(s.servers.current, (ServerEntry{"EFnet", "irc.ef.net", 6668, "pw", "ef"}));
    // The same address as localip in number form: 10 * 16777216 + 2 = 167772162, which is
    // 10.0.0.2.
    EXPECT_EQ(s.longIp, 167772162u);
    EXPECT_TRUE(s.identActive);
    EXPECT_TRUE(s.IdentServerOn());
    EXPECT_EQ(s.identSystem, "LINUX");
    // A negative ident port becomes 0 and not the default 113. The SOCKS port below is treated
    // differently: there -1 gives the default 1080.
    EXPECT_EQ(s.identPort, 0);
    // Only the blanks at both ends are removed from the stored text; the inner ones and the empty
    // item remain. The word list made from it is stricter: each word is trimmed and lower-cased,
    // and the blank item between the commas is dropped.
    EXPECT_EQ(s.highlight, "Bob, , ZOLV ,x");
    EXPECT_EQ(s.highlightWords, (std::vector<std::string>{"bob", "zolv", "x"}));
    // The word "none" stands for an empty separator, whereas a missing key gives "-".
    EXPECT_EQ(s.lineSeparator, "");
    // Of "!!" just the first character is kept, since the setting is a single character.
    EXPECT_EQ(s.commandChar, '!');
    EXPECT_EQ(s.quitMessage, "bye");
    EXPECT_EQ(s.fingerReply, "hands off");
    EXPECT_FALSE(s.fileServerWarning);
    // "Yes please" switches it on, so the value need not be exactly "yes".
    EXPECT_TRUE(s.socks.enabled);
    EXPECT_EQ(s.socks.port, 1080);
    EXPECT_EQ(s.socks.password, "clear");
    EXPECT_FALSE(s.dde.serverStatus);
    EXPECT_EQ(s.dde.serviceName, "Other");
}

TEST_F(SettingsTest, SmallDetails) {
    // Being active is not enough for the ident server; without a user id it stays off.
    EXPECT_FALSE(Load("[Ident]\nactive=yes\nuserid=\n").IdentServerOn());
    EXPECT_EQ(Load("[Text]\nlinesep=space\n").lineSeparator, " ");
    EXPECT_FALSE(Load("[Text]\nformatcodes=Off\n").showFormatCodes);
    EXPECT_TRUE(Load("[Text]\nformatcodes=on\n").showFormatCodes);
    // 99999999999 is above 4294967295, the largest 32-bit value. It must give 0, not the remainder
    // 1215752191 that a plain cut to 32 bits would leave.
    EXPECT_EQ(Load("[Local]\nlongip=99999999999\n").longIp, 0u);
    {
        // The command line's nick wins; the alternate it did not give is still read.
        WriteFile(ini, "[Zolv]\nnick=file\nanick=stored_\n");
        // LoadSettings is called directly because the nick has to be in the Settings before the
        // load, and the fixture's helpers start from an empty one.
        ConfigFile fresh(dir.path, ini);
        Settings s;
        s.nick = "cli";
        LoadSettings(fresh, s, {.nickFromCommandLine = true});
        EXPECT_EQ(s.nick, "cli");
        EXPECT_EQ(s.anick, "stored_");
    }
    // A 300-character user name is cut to 100 characters; it is neither refused nor replaced by a
    // default.
    EXPECT_EQ(Load("[Zolv]\nuser=" + std::string(300, 'u') + "\n").user.size(), 100u);
    std::string many = "[Text]\nhighlight=";
    for (int i = 0; i < 300; ++i) many += "w,";  // 600 bytes: inside one value buffer
    // Of the 300 words that go in, 247 are kept, and the surplus is dropped without failing the
    // load.
    EXPECT_EQ(Load(many).highlightWords.size(), 247u);
}

TEST_F(SettingsTest, MigratesOldKeys) {
    const Settings s = Load(
        "[Text]\nhosts=irc.a.net:6667 nocolon irc.b.net:7000\ndclick=/a::/b $1::/c::/d $1\n"
        "fingered=a@x b@y\nnicks=n1 n2\nop=*!*@op\nignore=*!*@bad\nnotify=friend\nperform=/join #zolv\n"
        "wwwbrowser=/usr/bin/firefox\nfingerfile=" +
        dir / "fing.txt" +
        "\nquit=bye\n"
        "[Servers]\nsv0=KeptSERVER:irc.k.net:6667\n");
    // The entry already in [Servers] keeps its place and the migrated ones follow it. "nocolon"
    // has no port part and is skipped; each of the others takes its host as its name, so
    // irc.a.net:6667 becomes "irc.a.netSERVER:irc.a.net:6667".
    EXPECT_EQ(s.servers.entries.Texts(),
              (std::vector<std::string>{"KeptSERVER:irc.k.net:6667", "irc.a.netSERVER:irc.a.net:6667",
                                        "irc.b.netSERVER:irc.b.net:7000"}));
    // The old dclick value is cut at each "::" into status, query, channel and nick list, in that
    // order. The third part, /c, is checked in the rewritten file below.
    EXPECT_EQ(s.clicks.status, "/a");
    EXPECT_EQ(s.clicks.query, "/b $1");
    EXPECT_EQ(s.clicks.nicklist, "/d $1");
    // The old lists are single values with words separated by blanks; each word becomes an item of
    // its own.
    EXPECT_EQ(s.finger.Texts(), (std::vector<std::string>{"a@x", "b@y"}));
    EXPECT_EQ(s.dccNicks.Texts(), (std::vector<std::string>{"n1", "n2"}));
    EXPECT_EQ(s.autoOp.Texts(), (std::vector<std::string>{"*!*@op"}));
    EXPECT_EQ(s.ignore.Texts(), (std::vector<std::string>{"*!*@bad"}));
    EXPECT_EQ(s.notify.Texts(), (std::vector<std::string>{"friend"}));
    EXPECT_EQ(s.perform.Texts(), (std::vector<std::string>{"/join #zolv"}));
    EXPECT_EQ(s.files.browser, "/usr/bin/firefox");
    EXPECT_EQ(s.files.finger, dir / "finger.txt");  // the named one does not exist
    EXPECT_EQ(s.quitMessage, "bye");

    // Written in the new form, the old keys gone, in one rewrite.
    ConfigFile after(dir.path, ini);
    for (auto key :
         {"hosts", "dclick", "fingered", "nicks", "op", "ignore", "notify", "perform", "wwwbrowser", "fingerfile"})
        EXPECT_EQ(after.Read("Text", key, "gone"), "gone") << key;
    // Numbering carries on after the kept sv0: the two migrated servers become sv1 and sv2.
    EXPECT_EQ(after.Read("Servers", "sv2"), "irc.b.netSERVER:irc.b.net:7000");
    EXPECT_EQ(after.Read("Finger", "f1"), "b@y");
    EXPECT_EQ(after.Read("Perform", "p0"), "/join #zolv");
    EXPECT_EQ(after.Read("Clicks", "channel"), "/c");
    EXPECT_EQ(after.Read("Files", "browser"), "/usr/bin/firefox");
    // A second load finds nothing to migrate and the same values.
    EXPECT_EQ(LoadFresh().servers.entries, s.servers.entries);
}

TEST_F(SettingsTest, FingeredKeepsAtMostTwentyOne) {
    std::string words;
    for (int i = 0; i < 30; ++i) words += "u" + std::to_string(i) + "@h ";
    // 21 of the 30 words survive. The text is only 170 bytes long, far less than the 600-byte
    // highlight value above, so it is the number of items that is limited here.
    EXPECT_EQ(Load("[Text]\nfingered=" + words + "\n").finger.size(), 21u);
}

TEST_F(SettingsTest, ScriptFileIsSettingsFileWhenItHoldsTheSection) {
    const Settings s = Load("[Files]\naliases=\n[Aliases]\nalias0=/j /join $1\nalias1=\nalias2=/p /part\n");
    // The empty aliases key names no file, and the settings file has an [Aliases] section, so the
    // settings file itself is used. Without that section the default is aliases.ini, as the first
    // test shows.
    EXPECT_EQ(s.files.aliases, ini);
    // alias1 has no text and leaves no empty item behind.
    EXPECT_EQ(s.aliases.Texts(), (std::vector<std::string>{"/j /join $1", "/p /part"}));
}

TEST_F(SettingsTest, AliasesUnderAnyKeyAreRead) {
    const Settings s =
        Load("[Files]\naliases=\n[Aliases]\nweird=fb /msg x ok\nalias0=/j /join $1\n;c=commented\nn7=/q /quit\n");
    // The items keep the order of the lines, whatever their keys are called, and the line starting
    // with a semicolon is left out.
    EXPECT_EQ(s.aliases.Texts(), (std::vector<std::string>{"fb /msg x ok", "/j /join $1", "/q /quit"}));
}

TEST_F(SettingsTest, HooksRunInTheirSteps) {
    std::vector<std::string> seen;
    LoadHooks hooks;
    // Each hook records something already loaded at its step. This one also records fingerReply,
    // which must still be empty although the file sets it, as that proves [Text] has not been read
    // yet.
    hooks.browserAssociation = [&](Settings& s) { seen.push_back("browser:" + s.files.browser + ":" + s.fingerReply); };
    hooks.scripts = [&](Settings& s) { seen.push_back("scripts:" + std::to_string(s.www.size())); };
    Load("[Files]\nbrowser=b\n[Text]\nfinger=f\n[WWW]\nw0=URL:x\n", hooks);
    // The browser step comes before [Text] is read; scripts after every list.
    EXPECT_EQ(seen, (std::vector<std::string>{"browser:b:", "scripts:1"}));
}

TEST_F(SettingsTest, SaveAllRoundTripsEverything) {
    Settings s =
        Load("[Windows]\nmain=1,2,3,4,0\nstatus=5,6,7,8,0\n[Options]\noptions3=0,1,0,1,1,0,0,1,0,60,120,0,0,0,1,9\n");
    s.user = "Bob";
    s.nick = "bob";
    s.lineSeparator = " ";
    s.quitMessage = "bye";
    s.showFormatCodes = false;
    // Zero means no address is known; the key is then left out of the file altogether, which the
    // "none" fallback shows below.
    s.longIp = 0;
    s.localHost = "me";
    // The blank item in the middle must vanish on saving without leaving a gap in the numbering,
    // so "+other" is written as n1 and not n2.
    s.notify = StringList{"friend", "", "+other NOTE: hi"};
    s.servers.entries = StringList{"ASERVER:irc.a:6667GROUP:g"};
    s.servers.current = ParseServerEntry("ASERVER:irc.a:6667GROUP:g");
    s.options[Opt::BufferLines] = 1000;
    // This directory does not exist, so the settings directory is what ends up under logdir.
    s.dirs.logDir = dir / "missing-logs";
    // Taken before the save, so that a changed time proves the file was really rewritten.
    const auto before = std::filesystem::last_write_time(ini);
    auto failures = SaveAll(config, s);
    // The message is only evaluated when the check fails, so failures[0] is not touched while the
    // list is empty.
    EXPECT_TRUE(failures.empty()) << failures[0].text;
    ASSERT_NE(std::filesystem::last_write_time(ini), before);

    ConfigFile check(dir.path, ini);
    EXPECT_EQ(check.Read("Windows", "status"), "5,6,7,8,0");  // other placements survive
    EXPECT_EQ(check.Read("Windows", "main"), "1,2,3,4,0");
    EXPECT_EQ(check.Read("Text", "linesep"), "space");
    EXPECT_EQ(check.Read("Text", "formatcodes"), "off");
    EXPECT_EQ(check.Read("Local", "longip", "none"), "none");
    EXPECT_EQ(check.Read("Notify", "n1"), "+other NOTE: hi");
    // Sixteen values were loaded and 25 are written: the missing ones at the end are filled in,
    // and the sixteenth, 9, comes out as 0.
    EXPECT_EQ(check.Read("Options", "options3"), "0,1,0,1,1,0,0,1,0,60,120,0,0,0,1,0,0,0,0,120,20,10,0,0,0,");
    EXPECT_EQ(check.Read("Dirs", "logdir"), dir.path);
    const Settings back = LoadFresh();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(back.user, "Bob");
    EXPECT_EQ(back.lineSeparator, " ");
    EXPECT_FALSE(back.showFormatCodes);
    EXPECT_EQ(back.options[Opt::BufferLines], 1000);
    EXPECT_EQ(back.notify.Texts(), (std::vector<std::string>{"friend", "+other NOTE: hi"}));
    EXPECT_EQ(back.servers.entries, s.servers.entries);
    EXPECT_EQ(back.servers.current, s.servers.current);
    EXPECT_EQ(back.files.aliases, s.files.aliases);

    s.lineSeparator = "";
    // Saving this one group is enough to change the separator. An empty one is written as a word,
    // like the single blank written as "space" above.
    ASSERT_TRUE(SaveTextAndFiles(config, s));
    EXPECT_EQ(ConfigFile(dir.path, ini).Read("Text", "linesep"), "none");
}

// A clear password the file held stays there, unchanged, until the store is
// known to hold it (forgetting it then is the caller's); any other password
// never reaches the file.
TEST_F(SettingsTest, OnlyClearPasswordsTheFileHeldAreWrittenBack) {
    Settings s = Load(
        "[Zolv]\nhost=ASERVER:irc.a:6667:hostpw\n[Servers]\nsv0=ASERVER:irc.a:6667:hostpwGROUP:g\n"
        "sv1=BSERVER:irc.b:6667\n[Socks]\nEnabled=yes\nPassword=sockspw\n");
    EXPECT_EQ(s.servers.current.password, "hostpw");  // a clear value is still read
    // After a load clearPasswords equals the collected secrets, as every password known at that
    // point came from the file.
    EXPECT_EQ(s.clearPasswords, CollectSecrets(s));
    // Three secrets although two have the same text: the current server, sv0, whose group gives it
    // a different key, and SOCKS.
    EXPECT_EQ(s.clearPasswords.size(), 3u);
    // This password is not in clearPasswords, so the writer must leave it out and write sv1
    // without one.
    s.servers.entries[1].text = "BSERVER:irc.b:6667:newpw";  // typed in this run
    EXPECT_TRUE(SaveAll(config, s).empty());
    ASSERT_TRUE(SaveSocks(config, s));
    std::string text = ReadFile(ini);
    EXPECT_NE(text.find("host=ASERVER:irc.a:6667:hostpw\n"), std::string::npos) << text;
    EXPECT_NE(text.find("sv0=ASERVER:irc.a:6667:hostpwGROUP:g\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Password=sockspw\n"), std::string::npos) << text;
    EXPECT_NE(text.find("sv1=BSERVER:irc.b:6667\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("newpw"), std::string::npos) << text;

    // Changed, or held by the store now: out of the file.
    s.socks.password = "changed";
    // Erasing a key tells the writers that the store has taken over that password. Both server
    // keys have to go, since the current server and sv0 are remembered separately.
    s.clearPasswords.erase(ServerSecretKey(s.servers.current));
    s.clearPasswords.erase(ServerSecretKey(ParseServerEntry(s.servers.entries[0].text)));
    EXPECT_TRUE(SaveAll(config, s).empty());
    ASSERT_TRUE(SaveSocks(config, s));
    text = ReadFile(ini);
    EXPECT_EQ(text.find("hostpw"), std::string::npos) << text;
    // The whole key disappears, not just its value.
    EXPECT_EQ(text.find("Password="), std::string::npos) << text;
    EXPECT_EQ(text.find("changed"), std::string::npos) << text;
    EXPECT_NE(text.find("sv0=ASERVER:irc.a:6667GROUP:g\n"), std::string::npos) << text;
    EXPECT_EQ(s.servers.current.password, "hostpw");  // still known for this run, for the vault
    const SecretMap vault = CollectSecrets(s);
    EXPECT_EQ(vault.at(ServerSecretKey(s.servers.current)), "hostpw");
    EXPECT_EQ(vault.at(std::string(kSocksSecretKey)), "changed");
    EXPECT_EQ(vault.size(), 4u);  // the current server, sv0 (its group makes it another key), sv1, SOCKS
}

TEST_F(SettingsTest, SaveAllRunsHooksInShutDownOrder) {
    Settings s = LoadFresh();
    std::vector<std::string> order;
    auto mark = [&](std::string name) {
        // The hook gets the ConfigFile being written, so it can see which sections are already
        // there. The name is captured by value because the returned function outlives the call to
        // mark.
        return [&order, name](ConfigFile& c) -> Result<Ok> {
            // The writers before this one are already visible to it.
            order.push_back(name + (c.HasEntries("Dirs") ? "+dirs" : "") + (c.HasEntries("Notify") ? "+notify" : ""));
            return Ok{};
        };
    };
    // Without an item in this list [Notify] would have no entries, and the position of the hooks
    // relative to it could not be seen.
    s.notify = StringList{"friend"};
    SaveHooks hooks{mark("url"), mark("ignorelist"), mark("aliases"), mark("remote")};
    EXPECT_TRUE(SaveAll(config, s, hooks).empty());
    // The first hook sees [Dirs] but not yet [Notify], so the notify list is written between the
    // first and the second hook.
    EXPECT_EQ(order, (std::vector<std::string>{"url+dirs", "ignorelist+dirs+notify", "aliases+dirs+notify",
                                               "remote+dirs+notify"}));
}

TEST_F(SettingsTest, ReportsWhatCouldNotBeRead) {
    // A directory in place of the file provokes a real read error; a missing file would just count
    // as a first start.
    std::filesystem::create_directory(ini);
    const Settings s = LoadFresh();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].text, "*** Unable to read settings file " + ini + ": Is a directory");
    // The defaults must be usable even when the load reports an error.
    EXPECT_EQ(s.options[Opt::BufferLines], 500);
}

TEST_F(SettingsTest, SaveListByName) {
    Settings s;
    for (int i = 0; i < 25; ++i) s.dccNicks.Append("n" + std::to_string(i));
    // The list is picked by name in lower case and goes into the section [DCCNicks]. Of the 25
    // items 21 are written.
    ASSERT_TRUE(SaveListByName(config, s, "dccnicks"));
    EXPECT_EQ(config.KeyNames("DCCNicks").size(), 21u);
    EXPECT_FALSE(SaveListByName(config, s, "NoSuchList"));
    s.dragDrop = StringList{"*.txt:/x"};
    s.dragDropShift = StringList{"*.a:/y", "*.b:/z"};
    ASSERT_TRUE(SaveDragDrop(config, s));
    // Both drag-and-drop lists share one section. The letter, n or s, tells them apart and the
    // number runs on across them, so the second list starts at s1. Loading relies on the letter to
    // sort them back.
    EXPECT_EQ(config.KeyNames("Dragdrop"), (std::vector<std::string>{"n0", "s1", "s2"}));
    EXPECT_EQ(LoadFresh().dragDropShift.Texts(), (std::vector<std::string>{"*.a:/y", "*.b:/z"}));
}

}  // namespace
}  // namespace zolv
