// UserInfoTest.cpp: the user information dialog fed by a silent WHOIS, its
// address book and its CTCP queries.
#include <string>

#include "Scenario.h"

namespace zolv::test {
namespace {

// Types /uwho for bob and plays the server's side up to 318, which ends the WHOIS. With full set,
// the replies for operator, away, idle time and channels come in between; without it those fields
// have to fall back to their placeholders.
void Whois(Scenario& s, bool full) {
    s.Type("Status Window", "/uwho bob");
    s.Recv(":irc.test 311 alice bob ~bobby peer.test * :Bob Example");
    s.Recv(":irc.test 312 alice bob irc.test :Test server");
    if (full) {
        s.Recv(":irc.test 313 alice bob :is an IRC operator");
        s.Recv(":irc.test 301 alice bob :gone fishing");
        s.Recv(":irc.test 317 alice bob 42 1767268800 :seconds idle");
        s.Recv(":irc.test 319 alice bob :@#room #other");
    }
    s.Recv(":irc.test 318 alice bob :End of WHOIS list");
}

TEST(UserInfo, SilentWhoisFillsTheDialog) {
    Scenario s;
    s.Register();
    Whois(s, false);
    EXPECT_TRUE(s.Sent("WHOIS bob"));
    EXPECT_TRUE(s.Shown("Status Window", "* Retrieving bob user info...", 2));
    // This is the line for the 311 reply in the status window. A count of 0 shows that the WHOIS
    // stayed silent.
    EXPECT_EQ(s.CountShown("Status Window", "bob is ~bobby@peer.test Bob Example"), 0);
    ASSERT_NE(s.sim.dialogs.FindOpen("userinfo"), nullptr);
    // No 301, 317 or 319 was sent, hence the three placeholders. The lines are separated by \r\n,
    // with none after the last.
    EXPECT_EQ(s.core->UserCentral().InformationText(),
              "Nick:\tbob\r\nName:\tBob Example\r\nMachine:\t~bobby@peer.test\r\nServer:\tirc.test Test server\r\n"
              "Away:\t(nope)\r\nIdle:\t(unavailable)\r\nChans:\t(none)");
    EXPECT_TRUE(s.core->UserCentral().QueriesEnabled());
    // Front ends that show dialogs as text get the same lines.
    EXPECT_EQ(s.sim.dialogs.FindOpen("userinfo")->text, s.core->UserCentral().InformationText());
    // While it is open, /uwho does nothing and WHOIS replies show as usual.
    s.Type("Status Window", "/uwho carol");
    EXPECT_EQ(s.CountSent("WHOIS carol"), 0);
}

TEST(UserInfo, EveryFieldOfAWhois) {
    Scenario s;
    s.Register();
    Whois(s, true);
    // The 313 text goes in brackets behind the nick. Of the two numbers in 317 only the first, the
    // 42 idle seconds, is shown, and the channels keep their @ prefix.
    EXPECT_EQ(s.core->UserCentral().InformationText(),
              "Nick:\tbob (is an IRC operator)\r\nName:\tBob Example\r\nMachine:\t~bobby@peer.test\r\n"
              "Server:\tirc.test Test server\r\nAway:\tgone fishing\r\nIdle:\t42 sec(s)\r\nChans:\t@#room #other");
}

TEST(UserInfo, QueriesGoToTheNickAndTheirRepliesStayInTheDialog) {
    Scenario s;
    s.Register();
    Whois(s, false);
    const struct {
        UserQuery query;
        std::string_view sent;
    } queries[] = {
        {UserQuery::Version, "PRIVMSG bob :\001VERSION\001"},       {UserQuery::Time, "PRIVMSG bob :\001TIME\001"},
        {UserQuery::UserInfo, "PRIVMSG bob :\001USERINFO\001"},     {UserQuery::Finger, "PRIVMSG bob :\001FINGER\001"},
        {UserQuery::ClientInfo, "PRIVMSG bob :\001CLIENTINFO\001"},
    };
    // The \001 at both ends marks the message as a CTCP request. Ping is checked separately
    // because its text holds the current time, taken from the simulated clock so that it can be
    // predicted.
    for (const auto& q : queries) {
        s.core->UserCentral().Query(q.query);
        s.Settle();
        EXPECT_TRUE(s.Sent(q.sent));
    }
    s.core->UserCentral().Query(UserQuery::Ping);
    s.Settle();
    EXPECT_TRUE(s.Sent("PRIVMSG bob :\001PING " + std::to_string(s.sim.clock.Now()) + "\001"));
    // CTCP replies come back as a NOTICE. This one is from the nick the dialog is showing, so it
    // goes to the dialog and is kept out of the status window.
    s.Recv(":bob!b@peer.test NOTICE alice :\001VERSION BobClient 2\001");
    EXPECT_EQ(s.core->UserCentral().Reply(), "[bob VERSION reply]: BobClient 2");
    EXPECT_EQ(s.CountShown("Status Window", "[bob VERSION reply]: BobClient 2"), 0);
    EXPECT_EQ(s.sim.dialogs.FindOpen("userinfo")->text,
              s.core->UserCentral().InformationText() + "\r\nCtcp reply:\t[bob VERSION reply]: BobClient 2");
    // Someone else's reply shows as usual.
    s.Recv(":carol!c@peer.test NOTICE alice :\001VERSION CarolClient\001");
    EXPECT_TRUE(s.Shown("Status Window", "[carol VERSION reply]: CarolClient"));
    // After the dialog closed, bob's replies show in the status window again.
    s.sim.dialogs.UserCloses("userinfo", true);
    s.Recv(":bob!b@peer.test NOTICE alice :\001VERSION BobClient 2\001");
    // The same reply was hidden above; the only difference is that the dialog has been closed
    // since.
    EXPECT_TRUE(s.Shown("Status Window", "[bob VERSION reply]: BobClient 2"));
}

TEST(UserInfo, AddressBookKeepsOneEntryPerNickAndIsSaved) {
    Scenario s;
    s.Register();
    Whois(s, false);
    UserInfoModel& central = s.core->UserCentral();
    const int beeps = s.sim.ui.Beeps();
    central.Add();
    // The second Add finds bob already in the book: it beeps once and leaves the single entry as
    // it is.
    central.Add();
    EXPECT_EQ(s.sim.ui.Beeps(), beeps + 1);
    EXPECT_EQ(central.BookNicks(), std::vector<std::string>{"bob"});
    s.sim.dialogs.UserCloses("userinfo", true);
    // An entry is saved as nick, name and address with " : " between them.
    EXPECT_NE(s.SettingsText().find("[UserCentral]\nu0=bob : Bob Example : ~bobby@peer.test\n"), std::string::npos)
        << s.SettingsText();
}

TEST(UserInfo, AStoredNickShowsItsThreeLinesWithoutConnection) {
    // The second entry has nothing between its separators, which gives a nick without a name.
    Scenario s(std::string(kIdentity) + "[UserCentral]\nu0=ann : Ann Other : ann@far.test\nu1=broken : : x@y\n");
    s.Start();
    // Without a nick there is nothing to ask a server, so the dialog opens on the address book
    // even though no connection exists.
    s.Type("Status Window", "/uwho");
    UserInfoModel& central = s.core->UserCentral();
    ASSERT_TRUE(central.IsOpen());
    EXPECT_EQ(central.BookNicks(), (std::vector<std::string>{"ann", "broken"}));
    EXPECT_FALSE(central.QueriesEnabled());
    // The nick is found whatever its case, and the text shows the spelling in the book. A stored
    // entry gives only three lines, here with \r\n after the last one too.
    central.ChooseNick("ANN");
    EXPECT_EQ(central.InformationText(), "Nick:\tann\r\nName:\tAnn Other\r\nMachine:\tann@far.test\r\n");
    EXPECT_FALSE(central.QueriesEnabled());
    const int beeps = s.sim.ui.Beeps();
    central.ChooseNick("broken");  // no name: beeps, the text stays
    EXPECT_EQ(s.sim.ui.Beeps(), beeps + 1);
    EXPECT_EQ(central.Nick(), "ann");
    // Removes ann, not broken: the failed choice did not change the current nick. With that entry
    // gone, the text is empty.
    central.Remove();
    EXPECT_EQ(central.BookNicks(), std::vector<std::string>{"broken"});
    EXPECT_EQ(central.InformationText(), "");
}

}  // namespace
}  // namespace zolv::test
