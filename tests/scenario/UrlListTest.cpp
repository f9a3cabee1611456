// UrlListTest.cpp: the URL catcher, the stored list and the "URL List"
// window through the whole core.
#include <string>

#include "Scenario.h"
#include "ui/UrlList.h"

namespace zolv::test {
namespace {

// Catcher on; `options4` position 2 (marked first) and 21 (double-click views)
// as given.
std::string UrlIni(std::string_view list = {}, bool markedFirst = false, bool doubleClickViews = false,
                   std::string_view browser = {}) {
    // Positions count from 0: 500 is position 0, markedFirst lands on 2, the eighteen fixed values
    // fill 3 to 20, and doubleClickViews lands on 21. Adding or dropping a value in the literal
    // shifts the options behind it.
    std::string options4 = "500,0," + std::string(markedFirst ? "1" : "0") + ",0,0,0,1,1,1,0,0,1,0,1,0,0,0,1,0,1,0," +
                           (doubleClickViews ? "1" : "0") + ",0,0,1,1,0,0,0";
    std::string ini = std::string(kIdentity) + "[Options]\noptions4=" + options4 + "\n";
    // An empty browser leaves the [Files] section out altogether, so those tests run with no
    // browser setting instead of a blank one.
    if (!browser.empty()) ini += "[Files]\nbrowser=" + std::string(browser) + "\n";
    // The list is pasted in as it is: the caller numbers the entries w0, w1 and so on, and ends
    // each with a line feed. An entry is a marker, a colon, the description, then "URL:" and the
    // address.
    if (!list.empty()) ini += "[WWW]\n" + std::string(list);
    return ini;
}

// Reads the rows through the core by index, with tabs between the columns. A closed window and an
// empty list both give an empty vector; ListWindow tells them apart.
std::vector<std::string> Rows(Scenario& s) {
    std::vector<std::string> rows;
    const WindowRecord* list = s.core->Windows().FindWindowByName("URL List");
    if (!list) return rows;
    for (int i = 0; i < s.core->ListRowCount(list->id); ++i) rows.push_back(s.core->ListRowText(list->id, i));
    return rows;
}

// Gives an empty id when the window is not open. That id tests as false, so a test can assert
// directly on the result, both for an open and for a closed window.
WindowId ListWindow(Scenario& s) {
    const WindowRecord* list = s.core->Windows().FindWindowByName("URL List");
    return list ? list->id : WindowId{};
}

TEST(UrlCatcher, CaughtAddressesAreStoredOnceAndSurviveARestart) {
    Scenario s(UrlIni("w0=*:Known siteURL:http://www.known.test\n"));
    s.Register();
    s.Recv(":bob!b@h PRIVMSG alice :look at http://New.test/Page and www.known.test");
    s.Recv(":bob!b@h PRIVMSG alice :again http://new.test/page");
    const StringList& entries = s.core->Urls().Entries();
    ASSERT_EQ(entries.size(), 2u);
    // A caught address gets the marker ? and serves as its own description. It keeps the spelling
    // in which it first arrived.
    EXPECT_EQ(entries[1].text, "?:http://New.test/PageURL:http://New.test/Page");
    EXPECT_TRUE(s.core->Urls().IndicatorLit());

    // Reviewed entries stay over a restart, marked ones go with the option on.
    ASSERT_TRUE(s.core->CloseFrame(CloseMode::NoQuestions));
    const std::string saved = s.SettingsText();
    EXPECT_NE(saved.find("w0=*:Known siteURL:http://www.known.test"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("New.test"), std::string::npos) << saved;
}

TEST(UrlCatcher, IndicatorGoesOutWhenTheListWindowComesForward) {
    Scenario s(UrlIni());
    s.Register();
    s.Type("Status Window", "/url");
    const WindowId list = s.core->Urls().Window();
    const WindowId status = s.core->Windows().FindWindowByName("Status Window")->id;
    ASSERT_TRUE(list);
    // The list window has to be open but not in front when the address arrives, so the status
    // window is activated after /url has opened it.
    s.core->Activated(status);
    s.Recv(":bob!b@h PRIVMSG alice :look at http://behind.test");
    EXPECT_TRUE(s.core->Urls().IndicatorLit());
    // Slot 26 shows image 27 when lit and 26 when unlit. The button and IndicatorLit have to agree
    // in both states.
    EXPECT_EQ(s.sim.ui.toolbar.at(26).image, 27);
    s.core->Activated(list);
    s.Settle();
    EXPECT_FALSE(s.core->Urls().IndicatorLit());
    EXPECT_EQ(s.sim.ui.toolbar.at(26).image, 26);
}

TEST(UrlCatcher, OffCatchesNothingAndUrlCommandSwitchesIt) {
    // The settings here do not come from UrlIni, and without it the catcher is off.
    Scenario s;
    s.Register();
    s.Recv(":bob!b@h PRIVMSG alice :http://one.test");
    EXPECT_TRUE(s.core->Urls().Entries().empty());
    s.Type("Status Window", "/url on");
    EXPECT_TRUE(s.Shown("Status Window", "*** URL Catcher is ON"));
    s.Recv(":bob!b@h PRIVMSG alice :http://two.test");
    // One entry, not two: switching the catcher on does not go back to the address that came while
    // it was off.
    ASSERT_EQ(s.core->Urls().Entries().size(), 1u);
    EXPECT_EQ(s.core->Urls().Entries()[0].text, "?:http://two.testURL:http://two.test");
    s.Type("Status Window", "/url off");
    EXPECT_TRUE(s.Shown("Status Window", "*** URL Catcher is OFF"));
}

TEST(UrlList, WindowRowsAreSortedWithMarkedOnesPlacedByTheOption) {
    // Stored in the reverse of the expected order, so a list shown as stored would fail. That
    // alpha comes before Beta also shows a sort that ignores case, since by character code B (66)
    // comes before a (97).
    const std::string list = "w0=?:zzzURL:http://z.test\nw1=*:BetaURL:http://b.test\nw2=*:alphaURL:http://a.test\n";
    for (const bool markedFirst : {false, true}) {
        Scenario s(UrlIni(list, markedFirst));
        s.Register();
        s.Type("Status Window", "/url");
        ASSERT_TRUE(ListWindow(s));
        const std::vector<std::string> sorted = {" *\talpha\tURL:http://a.test", " *\tBeta\tURL:http://b.test"};
        std::vector<std::string> expected = sorted;
        // The option only moves the ? entry. The two reviewed rows keep the same order between
        // them in both rounds.
        if (markedFirst) {
            expected.insert(expected.begin(), " ?\tzzz\tURL:http://z.test");
        } else {
            expected.push_back(" ?\tzzz\tURL:http://z.test");
        }
        EXPECT_EQ(Rows(s), expected) << markedFirst;
        // A caught address joins the open window where the option puts it.
        s.Recv(":bob!b@h PRIVMSG alice :http://c.test");
        // The new row is placed, not sorted in. With the option off it comes after zzz, although
        // its description starts with h; with the option on it goes to the very top.
        const std::vector<std::string> rows = Rows(s);
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(markedFirst ? rows.front() : rows.back(), " ?\thttp://c.test\tURL:http://c.test");
        // /url hide closes it, and closing saves the list.
        s.Type("Status Window", "/url hide");
        EXPECT_FALSE(ListWindow(s));
        EXPECT_NE(s.SettingsText().find("URL:http://c.test"), std::string::npos);
    }
}

TEST(UrlList, UrlDashDDropsMarkedEntriesBeforeOpening) {
    Scenario s(UrlIni("w0=?:aURL:http://a.test\nw1=*:bURL:http://b.test\n"));
    s.Register();
    s.Type("Status Window", "/url -d");
    EXPECT_EQ(Rows(s), std::vector<std::string>{" *\tb\tURL:http://b.test"});
    // The store on disk follows at once, not only at exit.
    const std::string text = s.SettingsText();
    EXPECT_EQ(text.find("http://a.test"), std::string::npos) << text;
    // The entry that is left moves up from w1 to w0 and follows the section header directly, so
    // the deleted one leaves no gap in the numbering.
    EXPECT_NE(text.find("[WWW]\nw0=*:bURL:http://b.test\n"), std::string::npos) << text;
    // With the window open, -d only brings it forward: nothing else goes.
    s.core->Urls().CatchUrls("see http://c.test");
    s.Type("Status Window", "/url -d");
    // The new address carries the marker ?, so a -d that still dropped entries would leave one row
    // here, not two.
    EXPECT_EQ(Rows(s).size(), 2u);
}

TEST(UrlList, ViewOpensTheAddressAsOneArgument) {
    // One stored entry and the way it should be opened. viaBrowser says whether the address goes
    // to the configured program or to the desktop's opener, which the simulated launcher records
    // separately.
    struct Case {
        std::string browser;
        std::string entry;
        std::string opened;  // what reaches the browser or the desktop's opener
        bool viaBrowser;
    };
    const Case cases[] = {
        {"", "w0=*:siteURL:http://a.test/x y;rm -rf b\n", "http://a.test/x y;rm -rf b", false},
        {"", "w0=*:siteURL:www.b.test\n", "http://www.b.test", false},
        {"", "w0=*:siteURL:ftp.c.test\n", "ftp://ftp.c.test", false},
        {"/usr/bin/webbrowser", "w0=*:siteURL:http://d.test\n", "http://d.test", true},
    };
    for (const Case& c : cases) {
        Scenario s(UrlIni(c.entry, false, true, c.browser));
        s.Register();
        s.Type("Status Window", "/url");
        const WindowId list = ListWindow(s);
        ASSERT_TRUE(list);
        // Selecting and activating are separate reports from the front end, so a double-click is
        // played as both, selection first.
        s.core->ListSelectionChanged(list, {0});
        s.core->ListActivated(list, 0);  // double-click views with position 21 on
        if (c.viaBrowser) {
            // This has to be an ASSERT: the next lines read element 0, which exists only if the
            // program was started.
            ASSERT_EQ(s.sim.launcher.Started().size(), 1u) << c.entry;
            EXPECT_EQ(s.sim.launcher.Started()[0].program, c.browser);
            // Comparing with a vector of one element shows that the browser gets the address and
            // no other argument.
            EXPECT_EQ(s.sim.launcher.Started()[0].arguments, std::vector<std::string>{c.opened});
            EXPECT_TRUE(s.sim.launcher.OpenedUrls().empty());
        } else {
            EXPECT_EQ(s.sim.launcher.OpenedUrls(), std::vector<std::string>{c.opened}) << c.entry;
        }
    }
}

TEST(UrlList, NoBrowserBeepsAndForgetsTheBrowser) {
    Scenario s(UrlIni("w0=*:siteURL:http://a.test\n", false, true, "/no/such/browser"));
    s.Register();
    // Both ways to open an address are blocked: the configured program is missing and the
    // desktop's opener fails. With just one of them blocked, the test would not show what happens
    // when nothing is left to try.
    s.sim.launcher.Missing("/no/such/browser");
    s.sim.launcher.SetOpenUrlWorks(false);
    s.Type("Status Window", "/url");
    const WindowId list = ListWindow(s);
    s.core->ListSelectionChanged(list, {0});
    const int beeps = s.sim.ui.Beeps();
    s.core->RunMenuCommand(kUrlPopupView);
    // Greater than, not one more: the number of beeps is left open.
    EXPECT_GT(s.sim.ui.Beeps(), beeps);
    ASSERT_TRUE(s.core->CloseFrame(CloseMode::NoQuestions));
    // In the saved settings the path that failed has been replaced by the word unknown.
    EXPECT_NE(s.SettingsText().find("browser=unknown"), std::string::npos) << s.SettingsText();
}

TEST(UrlList, AnAddressStartingWithADashIsNeverOpened) {
    Scenario s(UrlIni("w0=*:siteURL:--new-window=evil\n", false, true));
    s.Register();
    s.Type("Status Window", "/url");
    // A program given this text as an argument would read it as an option, not as an address.
    // Neither the opener nor the launcher may see it, even though the user asks for View directly.
    s.core->ListSelectionChanged(ListWindow(s), {0});
    s.core->RunMenuCommand(kUrlPopupView);
    EXPECT_TRUE(s.sim.launcher.OpenedUrls().empty());
    EXPECT_TRUE(s.sim.launcher.Started().empty());
}

TEST(UrlList, PopupEnablesItemsBySelectionAndSendsToAChannel) {
    Scenario s(UrlIni("w0=*:Docs /run xURL:http://a.test\nw1=*:OtherURL:http://b.test\n"));
    s.Register();
    // Being in exactly one channel gives the "Send to" submenu its single item.
    s.Recv(":alice!a@h JOIN :#chan");
    s.Type("Status Window", "/url");
    const WindowId list = ListWindow(s);
    s.core->ListSelectionChanged(list, {});
    auto popup = s.core->Urls().Popup({});
    ASSERT_EQ(popup.size(), 6u);
    EXPECT_FALSE(popup[0].enabled);  // View
    EXPECT_FALSE(popup[1].enabled);  // Send to
    EXPECT_TRUE(popup[2].enabled);   // Add
    EXPECT_FALSE(popup[4].enabled);  // Delete
    // With two rows selected, View is off just as it is with none, while "Send to" now offers the
    // channel.
    popup = s.core->Urls().Popup({0, 1});
    EXPECT_FALSE(popup[0].enabled);
    ASSERT_EQ(popup[1].submenu.size(), 1u);
    EXPECT_EQ(popup[1].submenu[0].text, "#chan");

    // Both selected entries are said in the channel: the address alone with
    // "send only URL", and a description is never run as a command.
    s.core->ListSelectionChanged(list, {0, 1});
    // RunMenuCommand is given no rows, so it works on the selection reported just before. The
    // command number comes from the popup built above.
    s.core->RunMenuCommand(popup[1].submenu[0].command);
    EXPECT_TRUE(s.Sent("PRIVMSG #chan :http://a.test"));
    EXPECT_TRUE(s.Sent("PRIVMSG #chan :http://b.test"));
    // The first description contains "/run x". Had it been run, the launcher would have recorded a
    // start.
    EXPECT_TRUE(s.sim.launcher.Started().empty());
}

TEST(UrlList, DeleteAsksThenRemovesAndSaves) {
    Scenario s(UrlIni("w0=*:aURL:http://a.test\nw1=*:bURL:http://b.test\n"));
    s.Register();
    s.Type("Status Window", "/url");
    const WindowId list = ListWindow(s);
    s.core->ListSelectionChanged(list, {0});
    // Queued before the command, because the question is asked and answered while RunMenuCommand
    // is running.
    s.sim.dialogs.QueueAnswer(Answer::No);
    s.core->RunMenuCommand(kUrlPopupDelete);
    // After a No both rows are still there. The selection also stands, so the second Delete is run
    // without selecting again.
    EXPECT_EQ(Rows(s).size(), 2u);
    s.sim.dialogs.QueueAnswer(Answer::Yes);
    s.core->RunMenuCommand(kUrlPopupDelete);
    EXPECT_EQ(Rows(s), std::vector<std::string>{" *\tb\tURL:http://b.test"});
    ASSERT_FALSE(s.sim.dialogs.Boxes().empty());
    EXPECT_EQ(s.sim.dialogs.Boxes().back().text, "Delete selected URLs?");
    const std::string saved = s.SettingsText();
    EXPECT_EQ(saved.find("http://a.test"), std::string::npos) << saved;
    EXPECT_NE(saved.find("w0=*:bURL:http://b.test"), std::string::npos) << saved;
}

TEST(UrlList, AddAndEditThroughTheDialog) {
    Scenario s(UrlIni("w0=?:oldURL:http://old.test\n"));
    s.Register();
    s.Type("Status Window", "/url");
    const WindowId list = ListWindow(s);
    s.core->RunMenuCommand(kUrlPopupAdd);
    // A field left empty: the dialog comes back, nothing is added yet.
    ASSERT_TRUE(s.sim.dialogs.UserAnswers("Zolv Add URL", "OK", {{"description", "New"}, {"marker", "*"}}));
    EXPECT_EQ(Rows(s).size(), 1u);
    // The fields are given in full this time, and the answer goes to the dialog that came back
    // under the same title.
    ASSERT_TRUE(s.sim.dialogs.UserAnswers("Zolv Add URL", "OK",
                                          {{"description", "New"}, {"address", "http://new.test"}, {"marker", "*"}}));
    // Double-click edits (position 21 off): the marked entry is reviewed.
    s.core->ListSelectionChanged(list, {1});
    // The new entry has the marker * and goes first; the ? entry is placed after it and is now row
    // 1. That is why the selection and the double-click use index 1.
    ASSERT_EQ(Rows(s)[1], " ?\told\tURL:http://old.test");
    s.core->ListActivated(list, 1);
    // Only the marker is given. The description and address must keep the values the dialog was
    // opened with.
    ASSERT_TRUE(s.sim.dialogs.UserAnswers("Zolv Edit URL", "OK", {{"marker", "+"}}));
    EXPECT_EQ(Rows(s), (std::vector<std::string>{" *\tNew\tURL:http://new.test", " +\told\tURL:http://old.test"}));
    const std::string saved = s.SettingsText();
    EXPECT_NE(saved.find("+:oldURL:http://old.test"), std::string::npos) << saved;
    // The edited entry replaces the old one; a copy with the former marker must not be left beside
    // it.
    EXPECT_EQ(saved.find("?:old"), std::string::npos) << saved;
}

}  // namespace
}  // namespace zolv::test
