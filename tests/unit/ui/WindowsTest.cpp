// WindowsTest.cpp: window kinds, look-ups, opening with placements, and closing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixture.h"

namespace zolv::test {
namespace {

using Strings = std::vector<std::string>;

// Drives a WindowList on the simulated platform from opening a window by name to closing it. The
// name decides the kind, and with it the window class, the placement and font entries that are
// read, and what happens on closing. Results are read from the creation request kept by the
// simulation (childSpec) and from the window's record. Settings, stored placements and one-shot
// flags have to be set before OpenWindow, which acts on them while opening. The closing tests add
// hooks that record what the window list asks for.
struct KindCase {
    std::string_view name;
    WindowKind kind;
    std::string_view className;
    bool inputLine;
    bool listBox;
};

// Gives the suite its name. GoogleTest builds a new fixture for each test, so windows and stored
// placements do not carry over.
class Windows : public UiFixture {};

// Chats and file-server windows are of kind Query and differ from plain queries by their class
// "ctcp". The prefix must be a whole word: "Get bob notes.txt" is a transfer, while "Getter" is a
// nick.
TEST_F(Windows, KindAndClassFollowTheName) {
    const KindCase cases[] = {
        {"Status Window", WindowKind::Status, "status", true, false},
        {"#zolv", WindowKind::Channel, "channel", true, false},
        {"&local", WindowKind::Channel, "channel", true, false},
        {"bob", WindowKind::Query, "query", true, false},
        {"Message Window", WindowKind::Query, "query", true, false},
        {"Chat bob", WindowKind::Query, "ctcp", true, false},
        {"Serving bob", WindowKind::Query, "ctcp", true, false},
        {"Send bob notes.txt", WindowKind::Transfer, "ctcp", false, false},
        {"Get bob notes.txt", WindowKind::Transfer, "ctcp", false, false},
        {"Getter", WindowKind::Query, "query", true, false},
        {"Channels List", WindowKind::ChannelsList, "list", false, true},
        {"Finger Window", WindowKind::Finger, "finger", false, false},
        {"URL List", WindowKind::UrlList, "url", false, true},
        {"Notify List", WindowKind::NotifyList, "notify", false, true},
        {"Links List", WindowKind::Links, "links", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowId id = windows.OpenWindow(c.name);
        // Stops the test here, because the helpers below dereference what they find for the id.
        ASSERT_TRUE(id);
        EXPECT_EQ(Record(id).kind, c.kind);
        EXPECT_EQ(Shown(id).childSpec.className, c.className);
        EXPECT_EQ(Shown(id).childSpec.name, c.name);
        EXPECT_EQ(Shown(id).childSpec.hasInputLine, c.inputLine);
        EXPECT_EQ(Shown(id).childSpec.hasListBox, c.listBox);
    }
}

TEST_F(Windows, CreationRequestDescribesTheWindow) {
    OpenStatus();
    EXPECT_EQ(Shown(status).childSpec.title, "Status");
    EXPECT_EQ(windows.StatusWindow(), status);

    const WindowId channel = windows.OpenWindow("#zolv");
    EXPECT_TRUE(Shown(channel).childSpec.hasNickList);
    // Scroll bar 16 + "WIWIWIWIWW" at 7 pixels + 3.
    EXPECT_EQ(Record(channel).nickListWidth, 16 + 70 + 3);
    // The platform is asked for the same width that the record keeps, 16 + 70 + 3 = 89.
    EXPECT_EQ(Shown(channel).childSpec.nickListWidth, 89);
    EXPECT_TRUE(Shown(channel).childSpec.acceptsDrops);
    EXPECT_EQ(Record(channel).charWidth, 7);
    EXPECT_EQ(Record(channel).lineHeight, 15);
    // Client 800 less the scroll bar and the nick list.
    EXPECT_EQ(Record(channel).textWidth, 800 - 16 - 89);

    const WindowId messages = windows.OpenWindow("Message Window");
    // The message window opens with the start of a command already in its input line.
    EXPECT_EQ(Shown(messages).childSpec.inputText, "/msg ");
    EXPECT_EQ(windows.ActiveWindow(), messages);
}

TEST_F(Windows, NamesCompareIgnoringAsciiCaseOnly) {
    // Opening does not look for a window of the same name, so a caller that wants to reuse one
    // must look it up first.
    const WindowId channel = windows.OpenWindow("#Zolv[dev]");
    EXPECT_EQ(windows.FindWindowByName("#zOLV[DEV]"), &Record(channel));
    // Brackets and braces are different characters here.
    EXPECT_EQ(windows.FindWindowByName("#zolv{dev}"), nullptr);
    // An empty name or an empty id finds nothing rather than some default window.
    EXPECT_EQ(windows.FindWindowByName(""), nullptr);
    EXPECT_EQ(windows.FindWindowRecord(WindowId{}), nullptr);
    // The first of two equal names is found.
    const WindowId second = windows.OpenWindow("#ZOLV[dev]");
    EXPECT_NE(second, channel);
    EXPECT_EQ(windows.FindWindowByName("#zolv[dev]"), &Record(channel));
}

// The area is 1000 by 700. Integer division takes off 166 and 116, which leaves 834 by 584.
TEST_F(Windows, StatusWindowWithoutStoredPlacementFillsMostOfTheFrame) {
    OpenStatus();
    const Placement& p = Shown(status).childSpec.placement;
    EXPECT_TRUE(p.hasPosition);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 1);
    EXPECT_EQ(p.width, 1000 - 1000 / 6);
    EXPECT_EQ(p.height, 700 - 700 / 6);
}

TEST_F(Windows, StoredPlacementIsFittedIntoTheArea) {
    // A WindowPlacement holds x, width, y, height, with each position beside its size, whereas a
    // Placement holds x, y, width, height. Mind the order when comparing the two.
    windows.Placements().Store("status", {.x = -20, .width = 2000, .y = 900, .height = 50});
    OpenStatus();
    const Placement& p = Shown(status).childSpec.placement;
    // A negative x becomes 0 and the width is cut to the 1000 of the area. A height of 50 is
    // raised to 100, and y is 700 less the stored 50.
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 650);
    EXPECT_EQ(p.width, 1000);
    EXPECT_EQ(p.height, 100);
}

// The text has five numbers in the order x, width, y, height, state. In "x,12abc,,+4,1" the first
// and third fields have no digits and read as 0, while "12abc" gives 12. A number too large for an
// int stops at 2147483647.
TEST(WindowPlacementText, ReadsAsTheSettingsFileHoldsIt) {
    const struct {
        std::string_view text;
        WindowPlacement placement;
    } cases[] = {
        {"10,800,20,600,2", {10, 800, 20, 600, 2}},
        {"-5, 300 ,7,200,0", {-5, 300, 7, 200, 0}},  // blanks before a number, a sign
        {"10,800", {10, 800, 0, 0, 0}},              // missing numbers read as 0
        {"", {}},
        {"x,12abc,,+4,1", {0, 12, 0, 4, 1}},                // each number as far as its digits go
        {"99999999999,1,2,3,4", {2147483647, 1, 2, 3, 4}},  // no overflow
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseWindowPlacement(c.text), c.placement);
    }
    // Writing puts out all five numbers without blanks, so text that was read with blanks comes
    // back in a plainer form.
    EXPECT_EQ(FormatWindowPlacement({-5, 300, 7, 200, 2}), "-5,300,7,200,2");
}

// An entry under the channel's own name gives position and size. Without one, "wchannel" supplies
// the size, its stored position of 500, 500 is passed over, and the window goes to a cascade slot.
// Slot n lies at 22 times n in both directions.
TEST_F(Windows, ChannelsTakeTheirOwnPlaceOrTheCommonSizeAndACascadeSlot) {
    windows.Placements().Store("#kept", {.x = 10, .width = 300, .y = 20, .height = 200});
    windows.Placements().Store("wchannel", {.x = 500, .width = 400, .y = 500, .height = 300});
    const WindowId kept = windows.OpenWindow("#kept");
    const WindowId first = windows.OpenWindow("#one");
    const WindowId second = windows.OpenWindow("#two");
    EXPECT_EQ(Shown(kept).childSpec.placement, (Placement{10, 20, 300, 200, ShowState::Normal, true, true}));
    // The window #kept at 10, 20 does not occupy a slot, so the first cascaded channel still gets
    // slot 1.
    EXPECT_EQ(Shown(first).childSpec.placement, (Placement{22, 22, 400, 300, ShowState::Normal, true, true}));
    EXPECT_EQ(Shown(second).childSpec.placement, (Placement{44, 44, 400, 300, ShowState::Normal, true, true}));
}

TEST_F(Windows, CascadeStartsOverAtTheEdgeAndSkipsTakenSlots) {
    // With a width of 900, slot 4 at 88 ends at 988 and fits. Slot 5 at 110 would end at 1010,
    // beyond the 1000 of the area.
    windows.Placements().Store("wchannel", {.width = 900, .height = 600});
    const WindowId a = windows.OpenWindow("#a");
    windows.OpenWindow("#b");
    windows.OpenWindow("#c");
    windows.OpenWindow("#d");
    // Slot 5 would pass the right edge: the search starts over, and slot 1
    // is free again once #a is minimised.
    sim.ui.SetShowState(a, ShowState::Minimised);
    const WindowId e = windows.OpenWindow("#e");
    EXPECT_EQ(Shown(e).childSpec.placement.x, 22);
    EXPECT_EQ(Shown(e).childSpec.placement.y, 22);
}

// Even slot 1 at 22 would end at 1012, so the position becomes the area less the size: 1000 - 990
// and 700 - 690, which is 10 both ways.
TEST_F(Windows, WindowTooBigForAnySlotEndsAtTheEdge) {
    windows.Placements().Store("wchannel", {.width = 990, .height = 690});
    const WindowId big = windows.OpenWindow("#big");
    EXPECT_EQ(Shown(big).childSpec.placement, (Placement{10, 10, 990, 690, ShowState::Normal, true, true}));
}

// With both flags unset the request leaves position and size to the platform. The status window
// differs, as it has a default of its own.
TEST_F(Windows, WithoutAStoredSizeThePlatformPlacesTheWindow) {
    const WindowId query = windows.OpenWindow("bob");
    EXPECT_FALSE(Shown(query).childSpec.placement.hasPosition);
    EXPECT_FALSE(Shown(query).childSpec.placement.hasSize);
}

// The state is taken over from the window that is active at the time of opening, here the channel,
// though the new window is of another kind.
TEST_F(Windows, NewWindowIsMaximisedWhenTheActiveOneIs) {
    const WindowId channel = windows.OpenWindow("#zolv");
    sim.ui.SetShowState(channel, ShowState::Maximised);
    const WindowId query = windows.OpenWindow("bob");
    EXPECT_EQ(Shown(query).childSpec.placement.state, ShowState::Maximised);
}

TEST_F(Windows, MinimisedOpeningsKeepTheFocusWhereItWas) {
    const WindowId channel = windows.OpenWindow("#zolv");
    // Undoes the fixture's choice of opening queries in view.
    settings.options[Opt::IconifyQueries] = 1;
    const WindowId query = windows.OpenWindow("bob");
    EXPECT_EQ(Shown(query).childSpec.placement.state, ShowState::Minimised);
    // The request must not ask for activation, or the platform would move the focus to a window
    // that opens minimised.
    EXPECT_FALSE(Shown(query).childSpec.activate);
    EXPECT_EQ(windows.ActiveWindow(), channel);
    // Without a stored size a minimised window assumes 500 pixels of text.
    EXPECT_EQ(Record(query).textWidth, 500);
}

TEST_F(Windows, OpenFlagsOfChatsAndTransfers) {
    // Coming from the chat dialog does not make the opening quiet, so the window opens in its
    // normal state.
    const WindowId accepted = windows.OpenWindow("Chat amy", kOpenFromChatDialog);
    EXPECT_EQ(Record(accepted).openQuiet, 0);
    EXPECT_EQ(Shown(accepted).childSpec.placement.state, ShowState::Normal);

    const WindowId quiet = windows.OpenWindow("Chat bob", kOpenQuiet);
    EXPECT_EQ(Shown(quiet).childSpec.placement.state, ShowState::Minimised);

    // With both options set, a chat opened without flags counts as accepted automatically and
    // opens minimised.
    settings.options[Opt::ChatRequestPolicy] = 1;
    settings.options[Opt::MinimiseAcceptedChats] = 1;
    const WindowId automatic = windows.OpenWindow("Chat cat");
    EXPECT_EQ(Shown(automatic).childSpec.placement.state, ShowState::Minimised);
    // File-server windows follow the same rule as chats.
    const WindowId serving = windows.OpenWindow("Serving dan");
    EXPECT_EQ(Shown(serving).childSpec.placement.state, ShowState::Minimised);
    // The dialog flag outweighs the two options, which are still set.
    const WindowId dialogChat = windows.OpenWindow("Chat eve", kOpenFromChatDialog);
    EXPECT_EQ(Shown(dialogChat).childSpec.placement.state, ShowState::Normal);

    windows.Placements().Store("wdccg", {.x = 300, .width = 350, .y = 300, .height = 120});
    // A one-shot request: the next transfer window uses it up, so the second one below opens
    // normally with its stored width.
    windows.minimiseNextTransfer = true;
    const WindowId get = windows.OpenWindow("Get amy a.zip");
    EXPECT_EQ(Shown(get).childSpec.placement.state, ShowState::Minimised);
    EXPECT_FALSE(windows.minimiseNextTransfer);
    // A stored width stands in for the text width while minimised.
    EXPECT_EQ(Record(get).textWidth, 350 - 16);
    const WindowId next = windows.OpenWindow("Get amy b.zip");
    EXPECT_EQ(Shown(next).childSpec.placement.state, ShowState::Normal);
    EXPECT_EQ(Shown(next).childSpec.placement.width, 350);
}

// Font entries are "face,number", where the number holds the weight in its hundreds and the pixel
// height in the rest: 712 is weight 700 at 12 pixels, 208 is weight 200 at 8, and 14 is weight 0
// at 14. A channel's own entry, such as "f#own", comes before "fchannel". A kind without an entry
// gets FixedSys at 12.
TEST_F(Windows, StoredFontsByKindAndChannel) {
    settings.fonts = {{"f#own", "Arial,712"}, {"fchannel", "Helvetica,14"}, {"fquery", "Courier,13"},
                      {"flist", "Times,15"},  {"fstatus", "Arial,0"},       {"fmessage", "Lucida"},
                      {"fdccs", "Verdana,"},  {"fwwwlist", "Tahoma,208"}};
    const struct {
        std::string_view name;
        std::string_view face;
        int pixelHeight;
        int weight;
    } cases[] = {
        {"#own", "Arial", 12, 700},
        {"#other", "Helvetica", 14, 0},
        {"bob", "Courier", 13, 0},
        // A nick that spells another kind's key still takes the query font.
        {"list", "Courier", 13, 0},
        {"Channels List", "Times", 15, 0},
        {"Status Window", "Arial", 12, 0},      // size 0: the face at 12
        {"Message Window", "FixedSys", 12, 0},  // no comma: FixedSys at 12
        {"Send bob a.txt", "Verdana", 12, 0},   // no size: the face at 12
        {"URL List", "Tahoma", 8, 200},
        {"Finger Window", "FixedSys", 12, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowId id = windows.OpenWindow(c.name);
        ASSERT_TRUE(id);
        EXPECT_EQ(Shown(id).childSpec.fontFace, c.face);
        EXPECT_EQ(Shown(id).childSpec.fontPixelHeight, c.pixelHeight);
        EXPECT_EQ(Shown(id).childSpec.fontWeight, c.weight);
    }
}

// The channel's name matches the invited one without regard to case. Opening the window empties
// the field, so a later opening is not affected by the same invitation.
TEST_F(Windows, InvitedChannelOpensMinimisedOnce) {
    windows.autoJoinOnInvite = "#Party";
    const WindowId party = windows.OpenWindow("#party");
    EXPECT_EQ(Shown(party).childSpec.placement.state, ShowState::Minimised);
    EXPECT_TRUE(windows.autoJoinOnInvite.empty());
}

TEST_F(Windows, DesktopFlagsPerKind) {
    // The option is stated the other way round: 0 takes channels out of the frame. The query shows
    // that other kinds do not follow it.
    settings.options[Opt::ChannelInFrame] = 0;  // channels on the desktop
    const WindowId channel = windows.OpenWindow("#desk");
    const WindowId query = windows.OpenWindow("bob");
    EXPECT_TRUE(Shown(channel).childSpec.onDesktop);
    EXPECT_FALSE(Shown(query).childSpec.onDesktop);
}

TEST_F(Windows, FailedCreationReportsInTheStatusWindow) {
    // The status window has to exist first, as the error report is written there.
    OpenStatus();
    sim.ui.FailNextCreate();
    // A failed opening returns an empty id and leaves no record behind. The report is three lines,
    // and the one between the dashes has the error colour.
    EXPECT_FALSE(windows.OpenWindow("#broken"));
    EXPECT_EQ(windows.FindWindowByName("#broken"), nullptr);
    EXPECT_EQ(Lines(status), (Strings{"-", "*** Error opening new window!", "-"}));
    EXPECT_EQ(Record(status).textBuffer[1].Colour(), LineColour::kError);
}

// Stands in for the rest of the program while windows close. The tests set connected and filling
// to steer the answers; the other fields collect the calls in order. Lines and names are stored as
// copies, since a string_view need not outlive the call and the record is gone once its window has
// closed.
class RecordingCloseHooks final : public WindowCloseHooks {
public:
    bool connected = false;
    bool filling = false;
    Strings sent;
    Strings ended;
    int fingerStops = 0;
    int urlSaves = 0;
    bool ChannelsListFilling() const override { return filling; }
    bool ServerConnected() const override { return connected; }
    void SendServerLine(std::string_view line) override { sent.emplace_back(line); }
    void EndSession(const WindowRecord& window) override { ended.push_back(window.name); }
    void StopFinger() override { ++fingerStops; }
    void SaveUrlList() override { ++urlSaves; }
};

// Opens the status window and attaches the hooks before each closing test.
class Closing : public UiFixture {
protected:
    void SetUp() override {
        OpenStatus();
        windows.SetCloseHooks(&hooks);
    }
    // The hooks belong to this class and are destroyed before the window list in the base class,
    // so they are detached first and the list is not left with a dangling pointer.
    void TearDown() override { windows.SetCloseHooks(nullptr); }
    RecordingCloseHooks hooks;
};

// The result says whether the window may close. A refusal beeps and keeps the record.
TEST_F(Closing, StatusWindowNeverCloses) {
    EXPECT_FALSE(windows.QueryCloseWindow(status));
    EXPECT_EQ(sim.ui.Beeps(), 1);
    EXPECT_NE(windows.FindWindowRecord(status), nullptr);
    EXPECT_TRUE(windows.QueryCloseWindow(WindowId{12345}));  // no record: may close
}

TEST_F(Closing, ChannelSendsPartUnlessAlreadyLeft) {
    hooks.connected = true;
    const WindowId chan = windows.OpenWindow("#zolv");
    const WindowId left = windows.OpenWindow("#kicked");
    // Marks the channel as already left, so closing its window must not send a second PART.
    Record(left).parted = true;
    EXPECT_TRUE(windows.QueryCloseWindow(chan));
    EXPECT_TRUE(windows.QueryCloseWindow(left));
    EXPECT_EQ(hooks.sent, (Strings{"PART #zolv\n"}));
    EXPECT_EQ(windows.FindWindowRecord(chan), nullptr);
    // The simulation still answers for a destroyed window, which lets the test look at it after
    // its record is gone.
    EXPECT_TRUE(Shown(chan).destroyed);

    hooks.connected = false;
    const WindowId offline = windows.OpenWindow("#offline");
    windows.QueryCloseWindow(offline);
    // The count stays at the one line sent earlier: without a connection, closing a channel sends
    // nothing.
    EXPECT_EQ(hooks.sent.size(), 1u);
}

// A channel with its own entry leaves both that entry and the common one untouched, even when the
// window was moved. A channel without one writes its place to "wchannel", where later channels
// take their size from.
TEST_F(Closing, ChannelStoresTheCommonPlacementOnlyWithoutItsOwn) {
    windows.Placements().Store("#own", {.x = 5, .width = 300, .y = 5, .height = 200});
    const WindowId own = windows.OpenWindow("#own");
    sim.ui.SetPlacement(own, {40, 50, 310, 210, ShowState::Normal, true, true});
    windows.QueryCloseWindow(own);
    EXPECT_EQ(windows.Placements().Read("#own"), (WindowPlacement{5, 300, 5, 200, 0}));
    EXPECT_EQ(windows.Placements().Read("wchannel"), WindowPlacement{});

    const WindowId other = windows.OpenWindow("#other");
    sim.ui.SetPlacement(other, {40, 50, 310, 210, ShowState::Normal, true, true});
    windows.QueryCloseWindow(other);
    // The same four numbers as above, in the stored order: x 40, width 310, y 50, height 210.
    EXPECT_EQ(windows.Placements().Read("wchannel"), (WindowPlacement{40, 310, 50, 210, 0}));
}

// The fifth number becomes 1 for a minimised window, while the other four stay as stored, so the
// normal place is not lost.
TEST_F(Closing, MinimisedWindowKeepsItsStoredPositionAndNotesTheState) {
    windows.Placements().Store("wquery", {.x = 7, .width = 300, .y = 8, .height = 200});
    const WindowId query = windows.OpenWindow("bob");
    sim.ui.SetShowState(query, ShowState::Minimised);
    windows.QueryCloseWindow(query);
    EXPECT_EQ(windows.Placements().Read("wquery"), (WindowPlacement{7, 300, 8, 200, 1}));
}

TEST_F(Closing, EachKindStoresUnderItsKeyAndEndsItsSession) {
    const struct {
        std::string_view name;
        std::string_view key;
        bool endsSession;
    } cases[] = {
        {"Message Window", "wmessage", false}, {"Chat amy", "wchat", true},
        {"Serving amy", "wserv", true},        {"amy", "wquery", false},
        {"Send amy a.txt", "wdccs", true},     {"Get amy a.txt", "wdccg", true},
        {"Notify List", "wnotify", false},     {"Links List", "wlinks", false},
        {"Channels List", "wlist", false},     {"Finger Window", "wfinger", false},
        {"URL List", "wwwwlist", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared on each turn so that the check below sees this window's session alone.
        hooks.ended.clear();
        const WindowId id = windows.OpenWindow(c.name);
        // Four different numbers, so that two swapped fields would show up in the stored entry.
        sim.ui.SetPlacement(id, {11, 12, 313, 214, ShowState::Normal, true, true});
        EXPECT_TRUE(windows.QueryCloseWindow(id));
        EXPECT_EQ(windows.Placements().Read(c.key), (WindowPlacement{11, 313, 12, 214, 0}));
        EXPECT_EQ(hooks.ended, c.endsSession ? Strings{std::string(c.name)} : Strings{});
    }
    // These counters run over the whole table. A total of one means that the finger stop and the
    // saving of the URL list each happened once in eleven closings.
    EXPECT_EQ(hooks.fingerStops, 1);
    EXPECT_EQ(hooks.urlSaves, 1);
}

// The refusal is temporary: the same call succeeds as soon as the list has stopped filling.
TEST_F(Closing, ChannelsListStaysWhileFilling) {
    const WindowId list = windows.OpenWindow("Channels List");
    hooks.filling = true;
    EXPECT_FALSE(windows.QueryCloseWindow(list));
    EXPECT_EQ(sim.ui.Beeps(), 1);
    hooks.filling = false;
    EXPECT_TRUE(windows.QueryCloseWindow(list));
}

TEST_F(Closing, TheWindowBelowBecomesActive) {
    const WindowId a = windows.OpenWindow("#a");
    const WindowId b = windows.OpenWindow("#b");
    const WindowId c = windows.OpenWindow("#c");
    // Activation decides the order, not the opening. After these two calls #c is on top with #a
    // below it and #b further down, so closing #c leads to #a although #b was opened later.
    windows.OnActivated(a);
    windows.OnActivated(c);
    windows.QueryCloseWindow(c);
    // The list's own idea of the active window, the platform's active window and the input focus
    // have to agree.
    EXPECT_EQ(windows.ActiveWindow(), a);
    EXPECT_EQ(sim.ui.ActiveWindow(), a);
    EXPECT_EQ(sim.ui.FocusedInput(), a);
    windows.QueryCloseWindow(b);  // not active: nothing moves
    EXPECT_EQ(windows.ActiveWindow(), a);
}

// Closing everything includes the status window, which refuses to close on its own. Channels still
// send their PART and chats still end their sessions, as when closed one by one.
TEST_F(Closing, ShutDownClosesEverything) {
    hooks.connected = true;
    windows.OpenWindow("#a");
    windows.OpenWindow("Chat amy");
    windows.CloseAll();
    EXPECT_EQ(windows.size(), 0u);
    EXPECT_EQ(hooks.sent, (Strings{"PART #a\n"}));
    EXPECT_EQ(hooks.ended, (Strings{"Chat amy"}));
    EXPECT_TRUE(Shown(status).destroyed);
    EXPECT_EQ(sim.ui.StrayCalls(), 0);
}

}  // namespace
}  // namespace zolv::test
