// WindowFontsTest.cpp: a window's font chosen from its menu or /font, applied
// to the open window at once and kept for the next run under its kind's key.
#include "Scenario.h"
#include "ui/WindowFonts.h"

namespace zolv::test {
namespace {

WindowId Id(Scenario& s, std::string_view name) {
    const WindowRecord* record = s.core->Windows().FindWindowByName(name);
    return record ? record->id : WindowId{};
}

// Chooses `font` in the open font dialog and presses OK.
void Choose(Scenario& s, const FontChoice& font, bool asDefault = false) {
    // A failed ASSERT returns from this helper only. The calling test runs on, so its later checks
    // may fail as a consequence of the missing dialog.
    ASSERT_NE(s.sim.dialogs.FindOpen("font"), nullptr) << "no font dialog";
    // The choice is written into the dialog's state before the close, because OK takes whatever is
    // there at that moment.
    s.core->FontDialog().font = font;
    s.core->FontDialog().setAsDefault = asDefault;
    ASSERT_TRUE(s.sim.dialogs.UserCloses("font", true));
    s.Settle();
}

// Closes the frame before reading the settings, so the font tests check what the next run would
// find. The scenario is of no further use for window checks after this call.
std::string SavedAfterClose(Scenario& s) {
    EXPECT_TRUE(s.core->CloseFrame(CloseMode::NoQuestions));
    s.Settle();
    return s.SettingsText();
}

TEST(WindowFonts, StoredValuesDecodeIntoFaceHeightAndWeight) {
    struct Case {
        const char* value;
        FontChoice expected;
    };
    // The number packs weight and height: the last two digits are the height, the rest is the
    // weight in hundreds. So 712 is 7 * 100 and 12, and 15 is weight 0 and height 15. A height of
    // 0 or no number falls back to 12, a minus sign is dropped, and 1912 would be weight 1900,
    // which is held at 900.
    const Case cases[] = {
        {"Arial,712", {"Arial", 12, 700}},
        {"Arial,412", {"Arial", 12, 400}},
        {"Courier New,15", {"Courier New", 15, 0}},
        {"Arial", {"FixedSys", 12, 0}},  // no comma: FixedSys at 12
        {"Arial,0", {"Arial", 12, 0}},
        {"Arial,", {"Arial", 12, 0}},
        {"Mono,-14", {"Mono", 14, 0}},
        {"Mono,1912", {"Mono", 12, 900}},  // weights stop at 900
    };
    for (const Case& c : cases) EXPECT_EQ(ParseFontValue(c.value), c.expected) << c.value;
    EXPECT_EQ(FormatFontValue({"Arial", 12, 700}), "Arial,712");
    // Formatting and parsing must undo each other: weight 400 and height 17 become 417 and come
    // back as the same pair.
    EXPECT_EQ(ParseFontValue(FormatFontValue({"DejaVu Sans", 17, 400})), (FontChoice{"DejaVu Sans", 17, 400}));
}

TEST(WindowFonts, TheFontItemAppliesToTheOpenWindowAndIsKeptForTheChannel) {
    std::string saved;
    {
        Scenario s;
        s.Register();
        s.Recv(":alice!a@h JOIN :#zolv");
        const WindowId channel = Id(s, "#zolv");
        s.core->RunWindowCommand(channel, kWindowCmdFont);
        EXPECT_EQ(s.core->FontDialog().defaultText, "channel font");
        // No font is stored for this scenario, so the dialog starts from the built-in default.
        EXPECT_EQ(s.core->FontDialog().font, (FontChoice{"FixedSys", 12, 0}));
        Choose(s, {"DejaVu Sans", 17, 700});
        const sim::SimWindow* window = s.sim.ui.Window(channel);
        EXPECT_EQ(window->fontFace, "DejaVu Sans");
        EXPECT_EQ(window->fontPixelHeight, 17);
        EXPECT_EQ(window->fontWeight, 700);
        // A font change on a channel also concerns its nick list, so the width shown by the front
        // end must still agree with the one in the window's record.
        EXPECT_EQ(window->nickListWidth, s.core->Windows().FindWindowRecord(channel)->nickListWidth);
        saved = SavedAfterClose(s);
    }
    // The channel's own key is "f" followed by its name, and 717 is weight 700 plus height 17.
    // Without the default box ticked, the key shared by all channels must not appear.
    EXPECT_NE(saved.find("f#zolv=DejaVu Sans,717"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("fchannel="), std::string::npos) << saved;

    // The next run opens the channel in it; other channels keep the default.
    Scenario next(saved);
    next.Register();
    next.Recv(":alice!a@h JOIN :#zolv");
    // The second channel is the control: it has no key of its own, so it shows that the stored
    // font did not leak to the whole kind.
    next.Recv(":alice!a@h JOIN :#other");
    EXPECT_EQ(next.sim.ui.Find("#zolv")->childSpec.fontFace, "DejaVu Sans");
    EXPECT_EQ(next.sim.ui.Find("#zolv")->childSpec.fontPixelHeight, 17);
    EXPECT_EQ(next.sim.ui.Find("#other")->childSpec.fontFace, "FixedSys");
}

TEST(WindowFonts, SetAsDefaultReplacesTheChannelsOwnKey) {
    // The stored 14 has no weight digit, which is why the dialog is expected to open with weight
    // 0.
    Scenario s(std::string(kIdentity) + "[Fonts]\nf#zolv=Old Face,14\n");
    s.Register();
    s.Recv(":alice!a@h JOIN :#zolv");
    const WindowId channel = Id(s, "#zolv");
    s.core->RunWindowCommand(channel, kWindowCmdFont);
    EXPECT_EQ(s.core->FontDialog().font, (FontChoice{"Old Face", 14, 0}));
    // Ticking the default box stores the font for all channels and removes this channel's own key.
    // Were the old key left behind, it would win over the new default the next time #zolv opens.
    Choose(s, {"New Face", 13, 400}, true);
    s.Recv(":alice!a@h JOIN :#later");
    EXPECT_EQ(s.sim.ui.Find("#later")->childSpec.fontFace, "New Face");
    const std::string saved = SavedAfterClose(s);
    EXPECT_NE(saved.find("fchannel=New Face,413"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("f#zolv="), std::string::npos) << saved;
}

TEST(WindowFonts, EachKindKeepsItsFontUnderItsKey) {
    struct Case {
        const char* window;
        bool asDefault;
        const char* key;  // null: nothing kept
    };
    // The rows pair a window with the key prefix its font is saved under. The query appears twice
    // because its result depends on the default box: unticked, the font lasts only as long as the
    // window.
    const Case cases[] = {
        {"Status Window", false, "fstatus="},
        {"bob", false, nullptr},  // a query keeps nothing of its own
        {"bob", true, "fquery="},
        {"URL List", false, "fwwwlist="},
    };
    for (const Case& c : cases) {
        Scenario s;
        s.Register();
        s.Recv(":bob!b@h PRIVMSG alice :hi");
        // The URL list is not open at the start, so it is opened for every row; otherwise the
        // look-up by name would find no window for the last one.
        s.core->RunMenuCommand(kCmdUrlList);
        s.Settle();
        const WindowId id = Id(s, c.window);
        ASSERT_TRUE(id) << c.window;
        s.core->RunWindowCommand(id, kWindowCmdFont);
        Choose(s, {"Kept", 11, 400}, c.asDefault);
        EXPECT_EQ(s.sim.ui.Window(id)->fontFace, "Kept") << c.window;
        const std::string saved = SavedAfterClose(s);
        if (c.key) {
            // 411 is weight 400 plus height 11. The check looks for key and value together, so the
            // right font under a wrong key fails.
            EXPECT_NE(saved.find(std::string(c.key) + "Kept,411"), std::string::npos) << c.window << "\n" << saved;
        } else {
            // Here the value alone is searched for, so the query's font may not turn up under any
            // key at all, although the open window did take it.
            EXPECT_EQ(saved.find("Kept,411"), std::string::npos) << c.window << "\n" << saved;
        }
    }
}

TEST(WindowFonts, OneDialogAtATimeAndCancelChangesNothing) {
    Scenario s;
    s.Register();
    const WindowId status = Id(s, "Status Window");
    s.Type("Status Window", "/font");
    ASSERT_NE(s.sim.dialogs.FindOpen("font"), nullptr);
    EXPECT_TRUE(s.core->FontDialog().defaultText.empty());
    const int beeps = s.sim.ui.Beeps();
    s.core->RunWindowCommand(status, kWindowCmdFont);
    // The second request is answered with a beep while the first dialog stays open. The menu and
    // the typed command share this limit.
    EXPECT_EQ(s.sim.ui.Beeps(), beeps + 1);
    // The choice is changed before Cancel so that there is something to throw away; with the font
    // untouched, a Cancel that wrongly applied it could go unnoticed.
    s.core->FontDialog().font = {"Never", 20, 0};
    ASSERT_TRUE(s.sim.dialogs.UserCloses("font", false));
    EXPECT_EQ(s.sim.ui.Window(status)->fontChanges, 0);
    EXPECT_EQ(SavedAfterClose(s).find("Never"), std::string::npos);
}

TEST(WindowFonts, TheTextIsCutAgainForTheNewFont) {
    Scenario s;
    s.Register();
    s.Recv(":alice!a@h JOIN :#zolv");
    const WindowId channel = Id(s, "#zolv");
    // The record pointer is kept across the font change, so the checks below read values updated
    // in place in the same record.
    WindowRecord* record = s.core->Windows().FindWindowRecord(channel);
    const int before = record->charWidth;
    // The simulated front end measures every font alike: a wider one is
    // what the platform reports after the change.
    s.sim.ui.metrics().SetCharWidth(before * 2);
    // The new measures are set before the dialog closes, since the core asks for them when it
    // applies the font. A height of 20 gives a line height of 21: one pixel is added to each line.
    s.sim.ui.metrics().SetHeight(20);
    s.core->RunWindowCommand(channel, kWindowCmdFont);
    Choose(s, {"Wide", 20, 0});
    EXPECT_EQ(record->charWidth, before * 2);
    EXPECT_EQ(record->lineHeight, 21);
    EXPECT_EQ(record->fontName, "Wide");
}

TEST(WindowFonts, ScriptsCannotOpenTheDialog) {
    Scenario s;
    s.Register();
    // The same /font opens the dialog when typed. Only the run mode differs here, so it is the
    // mode that blocks the command.
    s.core->Interpreter().RunCommandLine(s.core->Windows().StatusWindow(), "/font", RunMode::Remote, {});
    EXPECT_EQ(s.sim.dialogs.FindOpen("font"), nullptr);
}

}  // namespace
}  // namespace zolv::test
