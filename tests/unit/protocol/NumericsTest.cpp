// NumericsTest.cpp: numeric replies: texts, blocks, state changes.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ProtocolFixture.h"
#include "protocol/Formats.h"
#include "zolv/util/Ascii.h"

namespace zolv::test {
namespace {

using Lines_ = std::vector<std::string>;

// Feeds raw server lines to the protocol dispatcher through Recv and compares the effects: text
// shown, commands sent, window titles, nick rows and the channel listing. A NumericCase pairs the
// lines of one exchange with the output expected for all of them, where an entry reads
// window|text|number and "-" is a separator. Replies that belong together, such as a whois or a
// listing, build up state from their first numeric to their end numeric, so the order of the Recv
// calls matters. The Formats tests at the end call the text helpers directly.
struct NumericCase {
    const char* name;
    Lines_ lines;
    Lines_ shown;
};

// A block opens with a separator and gets its closing one from the end numeric, so the five Whois
// lines share one pair. Absent parameters read as empty text or 0, as MissingParameters shows. In
// TopicBlock 86400 seconds is one day after the epoch, hence Jan 2.
const NumericCase kNumericCases[] = {
    {"Welcome", {":irc.test 001 me :Welcome to IRC"}, {"-", "Status Window|Welcome to IRC|0"}},
    {"YourHost", {":irc.test 002 me :Your host"}, {"Status Window|Your host|0"}},
    {"MyInfo", {":irc.test 004 me irc.test v1 io tn"}, {"Status Window|irc.test v1 io tn|0"}},
    {"UnlistedPrintsFromBeforeTrailing",
     {":irc.test 265 me 3 4 :Current local users"},
     {"-", "Status Window|Current local users|0"}},
    {"UnlistedNoTrailing", {":irc.test 999 me a b"}, {"Status Window|irc.test 999 me a b|0"}},
    {"UnlistedWithTrailing", {":irc.test 998 me a :b c"}, {"Status Window|a b c|0"}},
    {"LusersBlock",
     {":s 251 me :There are 3 users", ":s 252 me 1 :operators", ":s 255 me :I have 3 clients"},
     {"-", "Status Window|There are 3 users|0", "Status Window|1 operators|0", "Status Window|I have 3 clients|0",
      "-"}},
    {"Away",
     {":s 306 me :You have been marked as being away"},
     {"-", "Status Window|me You have been marked as being away|0", "-"}},
    {"Invited", {":s 341 me ann #c"}, {"-", "Status Window|ann has been invited to #c|0", "-"}},
    {"Collision", {":s 436 me x :collision"}, {"-", "Status Window|Nickname collision!|3", "-"}},
    {"NickInUseShown",
     {":s 433 me bob :Nickname is already in use"},
     {"-", "Status Window|bob Nickname is already in use|0", "-"}},
    {"JoinFailureBanned",
     {":s 474 me #x :Cannot join"},
     {"-", "Status Window|#x can't join channel (you're banned!)|0", "-"}},
    {"JoinFailureFull", {":s 471 me #x :full"}, {"-", "Status Window|#x can't join channel (it's full)|0", "-"}},
    {"JoinFailureTooMany",
     {":s 405 me #x :many"},
     {"-", "Status Window|#x can't join channel (server says you're on too many!)|0", "-"}},
    {"JoinFailureInvite", {":s 473 me #x :i"}, {"-", "Status Window|#x can't join channel (it's invite only)|0", "-"}},
    {"JoinFailureKey",
     {":s 475 me #x :k"},
     {"-", "Status Window|#x can't join channel (requires the correct key)|0", "-"}},
    {"Whois",
     {":s 311 me ann a host.example * :Ann Example", ":s 312 me ann irc.test :Test server",
      ":s 317 me ann 3725 :seconds idle", ":s 319 me ann :@#c #d", ":s 318 me ann :End of /WHOIS list."},
     {"-", "Status Window|ann is a@host.example * Ann Example|0", "Status Window|ann using irc.test Test server|0",
      "Status Window|ann has been idle 1hr 2mins 5secs|0", "Status Window|ann on @#c #d|0",
      "Status Window|ann End of /WHOIS list.|0", "-"}},
    {"AwayOutsideWhois", {":s 301 me ann :lunch"}, {"-", "Status Window|ann is away: lunch|0", "-"}},
    {"AwayWithoutMessage", {":s 301 me ann"}, {"-", "Status Window|ann is away:|0", "-"}},
    {"WhoisServerWithoutInfo", {":s 312 me ann irc.test :"}, {"Status Window|ann using irc.test|0"}},
    {"IsonTypedByUser", {":s 303 me :ann bob"}, {"-", "Status Window|me ann bob|0", "-"}},
    {"NoSuchNick", {":s 401 me zed :No such nick/channel"}, {"-", "Status Window|zed No such nick/channel|0"}},
    {"ChannelModesShownWithoutQuery", {":s 324 me #c +tn"}, {"-", "Status Window|#c +tn|0", "-"}},
    {"TopicSetTooEarlyDropped", {":s 333 me #c ann 1000"}, {}},
    {"TopicBlock",
     {":s 332 me #c :the topic", ":s 333 me #c ann 86400"},
     {"-", "Status Window|#c the topic|0", "Status Window|#c topic set by ann on Fri Jan  2 00:00:00|0", "-"}},
    {"NamesBlock",
     {":s 353 me = #c :@a +b c", ":s 366 me #c :End of /NAMES list."},
     {"-", "Status Window|#c @a +b c|0", "Status Window|#c End of /NAMES list.|0", "-"}},
    {"WhoLine",
     {":s 352 me #c ann host srv ann H :0 Ann Ex", ":s 315 me #c :End of /WHO"},
     {"-", "Status Window|#c ann H ann@host : 0 Ann Ex|0", "Status Window|#c End of /WHO|0", "-"}},
    {"Links",
     {":s 364 me a.test b.test :1 Desc", ":s 365 me * :End"},
     {"-", "Status Window|Retrieving links...|0", "Status Window|End of /LINKS|0", "-"}},
    {"MissingParameters",
     {":s 341 me", ":s 317 me"},
     {"-", "Status Window| has been invited to |0", "-", "Status Window| has been idle 0 seconds|0"}},
};

TEST_F(ProtocolTest, ShowsEachNumeric) {
    for (const NumericCase& c : kNumericCases) {
        SCOPED_TRACE(c.name);
        windows = FakeWindows();
        server = FakeServer();
        // Dropping the dispatcher together with the fakes keeps a block left open by one case from
        // changing the separators of the next.
        dispatcher.reset();
        for (const std::string& line : c.lines) Recv(line);
        EXPECT_EQ(Lines(), c.shown);
    }
}

TEST_F(ProtocolTest, WelcomeAndMotdRegister) {
    server.registering = true;
    Recv(":irc.test 001 newnick :Welcome");
    EXPECT_EQ(server.welcomes, 1);
    // The nick is taken from the first parameter of the 001, which is the name the server
    // accepted.
    EXPECT_EQ(server.nick, "newnick");
    Recv(":irc.test 422 newnick :MOTD File is missing");
    // A missing MOTD ends the wait just as a complete one would.
    EXPECT_EQ(server.motdDone, 1);
}

TEST_F(ProtocolTest, NickRefusedOnlyWhileRegistering) {
    server.registering = true;
    Recv(":s 433 * me :in use");
    EXPECT_EQ(server.refusals, 1);
    server.registering = false;
    Recv(":s 433 me bob :in use");
    // The same numeric no longer counts as a refusal once registration is over, so the count stays
    // at 1.
    EXPECT_EQ(server.refusals, 1);
}

TEST_F(ProtocolTest, AutomaticModeQueryIsSilentAndRetitles) {
    const WindowId window = windows.Add("#c");
    server.sent.clear();
    Recv(":me!u@h JOIN #c");  // window exists: nothing sent
    windows.CloseWindow(window);
    Recv(":me!u@h JOIN #d");
    // #d has no window yet, so joining it sends a mode query of its own accord.
    EXPECT_EQ(server.sent, (Lines_{"MODE #d\n"}));
    windows.shown.clear();
    Recv(":s 332 me #d :hello");
    // This answers the automatic query, so it updates the title without printing anything.
    Recv(":s 324 me #d +tnl 10");
    EXPECT_EQ(windows.Named("#d")->title, "#d [+tnl 10]: hello");
    EXPECT_EQ(Lines(), (Lines_{"-", "Status Window|#d hello|0"}));
    // A user's own query afterwards prints.
    Recv(":s 324 me #d +t");
    EXPECT_EQ(windows.Named("#d")->title, "#d [+t]: hello");
    ASSERT_GE(windows.shown.size(), 2u);
    // The last entry is the separator that closes the block, so the text is the one before it.
    EXPECT_EQ(windows.shown[windows.shown.size() - 2].text, "#d +t");
}

TEST_F(ProtocolTest, ModeChangedDuringQueryAsksAgain) {
    Channel("#c");
    Recv(":x!x@h MODE #c +t");
    EXPECT_EQ(server.sent, (Lines_{"MODE #c\n"}));
    Recv(":x!x@h MODE #c +n");
    // One query is already under way, so the second change is noted but sends nothing yet.
    EXPECT_EQ(server.sent.size(), 1u);
    Recv(":s 324 me #c +t");
    // The +n arrived after the query went out, so this answer may be out of date and a second
    // query follows it.
    EXPECT_EQ(server.sent, (Lines_{"MODE #c\n", "MODE #c\n"}));
    Recv(":s 324 me #c +tn");
    // Nothing changed during the second query, so its answer is final and sets the title.
    EXPECT_EQ(server.sent.size(), 2u);
    EXPECT_EQ(windows.Named("#c")->title, "#c [+tn]");
}

TEST_F(ProtocolTest, NamesAccumulateUntilEndThenReplace) {
    Channel("#c");
    Recv(":s 353 me = #c :@a +b");
    Recv(":s 353 me = #c :c @d");
    // The second 353 adds to the first, and the rows can be read before the 366. @d came last and
    // so leads the operators.
    EXPECT_EQ(Rows("#c"), (Lines_{"@d", "@a", "+b", "c"}));
    Recv(":s 366 me #c :End");
    Recv(":s 353 me = #c :z");
    // The 366 closed the set, so the next 353 starts from an empty list instead of adding z to the
    // old rows.
    EXPECT_EQ(Rows("#c"), (Lines_{"z"}));
}

TEST_F(ProtocolTest, NamesForChannelWithoutWindowChangesNothing) {
    Recv(":s 353 me = #none :a b c");
    Recv(":s 366 me #none :End");
    // The names are printed in the Status Window, but no channel window is created for them.
    EXPECT_EQ(windows.ChannelWindows().size(), 0u);
    EXPECT_EQ(Lines(), (Lines_{"-", "Status Window|#none a b c|0", "Status Window|#none End|0", "-"}));
}

TEST_F(ProtocolTest, RejoinFailureClosesWindowAndForgetsInvite) {
    settings.options[Opt::RejoinOnKick] = 1;
    const WindowId window = Channel("#c");
    Recv(":bob!b@h KICK #c me :out");
    windows.shown.clear();
    // The kick has already shown output; without this reset the opening separator expected below
    // would be missing.
    windows.separatorShown = false;
    Recv(":s 474 me #c :banned");
    EXPECT_EQ(windows.Get(window), nullptr);
    // The wording is "unable to rejoin" and not "can't join", because the kick with RejoinOnKick
    // set had started a rejoin.
    EXPECT_EQ(Lines(), (Lines_{"-", "Status Window|#c unable to rejoin channel (you're banned!)|0", "-"}));
}

TEST_F(ProtocolTest, SilentUserInfoCollection) {
    UserInfo opened;
    ProtocolHooks hooks;
    hooks.openUserInfo = [&](const UserInfo& info) { opened = info; };
    D().SetHooks(hooks);
    // The replies name ann in lower case; they still match the nick asked for here.
    D().CollectUserInfo("Ann");
    Recv(":s 311 me ann a host * :Ann Example");
    Recv(":s 319 me ann :#c");
    Recv(":s 319 me ann :#later");
    Recv(":s 301 me ann :away now");
    // The end of the whois completes the collection and hands the result to the hook.
    Recv(":s 318 me ann :End");
    EXPECT_TRUE(windows.shown.empty());
    EXPECT_EQ(opened.address, "a@host");
    EXPECT_EQ(opened.realName, "Ann Example");
    // The first 319 is kept, and the later one neither replaces nor extends it.
    EXPECT_EQ(opened.channels, "#c");
    EXPECT_EQ(opened.awayMessage, "away now");
}

TEST_F(ProtocolTest, ChannelsListFiltersSortsAndWritesFile) {
    settings.options[Opt::ListMinUsers] = 2;  // at least two users
    D().SetChannelsListFilter("", "");
    Recv(":s 321 me Channel :Users Name");
    Recv(":s 322 me #zeta 5 :last");
    Recv(":s 322 me #Alpha 3 :");
    Recv(":s 322 me #few 1 :too few");
    Recv(":s 322 me #_odd 9 :non-alphanumeric");
    Recv(":s 322 me x 9 :not a channel");
    Recv(":s 323 me :End of /LIST");
    std::vector<std::string> rows;
    for (const ChannelsListRow& row : D().ChannelsListRows()) rows.push_back(row.text);
    // A row is a space, the name, a tab and the user count, with another tab before the topic if
    // there is one. #few falls below the minimum of two users.
    EXPECT_EQ(rows, (Lines_{" #Alpha\t3", " #zeta\t5\tlast"}));
    const FakeWindows::Window* list = windows.Named("Channels List");
    ASSERT_NE(list, nullptr);
    // The title gives rows shown over entries counted: five 322 lines came in, four are counted
    // and two are shown.
    EXPECT_EQ(list->title, "2/4 Channels on irc.test Thu Jan  1 12:00:00 2026");
    std::FILE* file = std::fopen((sim.BaseDirectory() + "channels.txt").c_str(), "r");
    ASSERT_NE(file, nullptr);
    char buffer[256] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    // The file keeps the order of arrival and ignores the user minimum, so #zeta stays first and
    // #few is present although it has no row.
    EXPECT_EQ(std::string(buffer, n), "irc.test Thu Jan  1 12:00:00 2026\n#zeta 5 last\n#Alpha 3\n#few 1 too few\n");
}

// A long listing reaches the list box in a few sorted batches, not one
// change per entry, and the rows end up exactly as one sorted insertion
// each would have placed them.
TEST_F(ProtocolTest, ChannelsListFillsInSortedBatches) {
    D().SetChannelsListFilter("", "");
    Recv(":s 321 me Channel :Users Name");
    std::vector<std::string> expected;
    std::uint32_t state = 12345;
    // 5000 entries drawn from 3000 numbers must repeat some, and the x or X ending adds names that
    // differ only in case. The topic number keeps all rows distinct.
    for (int i = 0; i < 5000; ++i) {
        state = state * 1103515245u + 12345u;
        const std::string name = "#c" + std::to_string((state >> 8) % 3000) + (i % 2 ? "x" : "X");
        Recv(":s 322 me " + name + " 4 :t" + std::to_string(i));
        expected.push_back(" " + name + "\t4\tt" + std::to_string(i));
    }
    // The fixture's windows are not the Ui's: each change is a logged stray call.
    const auto changes = [&] {
        return std::count_if(sim.ui.Log().begin(), sim.ui.Log().end(),
                             [](const std::string& line) { return line.starts_with("ListChanged"); });
    };
    // Counted before the end numeric, so that the batches sent while entries were arriving can be
    // told from the final one.
    const auto during = changes();
    Recv(":s 323 me :End of /LIST");
    // The comparison covers the whole row, so rows with the same name are ordered by the text that
    // follows: t10 comes before t9.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
    std::vector<std::string> rows;
    for (const ChannelsListRow& row : D().ChannelsListRows()) rows.push_back(row.text);
    EXPECT_EQ(rows, expected);
    EXPECT_LE(during, 5);
    // The end of the list must bring at least one more change, as it releases the rows still held
    // back.
    EXPECT_GT(changes(), during);
}

// Rows received before a pause in the listing show without waiting for the rest.
TEST_F(ProtocolTest, ChannelsListShowsRowsWhenTheServerPauses) {
    settings.options[Opt::ListNoSort] = 1;  // unsorted
    D().SetChannelsListFilter("", "");
    Recv(":s 321 me Channel :Users Name");
    Recv(":s 322 me #b 4 :");
    Recv(":s 322 me #a 4 :");
    // Both entries have been received but are still waiting in the batch.
    EXPECT_TRUE(D().ChannelsListRows().empty());
    // Advancing the simulated clock is enough to release them; no further line from the server is
    // needed.
    sim.AdvanceMs(150);
    ASSERT_EQ(D().ChannelsListRows().size(), 2u);
    // With sorting off #b stays ahead of #a, as received.
    EXPECT_EQ(D().ChannelsListRows()[0].text, " #b\t4");
    Recv(":s 322 me #c 4 :");
    Recv(":s 323 me :End of /LIST");
    // The end numeric releases #c at once, without another pause.
    EXPECT_EQ(D().ChannelsListRows().size(), 3u);
    EXPECT_TRUE(D().ChannelsListActive() == false);
}

TEST_F(ProtocolTest, LinksEndWithoutEntriesShowsNoOldList) {
    std::vector<std::vector<std::string>> shownLists;
    ProtocolHooks hooks;
    hooks.showLinks = [&](const std::vector<std::string>& links) { shownLists.push_back(links); };
    D().SetHooks(hooks);
    Recv(":s 364 me a.test b.test :1 Desc");
    Recv(":s 365 me * :End of /LINKS list.");
    Recv(":s 365 me * :End of /LINKS list.");
    // The first 365 hands over the gathered entry, its parts joined by commas, and forgets it. The
    // second one therefore passes an empty list and not the old one again.
    EXPECT_EQ(shownLists, (std::vector<std::vector<std::string>>{{"a.test,b.test,1 Desc"}, {}}));
}

TEST_F(ProtocolTest, ChannelsListKeepsHeaderWhenFileCannotBeOpened) {
    // A directory in the file's place: the list still fills, the caption still names the server.
    std::filesystem::create_directory(sim.BaseDirectory() + "channels.txt");
    D().SetChannelsListFilter("", "");
    Recv(":s 321 me Channel :Users Name");
    Recv(":s 322 me #one 5 :first");
    Recv(":s 323 me :End of /LIST");
    // This has to stop the test if nothing was saved, since front() on an empty container is
    // undefined.
    ASSERT_FALSE(D().ChannelsListSaved().empty());
    EXPECT_EQ(D().ChannelsListSaved().front(), "irc.test Thu Jan  1 12:00:00 2026");
    const FakeWindows::Window* list = windows.Named("Channels List");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->title, "1/1 Channels on irc.test Thu Jan  1 12:00:00 2026");
}

TEST_F(ProtocolTest, ChannelsListRetitlesEveryTenthEntry) {
    D().SetChannelsListFilter("", "");
    Recv(":s 321 me Channel :Users Name");
    // The counts are running totals: the step to 19 sends nine more entries after the first ten,
    // and the title stays at 10/10 until the twentieth arrives.
    const struct {
        int entries;  // received so far
        const char* title;
    } steps[] = {{9, "0/0 Channels"},
                 {10, "10/10 Channels"},
                 {19, "10/10 Channels"},
                 {20, "20/20 Channels"},
                 {25, "20/20 Channels"}};
    int received = 0;
    for (const auto& step : steps) {
        // received lives outside the loop over the steps, so no entry is sent twice.
        for (; received < step.entries; ++received) Recv(":s 322 me #c" + std::to_string(received) + " 3 :t");
        SCOPED_TRACE(step.entries);
        EXPECT_EQ(windows.Named("Channels List")->title, step.title);
    }
    Recv(":s 323 me :End of /LIST");
    // The end of the list brings the title up to date even though 25 is not a multiple of ten.
    EXPECT_EQ(windows.Named("Channels List")->title, "25/25 Channels on irc.test Thu Jan  1 12:00:00 2026");
}

TEST(Formats, IdleTimes) {
    // 3725 is 3600 + 120 + 5. Zero minutes are left out after hours (7201), zero seconds are kept
    // after minutes (60), and below a minute the unit is written out as "second" or "seconds".
    const struct {
        std::uint64_t seconds;
        const char* text;
    } cases[] = {{3725, "1hr 2mins 5secs"}, {1, "1 second"},     {60, "1min 0secs"},
                 {0, "0 seconds"},          {7201, "2hrs 1sec"}, {61, "1min 1sec"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(IdleTimeText(c.seconds), c.text);
    }
}

TEST(Formats, ModeTextsAndTitles) {
    EXPECT_EQ(ApplyUserModes("[+]", "+iwo"), "[+iwo]");
    // Removing the last mode leaves the empty form "[+]", the same text the line above starts
    // from.
    EXPECT_EQ(ApplyUserModes("[+i]", "-i"), "[+]");
    // For a channel a bare + means no modes and gives empty text, so the title shows no brackets.
    EXPECT_EQ(ChannelModeText("+", "", ""), "");
    EXPECT_EQ(ChannelModeText("+kl", "key", "5"), "[+kl key 5]");
    EXPECT_EQ(ChannelTitle("#c", "", ""), "#c");
    // The colon belongs to the topic and the brackets to the modes; the line above shows that
    // neither leaves a trace when empty.
    EXPECT_EQ(ChannelTitle("#c", "[+t]", "hi"), "#c [+t]: hi");
    // The limit of 750 applies to the whole title, so the channel name takes up part of the room
    // for the topic.
    EXPECT_EQ(ChannelTitle("#c", "", std::string(800, 'x')).size(), 750u);
}

}  // namespace
}  // namespace zolv::test
