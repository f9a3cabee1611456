// OutputTest.cpp: printing into windows: separators, wrapping, trimming, highlights, icons and beeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixture.h"

namespace zolv::test {
namespace {

using Strings = std::vector<std::string>;

// Drives printing through the window list and checks what reaches the text buffer, the log, the
// front end and the hooks. PrintText adds one logical line, which may be cut into several display
// lines that share a group number; PrintLine does the same and adds separators in the status
// window. The result also depends on state set beforehand: options, scroll position, show state
// and the active window. The tests therefore arrange these first and compare counters before and
// after a print.
class Output : public UiFixture {
protected:
    void SetUp() override { OpenStatus(); }
};

TEST_F(Output, StatusLinesShareOneSeparator) {
    // The first line is wrapped in two separators; the second finds one already standing at the
    // end and adds just its closing one, which gives three for two lines.
    windows.PrintLine(status, "one", LineColour::kInfo);
    windows.PrintLine(status, "two", LineColour::kInfo);
    EXPECT_EQ(Lines(status), (Strings{"-", "one", "-", "two", "-"}));

    // A line printed without separators makes the next one open with its own.
    windows.PrintText(status, "three", LineColour::kInfo);
    windows.PrintLine(status, "four", LineColour::kInfo);
    EXPECT_EQ(Lines(status), (Strings{"-", "one", "-", "two", "-", "three", "-", "four", "-"}));
}

TEST_F(Output, NoSeparatorsWhenTheSeparatorIsEmpty) {
    settings.lineSeparator.clear();
    windows.PrintLine(status, "one", LineColour::kInfo);
    windows.PrintLine(status, "two", LineColour::kInfo);
    EXPECT_EQ(Lines(status), (Strings{"one", "two"}));
}

TEST_F(Output, PrintLineElsewhereHasNoSeparators) {
    const WindowId channel = windows.OpenWindow("#zolv");
    windows.PrintLine(channel, "<bob> hi", LineColour::kNormal);
    windows.PrintLine(channel, "<bob> there", LineColour::kNormal);
    EXPECT_EQ(Lines(channel), (Strings{"<bob> hi", "<bob> there"}));
    EXPECT_FALSE(windows.SeparatorShown());
}

class RecordingLog final : public WindowLog {
public:
    // failAfter is the number of writes that succeed before the first failure; the default of -1
    // never fails.
    explicit RecordingLog(Strings& lines, int failAfter = -1) : lines(lines), failAfter(failAfter) {}
    bool WriteLine(std::string_view line) override {
        // Tested before the countdown below: with failAfter 1 the first write lowers it to 0 and
        // succeeds, and the second one fails here. A negative value passes both tests unchanged.
        if (failAfter == 0) return false;
        if (failAfter > 0) --failAfter;
        lines.emplace_back(line);
        return true;
    }

private:
    Strings& lines;
    int failAfter;
};

TEST_F(Output, LongLineKeepsOneGroupAndLogsWithoutIndent) {
    const WindowId channel = windows.OpenWindow("#zolv");
    Strings logged;
    Record(channel).log = std::make_unique<RecordingLog>(logged);
    const std::string text(50, 'x');
    // A hard cut takes the limit plus one character, so 50 characters give 21, 21 and 8. The two
    // blanks of indent come on top of that and are not counted against the limit.
    windows.PrintText(channel, text, LineColour::kNormal, {.wrapColumns = 20, .indent = 2});

    EXPECT_EQ(Lines(channel), (Strings{std::string(21, 'x'), "  " + std::string(21, 'x'), "  " + std::string(8, 'x')}));
    // The log receives the same three pieces but without the blanks, which belong to the display
    // alone.
    EXPECT_EQ(logged, (Strings{std::string(21, 'x'), std::string(21, 'x'), std::string(8, 'x')}));
    const TextBuffer& buffer = Record(channel).textBuffer;
    EXPECT_EQ(buffer[0].Group(), buffer[2].Group());
    EXPECT_FALSE(buffer[0].Continuation());
    EXPECT_TRUE(buffer[1].Continuation());
    // Stream front ends get the logical line once, whole.
    ASSERT_EQ(Shown(channel).printed.size(), 1u);
    EXPECT_EQ(Shown(channel).printed[0].text, text);
    // lineCount counts display lines, so this one logical line adds three.
    EXPECT_EQ(Record(channel).lineCount, 3);
}

TEST_F(Output, ShortLogWriteStopsLoggingSilently) {
    const WindowId channel = windows.OpenWindow("#zolv");
    Strings logged;
    // One write succeeds and the second fails. The window then gives up its log, so "third" is not
    // tried, while the window itself still shows all three lines and no dialog box appears.
    Record(channel).log = std::make_unique<RecordingLog>(logged, 1);
    windows.PrintText(channel, "first", LineColour::kNormal);
    windows.PrintText(channel, "second", LineColour::kNormal);
    windows.PrintText(channel, "third", LineColour::kNormal);
    EXPECT_EQ(logged, (Strings{"first"}));
    EXPECT_EQ(Record(channel).log, nullptr);
    EXPECT_EQ(Lines(channel), (Strings{"first", "second", "third"}));
    EXPECT_TRUE(sim.dialogs.Boxes().empty());
}

TEST_F(Output, LineGroupsRunFrom1To500AndWrap) {
    EXPECT_EQ(windows.NextLineGroup(), 1);
    // With the call above this makes 500 calls, the last of which returns 500; the next one starts
    // again at 1.
    for (int i = 2; i <= 500; ++i) windows.NextLineGroup();
    EXPECT_EQ(windows.NextLineGroup(), 1);
}

TEST_F(Output, ScrolledBackBufferGrowsThenTrimsInOneGo) {
    // 200 is the lowest limit the setting can yield, so the buffer is exactly full after the first
    // loop.
    settings.options[Opt::BufferLines] = 200;
    const WindowId channel = windows.OpenWindow("#zolv");
    for (int i = 0; i < 200; ++i) windows.PrintText(channel, "line " + std::to_string(i), LineColour::kNormal);
    EXPECT_EQ(Record(channel).lineCount, 200);

    // While the reader is scrolled back nothing is trimmed, because dropping old lines would move
    // the text under the reader. The buffer runs to 500 lines, over twice its limit.
    windows.ScrollText(channel, ScrollRequest::LineUp);
    for (int i = 200; i < 500; ++i) windows.PrintText(channel, "line " + std::to_string(i), LineColour::kNormal);
    EXPECT_EQ(Record(channel).lineCount, 500);
    EXPECT_EQ(Lines(channel).front(), "line 0");

    windows.ScrollText(channel, ScrollRequest::Bottom);
    windows.PrintText(channel, "line 500", LineColour::kNormal);
    EXPECT_EQ(Record(channel).lineCount, 200);
    EXPECT_EQ(Record(channel).textBuffer.size(), 200u);
    EXPECT_EQ(Lines(channel).front(), "line 301");
    EXPECT_EQ(Lines(channel).back(), "line 500");
}

// The limit is forced into 200 to 30000 when it is read, so 50 counts as 200 and 31000 as 30000.
TEST_F(Output, BufferSettingIsClampedWhenUsed) {
    settings.options[Opt::BufferLines] = 50;
    EXPECT_EQ(windows.BufferLinesSetting(), 200);
    settings.options[Opt::BufferLines] = 31000;
    EXPECT_EQ(windows.BufferLinesSetting(), 30000);
}

TEST_F(Output, RepaintsOnlyWhenTheNewestLineIsInView) {
    const WindowId channel = windows.OpenWindow("#zolv");
    // 100 lines are more than the window can show, so that PageUp further down has somewhere to
    // go.
    for (int i = 0; i < 100; ++i) windows.PrintText(channel, "filler", LineColour::kNormal);
    const int before = Shown(channel).textInvalidations;
    windows.PrintText(channel, "seen", LineColour::kNormal);
    EXPECT_EQ(Shown(channel).textInvalidations, before + 1);

    windows.ScrollText(channel, ScrollRequest::PageUp);
    // A new base count, since the scroll above repaints the text too.
    const int scrolled = Shown(channel).textInvalidations;
    windows.PrintText(channel, "unseen", LineColour::kNormal);
    EXPECT_EQ(Shown(channel).textInvalidations, scrolled);
    // The range grows underneath the reader; the position stays.
    EXPECT_EQ(Shown(channel).scrollMaximum, Record(channel).scrollMax);
    EXPECT_LT(Record(channel).scrollPos, Record(channel).scrollMax);
}

// Matching ignores letter case but takes blanks literally: "big  news" with two blanks does not
// match "big news". A line is tested only if the caller marks it highlightable.
TEST_F(Output, HighlightWordsColourTheLine) {
    settings.options[Opt::Highlight] = 1;
    settings.highlightWords = {"zolv", "big news"};
    const WindowId channel = windows.OpenWindow("#chat");
    windows.PrintText(channel, "<amy> I use ZOLV daily", LineColour::kNormal, {.highlightable = true});
    windows.PrintText(channel, "<amy> BIG NEWS today", LineColour::kNormal, {.highlightable = true});
    windows.PrintText(channel, "<amy> zolv again", LineColour::kNormal);  // not highlightable
    windows.PrintText(channel, "<amy> big  news", LineColour::kNormal, {.highlightable = true});
    // Words are matched in what the line shows, without its formatting codes.
    windows.PrintText(channel,
                      "<amy> \x02zo\x02\x03"
                      "4lv\x03 is red",
                      LineColour::kNormal, {.highlightable = true});
    const TextBuffer& buffer = Record(channel).textBuffer;
    EXPECT_EQ(buffer[0].Colour(), LineColour::kHighlight);
    EXPECT_EQ(buffer[1].Colour(), LineColour::kHighlight);
    EXPECT_EQ(buffer[2].Colour(), LineColour::kNormal);
    EXPECT_EQ(buffer[3].Colour(), LineColour::kNormal);
    EXPECT_EQ(buffer[4].Colour(), LineColour::kHighlight);
    // The front end is handed the replaced colour, not the one passed to PrintText.
    EXPECT_EQ(Shown(channel).printed[0].colour, LineColour::kHighlight);
    // Colouring alone makes no sound; the beep has an option of its own, which is not set here.
    EXPECT_EQ(sim.ui.Beeps(), 0);
}

// The window is marked beeping and lies in the background, so the request alone would sound, and
// so would the highlight. The two must add up to one beep, not two.
TEST_F(Output, HighlightBeepReplacesTheRequestedBeep) {
    settings.options[Opt::Highlight] = 1;
    settings.options[Opt::BeepOnHighlight] = 1;
    settings.highlightWords = {"zolv"};
    const WindowId channel = windows.OpenWindow("#chat");
    Record(channel).beeping = true;
    windows.SetActiveWindow(status);
    windows.PrintText(channel, "zolv", LineColour::kNormal, {.beepRequest = true, .highlightable = true});
    EXPECT_EQ(sim.ui.Beeps(), 1);
}

TEST_F(Output, HighlightIsOffWithoutTheOption) {
    settings.highlightWords = {"zolv"};
    const WindowId channel = windows.OpenWindow("#chat");
    windows.PrintText(channel, "zolv", LineColour::kNormal, {.highlightable = true});
    EXPECT_EQ(Record(channel).textBuffer[0].Colour(), LineColour::kNormal);
}

// The icon state only rises while the window is minimised, from Nothing through NewText to
// Highlight, and the icon is repainted only when the state changes. The five prints here cause two
// repaints.
TEST_F(Output, IconStateFollowsWhatArrivesWhileMinimised) {
    settings.options[Opt::Highlight] = 1;
    settings.highlightWords = {"alert"};
    const WindowId channel = windows.OpenWindow("#chat");
    windows.PrintText(channel, "while open", LineColour::kNormal);
    EXPECT_EQ(Record(channel).iconState, IconState::Nothing);

    sim.ui.SetShowState(channel, ShowState::Minimised);
    windows.PrintText(channel, "plain", LineColour::kNormal);
    EXPECT_EQ(Record(channel).iconState, IconState::NewText);
    EXPECT_EQ(Shown(channel).iconInvalidations, 1);
    windows.PrintText(channel, "plain again", LineColour::kNormal);
    EXPECT_EQ(Shown(channel).iconInvalidations, 1);  // nothing new to show
    windows.PrintText(channel, "alert!", LineColour::kNormal, {.highlightable = true});
    EXPECT_EQ(Record(channel).iconState, IconState::Highlight);
    // Plain text after a highlight must not lower the state, or the user would miss the highlight.
    windows.PrintText(channel, "plain after", LineColour::kNormal);
    EXPECT_EQ(Record(channel).iconState, IconState::Highlight);
    EXPECT_EQ(Shown(channel).iconInvalidations, 2);

    sim.ui.SetShowState(channel, ShowState::Normal);
    // The simulated show state changes without telling the window list, so the resize notice is
    // sent by hand; the state has been cleared once it returns.
    windows.OnResize(channel);
    EXPECT_EQ(Record(channel).iconState, IconState::Nothing);
}

// The window title makes this a transfer window; its text still prints while minimised but leaves
// the icon state alone.
TEST_F(Output, TransferWindowsGetNoIconState) {
    const WindowId send = windows.OpenWindow("Send bob file.txt");
    sim.ui.SetShowState(send, ShowState::Minimised);
    windows.PrintText(send, "progress", LineColour::kNormal);
    EXPECT_EQ(Record(send).iconState, IconState::Nothing);
}

// The defaults describe a plain background window in an active frame, showing its newest line and
// expecting no beep. A case then names only what differs.
struct BeepCase {
    std::string_view name;
    bool request = false;
    bool beeping = false;
    bool active = false;
    bool frameActive = true;
    bool scrolledBack = false;
    bool minimised = false;
    int openQuiet = 0;
    bool sequenceRunning = false;
    int beeps = 0;
};

// Lets a case pretend that a beep sequence is playing, during which a print adds no beep of its
// own.
class SequenceHooks final : public OutputHooks {
public:
    bool running = false;
    bool BeepSequenceRunning() const override { return running; }
};

// A requested beep sounds in a window marked beeping unless the user is already looking at it,
// that is, unless it is active in an active frame. Being scrolled back sounds even without a
// request. A quiet window or a running sequence silences both.
TEST_F(Output, BeepsFollowTheWindowAndTheRequest) {
    const BeepCase cases[] = {
        {.name = "NoRequestNoBeep", .beeping = true},
        {.name = "BeepingWindowInBackground", .request = true, .beeping = true, .beeps = 1},
        {.name = "BeepingWindowInFront", .request = true, .beeping = true, .active = true},
        {.name = "BeepingWindowInFrontOfInactiveFrame",
         .request = true,
         .beeping = true,
         .active = true,
         .frameActive = false,
         .beeps = 1},
        {.name = "NotBeeping", .request = true},
        {.name = "ScrolledBackBeepsWithoutRequest", .scrolledBack = true, .beeps = 1},
        {.name = "QuietWindowNeverBeeps", .request = true, .beeping = true, .scrolledBack = true, .openQuiet = 1},
        {.name = "SequencePlaying", .request = true, .beeping = true, .sequenceRunning = true},
        {.name = "MinimisedBeepingWindow", .request = true, .beeping = true, .minimised = true, .beeps = 1},
    };
    SequenceHooks hooks;
    windows.SetOutputHooks(&hooks);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowId channel = windows.OpenWindow("#beeps");
        // 60 lines overfill the window; with fewer than a full view LineUp could not scroll back.
        for (int i = 0; i < 60; ++i) windows.PrintText(channel, "filler", LineColour::kNormal);
        WindowRecord& record = Record(channel);
        record.beeping = c.beeping;
        record.openQuiet = c.openQuiet;
        windows.SetActiveWindow(c.active ? channel : status);
        sim.ui.SetFrameActive(c.frameActive);
        if (c.scrolledBack) windows.ScrollText(channel, ScrollRequest::LineUp);
        if (c.minimised) sim.ui.SetShowState(channel, ShowState::Minimised);
        hooks.running = c.sequenceRunning;
        // Read after the setup, so that sounds from opening, filling or scrolling the window do
        // not count.
        const int before = sim.ui.Beeps();
        windows.PrintText(channel, "<bob> ping", LineColour::kNormal, {.beepRequest = c.request});
        EXPECT_EQ(sim.ui.Beeps() - before, c.beeps);
        // Closing the window lets the next case open "#beeps" afresh, without the flags and scroll
        // position left by this one.
        windows.QueryCloseWindow(channel);
    }
    // The hooks object is local to the test while the window list belongs to the fixture, so the
    // pointer is taken back before the object goes.
    windows.SetOutputHooks(nullptr);
}

// Same situation as the ScrolledBackBeepsWithoutRequest case above, but with the option off. That
// case never sets the option, so it is on by default in these tests.
TEST_F(Output, ScrolledBackBeepNeedsItsOption) {
    settings.options[Opt::BeepWhenScrolledBack] = 0;
    const WindowId channel = windows.OpenWindow("#quiet");
    for (int i = 0; i < 60; ++i) windows.PrintText(channel, "filler", LineColour::kNormal);
    windows.ScrollText(channel, ScrollRequest::LineUp);
    windows.PrintText(channel, "more", LineColour::kNormal);
    EXPECT_EQ(sim.ui.Beeps(), 0);
}

// Keeps the window name with the text, which shows both which window was reported and exactly what
// text was passed.
class CatchingHooks final : public OutputHooks {
public:
    Strings caught;
    void CatchUrls(const WindowRecord& window, std::string_view text) override {
        caught.push_back(window.name + ": " + std::string(text));
    }
};

TEST_F(Output, UrlCatcherSeesLinesOnlyWhenOn) {
    CatchingHooks hooks;
    windows.SetOutputHooks(&hooks);
    const WindowId channel = windows.OpenWindow("#links");
    windows.PrintText(channel, "see http://127.0.0.1/", LineColour::kNormal);
    settings.options[Opt::UrlCatcher] = 1;
    windows.PrintText(channel, "and http://127.0.0.1/b", LineColour::kNormal);
    // The codes for underline, colour 12 and reset are stripped before the hook sees the text. The
    // literal is split because a hex escape takes in every hex digit after it, so the 1 and 2 of
    // the colour number would otherwise become part of \x03.
    windows.PrintText(channel,
                      "\x1F\x03"
                      "12http://127.0.0.1/c\x0F!",
                      LineColour::kNormal);
    EXPECT_EQ(hooks.caught, (Strings{"#links: and http://127.0.0.1/b", "#links: http://127.0.0.1/c!"}));
    windows.SetOutputHooks(nullptr);
}

// Neither an id that was never opened nor a default one may reach the front end, which counts
// calls for windows it does not know as stray.
TEST_F(Output, EmptyTextAndUnknownWindowsPrintNothing) {
    windows.PrintText(status, "", LineColour::kNormal);
    windows.PrintText(WindowId{999}, "lost", LineColour::kNormal);
    windows.PrintLine(WindowId{}, "lost", LineColour::kNormal);
    EXPECT_TRUE(Lines(status).empty());
    EXPECT_EQ(sim.ui.StrayCalls(), 0);
}

TEST_F(Output, TimestampsEventsWhenAsked) {
    sim.clock.SetWallClock(1767258300);  // 09:05 UTC
    EXPECT_EQ(windows.TimestampText("*** bob has joined"), "*** bob has joined");
    settings.options[Opt::TimestampEvents] = 1;
    // The hour is written without a leading zero, the minute with one.
    EXPECT_EQ(windows.TimestampText("*** bob has joined"), "[9:05] *** bob has joined");
    // The base is noon UTC; 11 hours and 59 minutes more give 23:59.
    sim.clock.SetWallClock(1767268800 + 3600 * 11 + 59 * 60);  // 23:59
    EXPECT_EQ(windows.TimestampText("x"), "[23:59] x");
}

}  // namespace
}  // namespace zolv::test
