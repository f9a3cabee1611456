// IdentifierSourcesTest.cpp: identifiers whose values come from the rest of
// the program: the file dialogs, the notify list and the selected rows of
// the list windows.
#include <string>

#include "Scenario.h"

namespace zolv::test {
namespace {

constexpr std::string_view kStatus = "Status Window";

// Looks up a window by its name. A missing window gives an empty id, which tests as false, so the
// callers can assert on it.
WindowId WindowNamed(Scenario& s, std::string_view name) {
    const WindowRecord* record = s.core->Windows().FindWindowByName(name);
    return record ? record->id : WindowId{};
}

TEST(IdentifierSources, FileDialogsAskTheFrontEndWithTheirTitleAndStart) {
    // The text after the identifier is where the dialog starts, and a quoted text after '='
    // replaces the default title. $file and $hfile differ only in the kind of dialog asked for.
    const struct {
        std::string_view line;
        FileDialogKind kind;
        std::string_view title, start;
    } kCases[] = {
        {"/quote PICK $file /data/*.txt", FileDialogKind::File, "Zolv Select file", "/data/*.txt"},
        {"/quote PICK $hfile /data", FileDialogKind::WideFile, "Zolv Select file", "/data"},
        {"/quote PICK $dir=\"Pick a script\" /scripts/", FileDialogKind::Dir, "Pick a script", "/scripts/"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        Scenario s;
        s.Register();
        // The answer has to be queued before the line is typed, since the dialog is asked while
        // the line is being evaluated. The name holds a blank to show that it reaches the command
        // unquoted.
        s.sim.dialogs.QueueFile("/data/notes one.txt");
        s.Type(kStatus, c.line);
        ASSERT_EQ(s.sim.dialogs.FileDialogs().size(), 1u);
        const sim::AskedFile& asked = s.sim.dialogs.FileDialogs()[0];
        EXPECT_EQ(asked.kind, c.kind);
        EXPECT_EQ(asked.title, c.title);
        EXPECT_EQ(asked.start, c.start);
        EXPECT_TRUE(s.Sent("PICK /data/notes one.txt"));
    }
}

TEST(IdentifierSources, CancelledFileDialogIsNullAndHaltsARequiredOne) {
    Scenario s;
    s.Register();
    s.sim.dialogs.QueueFile(std::nullopt);
    s.Type(kStatus, "/quote PICK $file /data/*.txt");
    // A cancelled dialog gives an empty value, so the command is still sent, without an argument.
    // With $$ the empty value stops the whole command.
    EXPECT_TRUE(s.Sent("PICK"));
    s.sim.dialogs.QueueFile(std::nullopt);
    s.Type(kStatus, "/quote HALTED $$file /data/*.txt");
    EXPECT_EQ(s.CountSent("HALTED"), 0);
    // The halted command did ask its dialog first; it stopped because of the cancel.
    EXPECT_EQ(s.sim.dialogs.FileDialogs().size(), 2u);
}

// Notify on, with three entries of which the server says two are on IRC.
std::string NotifyIni() {
    return std::string(kIdentity) + "[Options]\noptions=0,1,0,0,0,1\n[Notify]\nn0=ann\nn1=bob\nn2=cyd\n";
}

TEST(IdentifierSources, NotifyGivesTheNicksOnIrcInListOrder) {
    Scenario s(NotifyIni());
    s.Register();
    // 303 is the reply that names the nicks on IRC. It has them as cyd, ann, while the list order
    // is ann, cyd, and the list order must win.
    s.Recv(":irc.test 303 alice :cyd ann");
    // Index 0 gives the count. Index 3 is past the two nicks found, so it is null and leaves no
    // gap before END.
    s.Type(kStatus, "/quote ON $notify(0) $notify(1) $notify(2) $notify(3) END");
    EXPECT_TRUE(s.Sent("ON 2 ann cyd END"));
    // A departure seen from the server takes the nick out at once.
    s.Recv(":ann!a@h QUIT :bye");
    s.Type(kStatus, "/quote NOW $notify(0) $notify(1)");
    EXPECT_TRUE(s.Sent("NOW 1 cyd"));
}

TEST(IdentifierSources, SelectedRowsOfTheListWindowsGiveNickAndSnotify) {
    Scenario s(NotifyIni() + "[WWW]\nw0=*:a siteURL:http://a.test/page\n");
    s.Register();
    s.Recv(":irc.test 303 alice :cyd ann");
    s.Type(kStatus, "/notify -s");
    const WindowId notify = WindowNamed(s, "Notify List");
    ASSERT_TRUE(notify);
    // Nothing selected: both are null.
    s.core->TypeLine(notify, "/quote NONE $nick $snotify END", false);
    s.Settle();
    EXPECT_TRUE(s.Sent("NONE END"));
    // The row is looked up by its text, so the test does not depend on how the window sorts its
    // nicks.
    const int row = s.core->ListRowText(notify, 0) == "cyd" ? 0 : 1;
    s.core->ListSelectionChanged(notify, {row});
    s.core->TypeLine(notify, "/quote NOTIFY $nick $snotify", false);
    s.Settle();
    // In the notify window both identifiers give the selected nick.
    EXPECT_TRUE(s.Sent("NOTIFY cyd cyd"));
    // $snotify answers from any window.
    s.Type(kStatus, "/quote STATUS $nick $snotify");
    // The status window has no selected nick, so $nick is null there and only $snotify adds a
    // word.
    EXPECT_TRUE(s.Sent("STATUS cyd"));

    s.Type(kStatus, "/url");
    const WindowId urls = WindowNamed(s, "URL List");
    ASSERT_TRUE(urls);
    s.core->ListSelectionChanged(urls, {0});
    s.core->TypeLine(urls, "/quote URL $nick", false);
    s.Settle();
    // In the URL window $nick gives the address of the selected entry, without its marker or
    // title.
    EXPECT_TRUE(s.Sent("URL http://a.test/page"));
}

TEST(IdentifierSources, ChannelsListSelectionGivesTheChannel) {
    Scenario s;
    s.Register();
    s.Type(kStatus, "/list");
    s.Recv(":irc.test 321 alice Channel :Users  Name");
    s.Recv(":irc.test 322 alice #first 3 :the first topic");
    s.Recv(":irc.test 322 alice #second 5 :another one");
    s.Recv(":irc.test 323 alice :End of LIST");
    const WindowId list = WindowNamed(s, "Channels List");
    ASSERT_TRUE(list);
    ASSERT_EQ(s.core->ListRowCount(list), 2);
    // Two rows can stand in either order, so the one with #second is found first. Only the channel
    // name is expected from it, without the user count and topic.
    const int row = s.core->ListRowText(list, 0).find("#second") != std::string::npos ? 0 : 1;
    s.core->ListSelectionChanged(list, {row});
    s.core->TypeLine(list, "/quote CHANNEL $nick", false);
    s.Settle();
    EXPECT_TRUE(s.Sent("CHANNEL #second"));
}

TEST(IdentifierSources, LinksListSelectionGivesTheServerWithoutItsIndent) {
    Scenario s;
    s.Register();
    s.Type(kStatus, "/links");
    s.Recv(":irc.test 364 alice irc.test irc.test :0 The hub");
    s.Recv(":irc.test 364 alice leaf.test irc.test :1 A leaf");
    s.Recv(":irc.test 365 alice * :End of /LINKS list.");
    const WindowId links = WindowNamed(s, "Links List");
    ASSERT_TRUE(links);
    // A server one hop away is indented by a tab. The exact row is asserted so that the next step
    // really tests a selection with an indent; $nick must then drop the tab as well as the hop
    // count and description.
    ASSERT_EQ(s.core->ListRowText(links, 1), "\tleaf.test (1) A leaf");
    s.core->ListSelectionChanged(links, {1});
    s.core->TypeLine(links, "/quote LINK $nick", false);
    s.Settle();
    EXPECT_TRUE(s.Sent("LINK leaf.test"));
}

}  // namespace
}  // namespace zolv::test
