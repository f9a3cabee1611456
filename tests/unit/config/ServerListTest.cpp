// ServerListTest.cpp: server entries, rotation, sorting and the Add/Edit Server checks.
#include "config/ServerList.h"

#include <gtest/gtest.h>

namespace zolv {
namespace {

// Checks how server entries are read from and written to one line of text, and how a ServerList
// selects, rotates, sorts, deletes and edits them. The text joins description, host, port and an
// optional password and group, with a plus before the port for TLS. The list keeps entries in this
// text form, while the current server is held parsed, so the tests compare texts for the list and
// hosts for the selection. The form tests cover the checks that typed input passes before it
// becomes an entry.
const struct {
    std::string_view name, text;
    ServerEntry want;
    // False where the parser fills in or corrects something, so the text cannot come back as it
    // was: ASERVER:a:0 gets port 6667, and irc.x gets a description.
    bool roundTrips;
} kEntries[] = {
    {"Full", "EFnetSERVER:irc.ef.net:6668:secretGROUP:ef", {"EFnet", "irc.ef.net", 6668, "secret", "ef"}, true},
    {"NoPasswordNoGroup", "Home netSERVER:irc.home:6667", {"Home net", "irc.home", 6667, "", ""}, true},
    {"GroupOnly", "ASERVER:a:7000GROUP:g", {"A", "a", 7000, "", "g"}, true},
    {"PasswordWithColons", "ASERVER:a:6667:p:w", {"A", "a", 6667, "p:w", ""}, true},
    {"MissingDescription", "SERVER:irc.x:6667", {"irc.x", "irc.x", 6667, "", ""}, false},
    {"BareHost", "irc.x", {"irc.x", "irc.x", 6667, "", ""}, false},
    {"HostPort", "irc.x:7001", {"irc.x", "irc.x", 7001, "", ""}, false},
    {"HostPortPassword", "irc.x:7001:pw", {"irc.x", "irc.x", 7001, "pw", ""}, false},
    {"ZeroPort", "ASERVER:a:0", {"A", "a", 6667, "", ""}, false},
    {"NegativePort", "ASERVER:a:-4", {"A", "a", 6667, "", ""}, false},
    {"JunkPort", "ASERVER:a:xyz", {"A", "a", 6667, "", ""}, false},
    {"MissingPort", "ASERVER:a", {"A", "a", 6667, "", ""}, false},
    {"Empty", "", {"", "", 6667, "", ""}, false},
    {"Tls", "LiberaSERVER:irc.libera.chat:+6697GROUP:lb", {"Libera", "irc.libera.chat", 6697, "", "lb", true}, true},
    {"TlsWithPassword", "ASERVER:a:+6697:pw", {"A", "a", 6697, "pw", "", true}, true},
    {"TlsTyped", "irc.x:+6697", {"irc.x", "irc.x", 6697, "", "", true}, false},
    {"TlsWithoutPort", "ASERVER:a:+", {"A", "a", 6667, "", "", true}, false},
    {"V6InBrackets", "LoopSERVER:[::1]:6667", {"Loop", "::1", 6667, "", ""}, true},
    {"V6TlsPassword", "LoopSERVER:[2001:db8::7]:+6697:pw", {"Loop", "2001:db8::7", 6697, "pw", "", true}, true},
    {"V6Typed", "[::1]:7000", {"::1", "::1", 7000, "", ""}, false},
    {"V6Bare", "2001:db8::1", {"2001:db8::1", "2001:db8::1", 6667, "", ""}, false},
    {"V6BareFull", "2001:db8:0:0:0:0:0:1", {"2001:db8:0:0:0:0:0:1", "2001:db8:0:0:0:0:0:1", 6667, "", ""}, false},
    // Hex-looking names with a port and a password stay what they were.
    {"HexNamePortPassword", "cafe:6667:beef", {"cafe", "cafe", 6667, "beef", ""}, false},
};

TEST(ServerEntry, ParsesEachCase) {
    for (const auto& c : kEntries) {
        SCOPED_TRACE(c.name);
        // Colons alone do not decide the split: 2001:db8::1 is taken whole as a host with port
        // 6667, while cafe:6667:beef is still host, port and password.
        EXPECT_EQ(ParseServerEntry(c.text), c.want);
        if (c.roundTrips) {
            EXPECT_EQ(FormatServerEntry(ParseServerEntry(c.text)), c.text);
        }
    }
    EXPECT_EQ(FormatServerEntryWithoutPassword(ParseServerEntry("ASERVER:a:6667:pwGROUP:g")), "ASERVER:a:6667GROUP:g");
}

TEST(ServerList, GroupRotationCycles) {
    ServerList list;
    // X has no group and is passed over; Ef, ef and EF count as the same group.
    list.entries = StringList{"ASERVER:a:1GROUP:Ef", "XSERVER:x:1", "BSERVER:b:1GROUP:ef", "CSERVER:c:1GROUP:EF"};
    ASSERT_TRUE(list.SelectGroup("ef"));
    std::vector<std::string> hosts;
    // Four picks from three servers show the wrap back to the first.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(list.PickNext());
        hosts.push_back(list.current.host);
    }
    EXPECT_EQ(hosts, (std::vector<std::string>{"a", "b", "c", "a"}));
    EXPECT_FALSE(list.SelectGroup("nosuch"));
    // A group without servers leaves the old rotation in place, so PickNext still has something to
    // pick.
    EXPECT_EQ(list.rotation.size(), 3u);  // unchanged
    EXPECT_FALSE(ServerList{}.PickNext());
}

TEST(ServerList, SelectByNumberAndEntries) {
    ServerList list;
    list.entries = StringList{"ASERVER:a:1", "BSERVER:b:2", "CSERVER:c:3"};
    // Numbers start at 1, so 0 and 4 are refused for three entries.
    EXPECT_TRUE(list.SelectByNumber(2));
    EXPECT_EQ(list.current.host, "b");
    EXPECT_FALSE(list.SelectByNumber(0));
    EXPECT_FALSE(list.SelectByNumber(4));
    // Indexes start at 0 here. The repeated 2 counts once, 9 is past the end and ignored, and the
    // result follows list order, giving A then C.
    list.SelectEntries({2, 0, 2, 9});
    EXPECT_EQ(list.rotation, (std::vector<std::string>{"ASERVER:a:1", "CSERVER:c:3"}));
    list.MoveToTop(2);
    EXPECT_EQ(list.entries[0].text, "CSERVER:c:3");
    EXPECT_EQ(list.Descriptions(), (std::vector<std::string>{"C", "A", "B"}));
}

TEST(ServerList, SortsGroupsFirstAndKeepsSelection) {
    ServerList list;
    list.entries = StringList{"zSERVER:z:1",         "b2SERVER:x:1GROUP:B", "aSERVER:a:1",
                              "a1SERVER:x:1GROUP:a", "B1SERVER:x:1GROUP:b", "A0SERVER:x:1GROUP:A"};
    // Groups come first, by name and then description, ignoring case; ungrouped entries follow.
    // Sort takes the selected index and returns where that entry went, here from 2 to 4.
    const std::size_t moved = list.Sort(2);  // "aSERVER..." selected
    EXPECT_EQ(list.entries.Texts(),
              (std::vector<std::string>{"A0SERVER:x:1GROUP:A", "a1SERVER:x:1GROUP:a", "B1SERVER:x:1GROUP:b",
                                        "b2SERVER:x:1GROUP:B", "aSERVER:a:1", "zSERVER:z:1"}));
    EXPECT_EQ(moved, 4u);
}

TEST(ServerList, DeleteSelectsNearest) {
    ServerList list;
    list.entries = StringList{"ASERVER:a:1", "BSERVER:b:1", "CSERVER:c:1"};
    EXPECT_EQ(list.Delete(1), 1u);  // C moved into place
    EXPECT_EQ(list.Delete(1), 0u);  // the last one: the one before it
    EXPECT_EQ(list.Delete(0), StringList::npos);
}

TEST(ServerForm, ChecksEachCase) {
    ServerList list;
    list.entries = StringList{"EFnetSERVER:irc.ef.net:6667"};
    // Accepted input is tidied first: host and group keep their first word, a group stops at 20
    // characters, and a port without a usable number becomes 6667. The port 00000000017 is cut to
    // ten characters, 0000000001, and so gives 1. A host that already carries a port is refused.
    const struct {
        std::string_view name;
        ServerForm form;
        // Index of the entry being edited, or empty when adding. That entry is left out of the
        // duplicate check, so efnet may replace EFnet at index 0.
        std::optional<std::size_t> editing;
        std::string entry;
        std::optional<ServerField> focus;
        // Can be empty for a refused form too, as for a missing host, so focus and not this tells
        // success from failure.
        std::string message;
    } cases[] = {
        {"Plain", {"Home", "irc.home", "6668"}, {}, "HomeSERVER:irc.home:6668", {}, ""},
        {"AllFields",
         {"Home", " irc.home more", "7000", "grp extra", "pw"},
         {},
         "HomeSERVER:irc.home:7000:pwGROUP:grp",
         {},
         ""},
        {"PortWithoutDigits", {"Home", "irc.home", "abc"}, {}, "HomeSERVER:irc.home:6667", {}, ""},
        {"PortZero", {"Home", "irc.home", "0"}, {}, "HomeSERVER:irc.home:6667", {}, ""},
        {"PortFirstTenOnly", {"Home", "irc.home", "00000000017"}, {}, "HomeSERVER:irc.home:1", {}, ""},
        {"GroupCut",
         {"Home", "h", "1", std::string(30, 'g')},
         {},
         "HomeSERVER:h:1GROUP:" + std::string(20, 'g'),
         {},
         ""},
        {"NoDescription", {"", "irc.home"}, {}, "", ServerField::Description, ""},
        {"NoHost", {"Home", "  "}, {}, "", ServerField::Host, ""},
        {"DuplicateAnyCase",
         {"efNET", "irc.home"},
         {},
         "",
         ServerField::Description,
         "An entry with this description already exists!"},
        {"EditingItself", {"efnet", "irc.ef.net", "6669"}, 0, "efnetSERVER:irc.ef.net:6669", {}, ""},
        {"MarkerInDescription", {"xSERVER:y", "h"}, {}, "", ServerField::Description, ""},
        {"TlsByPlus", {"Home", "irc.home", "+6697"}, {}, "HomeSERVER:irc.home:+6697", {}, ""},
        {"TlsBySwitch", {"Home", "irc.home", "6697", "", "", true}, {}, "HomeSERVER:irc.home:+6697", {}, ""},
        {"V6Host", {"Loop", "::1", "6667"}, {}, "LoopSERVER:[::1]:6667", {}, ""},
        {"V6HostInBrackets", {"Loop", "[::1]", "6667"}, {}, "LoopSERVER:[::1]:6667", {}, ""},
        {"HostWithPort", {"Home", "irc.home:6667"}, {}, "", ServerField::Host, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto check = CheckServerForm(c.form, list, c.editing);
        EXPECT_EQ(check.ok, !c.focus.has_value());
        EXPECT_EQ(check.entry, c.entry);
        EXPECT_EQ(check.focus, c.focus);
        EXPECT_EQ(check.message, c.message);
    }
}

TEST(ServerForm, AddAndEdit) {
    ServerList list;
    auto added = ApplyServerForm({"A", "a", "1"}, list);
    ASSERT_TRUE(added.ok);
    EXPECT_EQ(added.index, 0u);
    ASSERT_TRUE(ApplyServerForm({"B", "b", "1"}, list).ok);
    EXPECT_FALSE(ApplyServerForm({"a", "other", "1"}, list).ok);
    auto form = ServerFormFor(list.entries[0].text);
    ASSERT_TRUE(form);
    form->port = "2";
    // Index 0 has to be passed, or the unchanged description A would count as a duplicate of
    // itself.
    auto edited = ApplyServerForm(*form, list, 0);
    ASSERT_TRUE(edited.ok);
    EXPECT_EQ(list.entries.Texts(), (std::vector<std::string>{"ASERVER:a:2", "BSERVER:b:1"}));
    EXPECT_FALSE(ServerFormFor("no marker"));
    // An entry with no host gives no form, just like text without the marker.
    EXPECT_FALSE(ServerFormFor("ASERVER::1"));
}

}  // namespace
}  // namespace zolv
