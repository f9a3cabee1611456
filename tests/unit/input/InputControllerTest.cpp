// InputControllerTest.cpp: the input line, keys, Tab, double-clicks, popups and drops on a fake host.
#include "ui/InputController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InputFixture.h"

namespace zolv {
namespace {

using test::InputFixture;
using test::RunCall;

// --- Submitting the input line ---------------------------------------------

TEST_F(InputFixture, EnterRunsTheLineClearsTheBoxAndRemembersIt) {
    const WindowId chan = Open("#zolv");
    sim.ui.TypeInto(chan, "hello there");
    // The fake host's clock. A value this distinct shows that the time of the last input is taken
    // from the host.
    host.now = 4242;
    // The arguments are the window, the lines from its box, and whether Ctrl was held. The box was
    // filled first so that its clearing can be seen.
    input.SubmitInput(chan, {"hello there"}, false);
    // A RunCall holds the window, the line, the run mode and the parameters. Typed lines carry no
    // parameters.
    EXPECT_EQ(host.runs, (std::vector<RunCall>{{chan, "hello there", RunMode::Typed, ""}}));
    EXPECT_EQ(Input(chan), "");
    ASSERT_EQ(Record(chan).inputHistory.size(), 1u);
    EXPECT_EQ(Record(chan).inputHistory[0], "hello there");
    EXPECT_EQ(input.LastInputLine(), "hello there");
    EXPECT_EQ(input.LastInputTime(), 4242);
    EXPECT_EQ(Beeps(), 0);
}

TEST_F(InputFixture, CtrlEnterSaysTheLineAsPlainText) {
    const WindowId chan = Open("#zolv");
    // The line starts with a slash, so only the last argument keeps it from being run as a
    // command.
    input.SubmitInput(chan, {"/not a command"}, true);
    ASSERT_EQ(host.runs.size(), 1u);
    EXPECT_EQ(host.runs[0].mode, RunMode::PlainText);
}

TEST_F(InputFixture, EmptyLineBeepsAndRunsNothing) {
    const WindowId chan = Open("#zolv");
    sim.ui.TypeInto(chan, "");
    input.SubmitInput(chan, {""}, false);
    EXPECT_TRUE(host.runs.empty());
    EXPECT_EQ(Beeps(), 1);
    // A window that does not exist is treated like an empty line: a beep and no run, even though
    // there is text.
    input.SubmitInput(WindowId{999}, {"lost"}, false);  // no such window
    EXPECT_TRUE(host.runs.empty());
    EXPECT_EQ(Beeps(), 2);
}

TEST_F(InputFixture, SlashAloneRecallsThePreviousLineAndSlashBangTheLastInput) {
    const WindowId chan = Open("#zolv");
    // Starts like a recall but is an ordinary command: just "/" and "/!" alone are special, and
    // the missing beep shows that this was not taken for a failed recall.
    input.SubmitInput(chan, {"/bang"}, false);
    EXPECT_EQ(Beeps(), 0);
    input.SubmitInput(chan, {"first"}, false);
    input.SubmitInput(chan, {"second"}, false);
    // Cleared so that the check further down proves that a recall fills the box and runs nothing.
    host.runs.clear();
    input.SubmitInput(chan, {"/"}, false);
    EXPECT_EQ(Input(chan), "second");
    // Still "second" and not "/", because a recall is not itself remembered as the last input.
    input.SubmitInput(chan, {"/!"}, false);
    EXPECT_EQ(Input(chan), "second");
    EXPECT_TRUE(host.runs.empty());
    // In a new window the last input is program-wide; the history is not.
    const WindowId query = Open("bob");
    input.SubmitInput(query, {"/!"}, false);
    EXPECT_EQ(Input(query), "second");
    // The recall through "/!" added nothing to this window's history either, so there is no
    // previous line to bring back.
    input.SubmitInput(query, {"/"}, false);
    EXPECT_EQ(Beeps(), 1);  // bob's history is empty
}

TEST_F(InputFixture, SlashBangWithNothingTypedYetBeeps) {
    const WindowId chan = Open("#zolv");
    input.SubmitInput(chan, {"/!"}, false);
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(Input(chan), "");
}

TEST_F(InputFixture, PastedLinesRunInOrderAndOnlyTheFirstIsRemembered) {
    const WindowId chan = Open("#zolv");
    // The empty line between the others is skipped and does not end the run. The history gets one
    // entry for the whole paste.
    input.SubmitInput(chan, {"one", "", "two", "three"}, false);
    EXPECT_EQ(host.runs, (std::vector<RunCall>{{chan, "one", RunMode::Typed, ""},
                                               {chan, "two", RunMode::Typed, ""},
                                               {chan, "three", RunMode::Typed, ""}}));
    ASSERT_EQ(Record(chan).inputHistory.size(), 1u);
    EXPECT_EQ(input.LastInputLine(), "one");
}

TEST_F(InputFixture, MessageWindowRunsOnlyTheFirstLineAndOffersMsg) {
    const WindowId messages = Open("Message Window");
    // The second line is dropped, not kept for later. The box is left with "/msg " in place of
    // being emptied, so that the next message can be addressed at once.
    input.SubmitInput(messages, {"/msg amy hi", "/msg bob hi"}, false);
    EXPECT_EQ(host.runs, (std::vector<RunCall>{{messages, "/msg amy hi", RunMode::Typed, ""}}));
    EXPECT_EQ(Input(messages), "/msg ");
}

TEST_F(InputFixture, ALineThatClosesItsWindowEndsTheRun) {
    const WindowId chan = Open("#zolv");
    // Closes the window from inside the run, as a /part would. SubmitInput therefore has to look
    // for the window again before it takes the next line.
    host.onRun = [&](const RunCall&) {
        windows.QueryCloseWindow(chan);
        // Reports success, so that the missing window is the only reason left for "after" not to
        // run.
        return kRunCompleted;
    };
    input.SubmitInput(chan, {"/part", "after"}, false);
    EXPECT_EQ(host.runs.size(), 1u);
}

TEST_F(InputFixture, LongLinesAreCutTo650BytesWithoutSplittingACharacter) {
    const WindowId chan = Open("#zolv");
    // 649 bytes then a two-byte character: the cut falls before it.
    const std::string text = std::string(649, 'a') + "\xC3\xA9" + "tail";
    input.SubmitInput(chan, {text}, false);
    ASSERT_EQ(host.runs.size(), 1u);
    EXPECT_EQ(host.runs[0].line, std::string(649, 'a'));
}

TEST_F(InputFixture, WarnsFrom571CharactersOn) {
    const WindowId chan = Open("#zolv");
    const struct {
        const char* name;
        std::string text;
        // How many beeps this text alone should add. The third row is 611 characters long in all,
        // but its first line has 10, so it stays quiet.
        int beeps;
    } cases[] = {
        {"570 letters", std::string(570, 'x'), 0},
        {"571 letters", std::string(571, 'x'), 1},
        {"only the first line counts", std::string(10, 'x') + "\n" + std::string(600, 'y'), 0},
        {"characters, not bytes",
         [] {
             // Builds 570 two-byte characters, 1140 bytes in all. A count of bytes would be far
             // over the limit and would beep.
             std::string s;
             for (int i = 0; i < 570; ++i) s += "\xC3\xA9";
             return s;
         }(),
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The beep counter runs on for the whole test, so each row compares it with the value from
        // just before.
        const int before = Beeps();
        input.InputEdited(chan, c.text);
        EXPECT_EQ(Beeps() - before, c.beeps);
    }
}

// --- Tab through the recent senders ------------------------------------------

TEST_F(InputFixture, TabCyclesNewestToOldestThenEmptiesTheLine) {
    const WindowId chan = Open("#zolv");
    // The list runs from the oldest sender to the newest, so eve at the end is the one offered
    // first.
    host.senders = {"amy", "bob", "cat", "dan", "eve"};
    for (const char* expected : {"/msg eve ", "/msg dan ", "/msg cat ", "/msg bob ", "/msg amy "}) {
        input.CycleRecentSender(chan);
        EXPECT_EQ(Input(chan), expected);
    }
    // One step past amy, the oldest, leaves the line empty without a beep. The step after that
    // starts over at the newest.
    input.CycleRecentSender(chan);
    EXPECT_EQ(Input(chan), "");
    input.CycleRecentSender(chan);
    EXPECT_EQ(Input(chan), "/msg eve ");
    EXPECT_EQ(Beeps(), 0);
}

TEST_F(InputFixture, TabInTheMessageWindowRestartsAtMsg) {
    const WindowId messages = Open("Message Window");
    host.senders = {"amy"};
    input.CycleRecentSender(messages);
    EXPECT_EQ(Input(messages), "/msg amy ");
    // After the last sender this window goes back to "/msg " where a channel gets an empty line.
    input.CycleRecentSender(messages);
    EXPECT_EQ(Input(messages), "/msg ");
}

TEST_F(InputFixture, TabFollowsTheMarkedSenderWhenTheListMoves) {
    const WindowId chan = Open("#zolv");
    host.senders = {"amy", "bob", "cat"};
    input.CycleRecentSender(chan);  // cat
    input.CycleRecentSender(chan);  // bob
    // bob writes again: he is the newest now and keeps the mark.
    host.senders = {"amy", "cat", "bob"};
    // The mark follows the name. bob is now at index 2 and the next older sender is cat. A
    // remembered index of 1 would have gone on to amy instead.
    input.CycleRecentSender(chan);
    EXPECT_EQ(Input(chan), "/msg cat ");
    // A submitted line ends the cycle: Tab starts again at the newest.
    input.SubmitInput(chan, {"hi"}, false);
    input.CycleRecentSender(chan);
    EXPECT_EQ(Input(chan), "/msg bob ");
}

TEST_F(InputFixture, TabWithoutSendersOrInputLineBeeps) {
    const WindowId chan = Open("#zolv");
    input.CycleRecentSender(chan);
    EXPECT_EQ(Beeps(), 1);
    host.senders = {"amy"};
    // This window has no input line to write into, so having a sender to offer does not help.
    const WindowId list = Open("Channels List");
    input.CycleRecentSender(list);
    EXPECT_EQ(Beeps(), 2);
}

TEST_F(InputFixture, TabAcceleratorCyclesInTheActiveWindow) {
    const WindowId chan = Open("#zolv");
    // An accelerator names no window, so the command goes to the active one, which has to be set
    // first.
    windows.SetActiveWindow(chan);
    host.senders = {"amy"};
    EXPECT_TRUE(input.RunAccelerator(kCmdCycleSender));
    EXPECT_EQ(Input(chan), "/msg amy ");
}

// --- Tab on a partial word in a channel ---------------------------------------

class CompletionTest : public InputFixture {
protected:
    CompletionTest() {
        // chan already exists here: its initialiser runs before the constructor's body.
        windows.SetActiveWindow(chan);
        // Three rows start with a, b or c alone, others have rank marks or characters that are
        // special in nicks. The marks @ and + are no part of the nick, so amy and [al]\x are what
        // gets completed.
        host.rows[chan] = {"@amy", "+[al]\\x", "alice", "al", "bob", "Carl{}|^"};
        host.senders = {"dan", "eve"};
    }
    // 'T' is Tab (the frame's accelerator), 'S' Shift+Tab from the input line.
    void Press(std::string_view keys) {
        // Both branches expect the key to be taken. Shift+Tab is taken only while there is a word
        // to complete or a cycle to step through, so a case without either cannot use 'S'.
        for (char k : keys) {
            if (k == 'T') {
                EXPECT_TRUE(input.RunAccelerator(kCmdCycleSender));
            } else {
                EXPECT_TRUE(input.KeyDown(chan, Control::InputLine, KeyEvent{.key = Key::Tab, .shift = true}));
            }
        }
    }
    std::size_t Caret() const { return sim.ui.InputCaret(chan); }
    // Opened where it is declared, so that the constructor and every test can use the same channel
    // window.
    WindowId chan = Open("#zolv");
};

TEST_F(CompletionTest, CompletesEachCase) {
    // Stands for "at the end of the text", in the caret put in as well as in the one expected.
    constexpr std::size_t kEnd = std::string::npos;
    const struct {
        std::string_view name, typed;
        std::size_t caret;
        // A nick at the start of a line gets a comma and a blank, and one further in gets just a
        // blank. That is why "bo" becomes "bob, " but "ping am" becomes "ping amy ".
        std::string_view keys, want;
        // Needed where text follows the word. "see b later" with the caret at 5 becomes "see bob
        // later": the nick ends at 7, the blank already there is used, and the caret goes to 8. At
        // the start of a line "bob," ends at 4, so the caret goes to 5.
        std::size_t wantCaret;  // kEnd: at the end of `want`
        int beeps;
    } cases[] = {
        {"UniqueAtStart", "bo", kEnd, "T", "bob, ", kEnd, 0},
        {"ShortestFirst", "al", kEnd, "T", "al, ", kEnd, 0},
        // "a" matches amy, alice and al in the list's order; al is the shortest.
        {"ThenTheListsOrder", "a", kEnd, "TT", "amy, ", kEnd, 0},
        {"ThirdMatch", "a", kEnd, "TTT", "alice, ", kEnd, 0},
        {"WrapsRound", "a", kEnd, "TTTT", "al, ", kEnd, 0},
        {"ShiftTabGoesBack", "a", kEnd, "TTTS", "amy, ", kEnd, 0},
        {"ShiftTabWrapsBack", "a", kEnd, "TS", "alice, ", kEnd, 0},
        {"FirstShiftTabOffersTheShortest", "a", kEnd, "S", "al, ", kEnd, 0},
        {"IgnoresCase", "BO", kEnd, "T", "bob, ", kEnd, 0},
        {"BracketsAndBackslash", "[a", kEnd, "T", "[al]\\x, ", kEnd, 0},
        {"BracesCaretAndBar", "hey carl{}", kEnd, "T", "hey Carl{}|^ ", kEnd, 0},
        {"InTheMiddleABlankFollows", "ping am", kEnd, "T", "ping amy ", kEnd, 0},
        {"AfterAComma", "amy,bo", kEnd, "T", "amy,bob ", kEnd, 0},
        {"SecondLineOfTheTwoLineBox", "hi\nbo", kEnd, "T", "hi\nbob, ", kEnd, 0},
        // The blank behind the caret is used, and the caret goes past it.
        {"BeforeTheRestOfTheLine", "see b later", 5, "T", "see bob later", 8, 0},
        {"CycleKeepsTheRest", "see a later", 5, "TT", "see amy later", 8, 0},
        {"AtTheStartBeforeText", "b said so", 1, "T", "bob, said so", 5, 0},
        {"NoMatchBeepsAndKeepsTheLine", "see zz", kEnd, "T", "see zz", kEnd, 1},
        {"RankMarksAreNoPartOfNicks", "@a", kEnd, "T", "@a", kEnd, 1},
        // No partial word before the caret, or a command line: the senders.
        {"EmptyLine", "", kEnd, "T", "/msg eve ", kEnd, 0},
        {"AfterABlank", "hello ", kEnd, "TT", "/msg dan ", kEnd, 0},
        {"CaretAtTheStart", "bo", 0, "T", "/msg eve ", kEnd, 0},
        {"CommandLine", "/op bo", kEnd, "T", "/msg eve ", kEnd, 0},
        {"SendersThroughTheEnd", "", kEnd, "TTT", "", kEnd, 0},
        {"SendersBack", "", kEnd, "TTS", "/msg eve ", kEnd, 0},
        {"SendersBackPastTheNewest", "", kEnd, "TS", "", kEnd, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        input.SubmitInput(chan, {"reset"}, false);  // ends any cycle
        // Read after the reset line has been submitted, so that only the beeps of this row's keys
        // are counted.
        const int before = Beeps();
        sim.ui.TypeInto(chan, c.typed, c.caret);
        Press(c.keys);
        EXPECT_EQ(Input(chan), c.want);
        // kEnd is turned into the length of the expected text, since the box reports a real
        // position.
        EXPECT_EQ(Caret(), c.wantCaret == kEnd ? c.want.size() : c.wantCaret);
        EXPECT_EQ(Beeps() - before, c.beeps);
    }
}

TEST_F(CompletionTest, AnEditBetweenTabsStartsAfresh) {
    sim.ui.TypeInto(chan, "a");
    Press("T");
    EXPECT_EQ(Input(chan), "al, ");
    // The text is no longer what the last Tab left behind, so the cycle over the matches of "a" is
    // dropped. The word before the caret is now b, and it stands inside the line, so only a blank
    // follows bob.
    sim.ui.TypeInto(chan, "al, b");
    Press("T");
    EXPECT_EQ(Input(chan), "al, bob ");
    // Moving the caret is an edit too: with nothing before it, Tab is the
    // senders' again.
    sim.ui.TypeInto(chan, "a");
    Press("T");
    // The same text as the completion left, with the caret moved to 0. Comparing the text alone
    // would miss this and would carry on with the old cycle.
    sim.ui.TypeInto(chan, "al, ", 0);
    Press("T");
    EXPECT_EQ(Input(chan), "/msg eve ");
}

TEST_F(CompletionTest, TheCycleKeepsItsMatchesWhenTheListChanges) {
    sim.ui.TypeInto(chan, "a");
    Press("T");
    // The matches were collected at the first Tab. The second Tab offers amy from that collection
    // although she is no longer in the list.
    host.rows[chan] = {"bob"};  // everyone else left
    Press("T");
    EXPECT_EQ(Input(chan), "amy, ");
}

TEST_F(CompletionTest, ShiftTabWithNothingUnderWayIsLeftToTheWindow) {
    // False: the front end moves the focus to the nick list.
    sim.ui.TypeInto(chan, "hello ");
    EXPECT_FALSE(input.KeyDown(chan, Control::InputLine, KeyEvent{.key = Key::Tab, .shift = true}));
    EXPECT_EQ(Input(chan), "hello ");
    EXPECT_FALSE(input.KeyDown(chan, Control::NickList, KeyEvent{.key = Key::Tab, .shift = true}));
    EXPECT_EQ(Beeps(), 0);
}

TEST_F(CompletionTest, OtherWindowsCycleTheSendersAsBefore) {
    const WindowId query = Open("bob");
    // The query has a row that "bo" would match, so the senders are offered because of the kind of
    // window and not for lack of a match.
    host.rows[query] = {"bob"};
    sim.ui.TypeInto(query, "bo");
    input.CompleteInput(query, false);
    EXPECT_EQ(Input(query), "/msg eve ");
}

// --- Keys before the controls -------------------------------------------------

TEST_F(InputFixture, UpAndDownWalkTheHistoryOnlyInASingleLineBox) {
    const WindowId chan = Open("#zolv");
    // True means that the key was taken and must not reach the control. That holds for the failed
    // recall too, which beeps.
    EXPECT_TRUE(input.KeyDown(chan, Control::InputLine, KeyEvent{.key = Key::Up}));
    EXPECT_EQ(Beeps(), 1);  // empty history
    for (const char* line : {"a", "b", "c"}) input.SubmitInput(chan, {line}, false);
    for (const char* expected : {"c", "b", "a"}) {
        EXPECT_TRUE(input.KeyDown(chan, Control::InputLine, KeyEvent{.key = Key::Up}));
        EXPECT_EQ(Input(chan), expected);
    }
    // The line stays at the oldest entry: the two Down keys that follow lead from "a" to "b" and
    // on to "c".
    EXPECT_TRUE(input.KeyDown(chan, Control::InputLine, KeyEvent{.key = Key::Up}));
    EXPECT_EQ(Beeps(), 2);  // past the oldest
    input.KeyDown(chan, Control::InputLine, KeyEvent{.key = Key::Down});
    input.KeyDown(chan, Control::InputLine, KeyEvent{.key = Key::Down});
    EXPECT_EQ(Input(chan), "c");
    // One step below the newest entry empties the line, which is the way out of the history.
    input.KeyDown(chan, Control::InputLine, KeyEvent{.key = Key::Down});
    EXPECT_EQ(Input(chan), "");

    // The two-line box keeps the arrows for its caret; the status window
    // never has that box.
    settings.options[Opt::MultiLineInput] = 1;
    EXPECT_FALSE(input.KeyDown(chan, Control::InputLine, KeyEvent{.key = Key::Up}));
    input.SubmitInput(status, {"/lusers"}, false);
    EXPECT_TRUE(input.KeyDown(status, Control::InputLine, KeyEvent{.key = Key::Up}));
    EXPECT_EQ(Input(status), "/lusers");
    // Arrows elsewhere move the list selection as usual.
    EXPECT_FALSE(input.KeyDown(chan, Control::NickList, KeyEvent{.key = Key::Down}));
}

TEST_F(InputFixture, EnterOnTheNickListRunsTheNickListCommand) {
    const WindowId chan = Open("#zolv");
    host.rows[chan] = {"@amy", "+bob", "cat"};
    // The selection holds row numbers, so 1 is "+bob". The command gets the nick without its rank
    // mark.
    host.selection[chan] = {1};
    EXPECT_TRUE(input.KeyDown(chan, Control::NickList, KeyEvent{.key = Key::Enter}));
    EXPECT_EQ(host.runs, (std::vector<RunCall>{{chan, "/query $1", RunMode::Script, "bob"}}));
    host.selection[chan] = {};
    // The key is taken even with nothing selected. A beep tells the user that no command was run.
    EXPECT_TRUE(input.KeyDown(chan, Control::NickList, KeyEvent{.key = Key::Enter}));
    EXPECT_EQ(Beeps(), 1);
    EXPECT_FALSE(input.KeyDown(chan, Control::TextArea, KeyEvent{.key = Key::Enter}));
}

TEST_F(InputFixture, SpaceOnAListOpensItsPopupAtTheListMiddle) {
    const WindowId chan = Open("#zolv");
    host.rows[chan] = {"@amy"};
    host.selection[chan] = {0};
    // One item, so the menu's height is that of a single row, which the check of y below relies
    // on.
    host.userPopups[PopupKind::NickList] = {PopupItem{.command = 2424, .text = "Whois"}};
    EXPECT_TRUE(input.KeyDown(chan, Control::NickList, KeyEvent{.key = Key::Space}));
    ASSERT_EQ(host.popups.size(), 1u);
    EXPECT_TRUE(host.popups[0].fromNickList);
    // Works out the list's place from the same window record and client size, so the expected
    // middle follows the layout and is no fixed number.
    const ChildLayout layout = windows.LayoutChildControls(Record(chan), sim.ui.ClientSize(chan));
    const int middleX = (layout.listBox.left + layout.listBox.right) / 2;
    const int middleY = (layout.listBox.top + layout.listBox.bottom) / 2;
    EXPECT_EQ(host.popups[0].x, PlacePopup(host.popups[0].items, host.fixedFont, middleX, middleY, false).x);
    // An item is 15 pixels high, so a menu of one item centred on the list starts 15 / 2 = 7
    // pixels above the middle.
    EXPECT_EQ(host.popups[0].y, middleY - 15 / 2);
}

TEST_F(InputFixture, InsertAndDeleteGoToTheUrlList) {
    const WindowId urls = Open("URL List");
    // The selected row number is passed along with the action, so both keys act on row 2.
    host.selection[urls] = {2};
    EXPECT_TRUE(input.KeyDown(urls, Control::ListBox, KeyEvent{.key = Key::Insert}));
    EXPECT_TRUE(input.KeyDown(urls, Control::ListBox, KeyEvent{.key = Key::Delete}));
    EXPECT_EQ(host.listActions,
              (std::vector<std::pair<ListAction, int>>{{ListAction::Insert, 2}, {ListAction::Delete, 2}}));
    const WindowId chan = Open("#zolv");
    // Only the list takes this key. In an input line it has to reach the box, or text could not be
    // deleted there.
    EXPECT_FALSE(input.KeyDown(chan, Control::InputLine, KeyEvent{.key = Key::Delete}));
}

TEST_F(InputFixture, UpAndDownScrollTheFingerWindow) {
    const WindowId finger = Open("Finger Window");
    // Enough lines to overflow the window. The check of the bottom position below makes sure of
    // it, because without overflow neither arrow could move the text.
    for (int i = 0; i < 100; ++i) windows.PrintLine(finger, "line " + std::to_string(i), 0);
    const int bottom = Record(finger).scrollPos;
    ASSERT_GT(bottom, 0);
    // This window is scrolled by the arrows one line at a time, so Up and then Down end where they
    // began.
    EXPECT_TRUE(input.KeyDown(finger, Control::Window, KeyEvent{.key = Key::Up}));
    EXPECT_EQ(Record(finger).scrollPos, bottom - 1);
    EXPECT_TRUE(input.KeyDown(finger, Control::Window, KeyEvent{.key = Key::Down}));
    EXPECT_EQ(Record(finger).scrollPos, bottom);
}

// --- Function keys --------------------------------------------------------------

KeyEvent F(int number, bool shift = false, bool ctrl = false) {
    return KeyEvent{.key = Key::Function, .function = number, .shift = shift, .ctrl = ctrl};
}

TEST_F(InputFixture, FunctionKeyAliasesRunWithTheWindowsParameters) {
    // The three spellings are accepted alike: a leading slash is dropped and "cf5" is found for
    // Ctrl+F5. What runs is the key's own name, such as "cF5", and not the text of the alias.
    host.aliases.Assign(ScriptLines{"F5 /echo plain", "/sF5 /echo shift", "cf5 /echo ctrl"});
    const WindowId query = Open("bob");
    const WindowId chat = Open("Chat carol");
    const WindowId messages = Open("Message Window");
    host.senders = {"amy", "dan"};
    // The last value of each run is what the window supplies as parameters: nothing in the status
    // window, the nick of a query or DCC chat, and in the message window the newest sender, dan.
    const struct {
        const char* name;
        WindowId window;
        KeyEvent key;
        RunCall run;
    } cases[] = {
        {"plain in status", status, F(5), {status, "F5", RunMode::Script, ""}},
        {"shift in a query", query, F(5, true), {query, "sF5", RunMode::Script, "bob"}},
        {"ctrl in a dcc chat", chat, F(5, false, true), {chat, "cF5", RunMode::Script, "carol"}},
        {"message window: the newest sender", messages, F(5), {messages, "F5", RunMode::Script, "dan"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The calls pile up in the fake host, and the exact comparison below would otherwise see
        // those of earlier rows as well.
        host.runs.clear();
        EXPECT_TRUE(input.KeyDown(c.window, Control::InputLine, c.key));
        EXPECT_EQ(host.runs, std::vector<RunCall>{c.run});
    }
    EXPECT_EQ(Beeps(), 0);
}

TEST_F(InputFixture, FunctionKeyOnTheNickListTakesTheSelectedNicks) {
    host.aliases.Assign(ScriptLines{"F2 /op $1-"});
    const WindowId chan = Open("#zolv");
    host.rows[chan] = {"@amy", "+bob", "cat"};
    // Selected in reverse, yet the parameters read "amy cat": the nicks are given in list order
    // and without their rank marks.
    host.selection[chan] = {2, 0};
    EXPECT_TRUE(input.KeyDown(chan, Control::NickList, F(2)));
    EXPECT_EQ(host.runs, (std::vector<RunCall>{{chan, "F2", RunMode::Script, "amy cat"}}));
    EXPECT_EQ(host.focused, std::vector<WindowId>{chan});  // back to the input line
    // Elsewhere in the channel window no nicks are given.
    host.runs.clear();
    EXPECT_TRUE(input.KeyDown(chan, Control::InputLine, F(2)));
    EXPECT_EQ(host.runs, (std::vector<RunCall>{{chan, "F2", RunMode::Script, ""}}));
    // An empty selection refuses.
    host.runs.clear();
    // With the nick list in focus an empty selection is refused, so "/op $1-" is not run without a
    // nick.
    host.selection[chan] = {};
    EXPECT_TRUE(input.KeyDown(chan, Control::NickList, F(2)));
    EXPECT_TRUE(host.runs.empty());
    EXPECT_EQ(Beeps(), 1);
}

TEST_F(InputFixture, FunctionKeysWithoutAliases) {
    const WindowId chan = Open("#zolv");
    // F5 beeps and goes on to the control; Shift+F5 opens the help's search.
    EXPECT_FALSE(input.KeyDown(chan, Control::InputLine, F(5)));
    EXPECT_EQ(Beeps(), 1);
    EXPECT_TRUE(input.KeyDown(chan, Control::InputLine, F(5, true)));
    EXPECT_EQ(host.helpSearches, 1);
    // F1 opens the help even from a dialog; F10 is always taken.
    EXPECT_TRUE(input.KeyDown(WindowId{}, Control::Window, F(1)));
    EXPECT_EQ(host.helpContents, 1);
    // Taken without an alias as well, but with a beep, which brings the count to 2.
    EXPECT_TRUE(input.KeyDown(WindowId{}, Control::Window, F(10)));
    EXPECT_EQ(Beeps(), 2);
    // Keys other than F1 and F10 outside child windows are the dialog's.
    EXPECT_FALSE(input.KeyDown(WindowId{}, Control::Window, F(5)));
    // Alt with a function key is the desktop's.
    KeyEvent altF4 = F(4);
    // With Alt held the key is passed on at once and without a beep, so the count below is still
    // 2.
    altF4.alt = true;
    EXPECT_FALSE(input.KeyDown(chan, Control::InputLine, altF4));
    EXPECT_TRUE(host.runs.empty());
    EXPECT_EQ(Beeps(), 2);
}

TEST_F(InputFixture, F1AndF10AliasesRunInsteadOfHelp) {
    host.aliases.Assign(ScriptLines{"F1 /echo help", "F10 /echo ten"});
    // Needed for the F10 case: a key without a window of its own runs its alias in the active
    // window.
    windows.SetActiveWindow(status);
    EXPECT_TRUE(input.KeyDown(status, Control::InputLine, F(1)));
    EXPECT_TRUE(input.KeyDown(WindowId{}, Control::Window, F(10)));  // from a dialog: the active window
    EXPECT_EQ(host.runs,
              (std::vector<RunCall>{{status, "F1", RunMode::Script, ""}, {status, "F10", RunMode::Script, ""}}));
    EXPECT_EQ(host.helpContents, 0);
}

// --- Accelerators ----------------------------------------------------------------

TEST_F(InputFixture, EscapeMinimisesOnlyWithItsOption) {
    const WindowId chan = Open("#zolv");
    windows.SetActiveWindow(chan);
    // The command is taken even with the option off. It just has no effect.
    EXPECT_TRUE(input.RunAccelerator(kCmdEscape));
    EXPECT_TRUE(host.minimised.empty());
    settings.options[Opt::EscapeMinimises] = 1;
    EXPECT_TRUE(input.RunAccelerator(kCmdEscape));
    // The second Escape adds no further entry, so the list below still names the window once.
    EXPECT_TRUE(input.RunAccelerator(kCmdEscape));  // already minimised
    EXPECT_EQ(host.minimised, std::vector<WindowId>{chan});
}

TEST_F(InputFixture, PagingAndHistoryKeysActOnTheActiveWindow) {
    const WindowId chan = Open("#zolv");
    windows.SetActiveWindow(chan);
    // More lines than the window can show, so that bottom lies well above 0 and there is room to
    // scroll up.
    for (int i = 0; i < 200; ++i) windows.PrintLine(chan, "line " + std::to_string(i), 0);
    const int bottom = Record(chan).scrollPos;
    const struct {
        int command;
        // The place expected after this step. The steps build on each other: line down reaches 1
        // only because the step before went to the top at 0.
        int position;
    } steps[] = {{kCmdLineUp, bottom - 1}, {kCmdTop, 0}, {kCmdLineDown, 1}, {kCmdBottom, bottom}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        EXPECT_TRUE(input.RunAccelerator(step.command));
        EXPECT_EQ(Record(chan).scrollPos, step.position);
    }
    EXPECT_TRUE(input.RunAccelerator(kCmdPageUp));
    // A page has to move further than a single line. The exact distance depends on the window's
    // height, so it is not fixed here.
    EXPECT_LT(Record(chan).scrollPos, bottom - 1);
    input.SubmitInput(chan, {"typed"}, false);
    EXPECT_TRUE(input.RunAccelerator(kCmdHistoryPrevious));
    EXPECT_EQ(Input(chan), "typed");
    // False hands the command back to the caller, as for the number below, which is not one of the
    // input commands.
    EXPECT_FALSE(input.RunAccelerator(kCmdPaste));
    EXPECT_FALSE(input.RunAccelerator(101));
}

// --- Double-clicks ---------------------------------------------------------------

TEST_F(InputFixture, DoubleClickInTheTextRunsTheClicksCommand) {
    const WindowId chan = Open("#zolv");
    const WindowId query = Open("bob");
    const WindowId server = Open("Serving carol");
    const WindowId messages = Open("Message Window");
    host.senders = {"amy", "dan"};
    const struct {
        const char* name;
        WindowId window;
        // The command depends on the kind of window, and $1 is filled from the last value: the
        // nick in the title for a query or file server, and the newest sender for the message
        // window.
        RunCall run;
    } cases[] = {
        {"status", status, {status, "/lusers", RunMode::Script, ""}},
        {"channel", chan, {chan, "/channel", RunMode::Script, ""}},
        {"query", query, {query, "/whois $1", RunMode::Script, "bob"}},
        {"file server", server, {server, "/whois $1", RunMode::Script, "carol"}},
        {"message window", messages, {messages, "/whois $1", RunMode::Script, "dan"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.runs.clear();
        input.DoubleClickText(c.window);
        EXPECT_EQ(host.runs, std::vector<RunCall>{c.run});
    }
    EXPECT_EQ(Beeps(), 0);
}

TEST_F(InputFixture, DoubleClickWithNothingToRunBeeps) {
    // An empty command switches the double-click off for this kind of window, and the user hears a
    // beep instead.
    settings.clicks.status.clear();
    input.DoubleClickText(status);
    const WindowId messages = Open("Message Window");
    input.DoubleClickText(messages);  // nobody has written yet
    // This kind of window has no double-click command at all, which makes the third beep.
    input.DoubleClickText(Open("Finger Window"));
    EXPECT_TRUE(host.runs.empty());
    EXPECT_EQ(Beeps(), 3);
}

TEST_F(InputFixture, DoubleClickEndsTheSelection) {
    windows.PrintLine(status, "some text to select", 0);
    // Pressing the button starts a selection, just as the first half of a real double-click does.
    windows.MouseDown(status, 5, 5);
    // The selection has to exist first, or the check that it is gone would pass without proving
    // anything.
    ASSERT_EQ(windows.SelectionWindow(), status);
    input.DoubleClickText(status);
    EXPECT_FALSE(windows.SelectionWindow());
}

TEST_F(InputFixture, DoubleClickInListsRunsWhatEachListDoes) {
    const WindowId chan = Open("#zolv");
    host.rows[chan] = {"@amy", "bob"};
    const WindowId channels = Open("Channels List");
    // A row holds the channel, a count and the topic, with tabs between them. The command takes
    // just the part before the first tab, so "/join #linux" runs.
    host.rows[channels] = {"#linux\t42\tall about it"};
    const WindowId notify = Open("Notify List");
    host.rows[notify] = {"carol"};
    input.DoubleClickList(chan, 0);
    input.DoubleClickList(channels, 0);
    input.DoubleClickList(notify, 0);
    EXPECT_EQ(host.runs, (std::vector<RunCall>{{chan, "/query $1", RunMode::Script, "amy"},
                                               {channels, "/join #linux", RunMode::Script, ""},
                                               {notify, "/whois $1", RunMode::Script, "carol"}}));
    EXPECT_EQ(Beeps(), 0);

    host.runs.clear();
    // While the list is being filled its rows are not ready to be used, so the double-click is
    // refused.
    host.filling = true;
    input.DoubleClickList(channels, 0);  // the list is still arriving
    // Switches off the command for nick lists, so even the valid row 1 only beeps.
    settings.clicks.nicklist.clear();
    input.DoubleClickList(chan, 1);
    input.DoubleClickList(chan, 7);  // no such row
    EXPECT_TRUE(host.runs.empty());
    EXPECT_EQ(Beeps(), 3);
}

// --- Popup menus ------------------------------------------------------------------

TEST_F(InputFixture, PopupsFollowTheWindowAndThePlace) {
    const std::vector<PopupItem> main = {PopupItem{.command = 1224, .text = "Join"}};
    const std::vector<PopupItem> query = {PopupItem{.command = 1824, .text = "Whois"}};
    // Two different menus, so the items shown tell which one was picked. The status window and the
    // channel share the main one.
    host.userPopups[PopupKind::Main] = main;
    host.userPopups[PopupKind::Query] = query;
    const WindowId chan = Open("#zolv");
    host.rows[chan] = {"amy"};
    const WindowId bob = Open("bob");

    input.ShowWindowPopup(status, Control::TextArea, 100, 100, false);
    input.ShowWindowPopup(chan, Control::TextArea, 100, 100, false);
    input.ShowWindowPopup(bob, Control::TextArea, 100, 100, false);
    ASSERT_EQ(host.popups.size(), 3u);
    EXPECT_EQ(host.popups[0].items, main);
    EXPECT_EQ(host.popups[1].items, main);
    EXPECT_EQ(host.popups[2].items, query);
    // Each window is brought to the front when its popup opens, in the order of the calls.
    EXPECT_EQ(host.raised, (std::vector<WindowId>{status, chan, bob}));

    // The input line has no popup; the nick list needs a selected nick and an active popup.
    input.ShowWindowPopup(chan, Control::InputLine, 5, 5, false);
    // Nothing is selected yet, so the refusal and its beep come before the question whether this
    // menu has any items.
    input.ShowWindowPopup(chan, Control::NickList, 400, 20, false);
    EXPECT_EQ(host.popups.size(), 3u);
    EXPECT_EQ(Beeps(), 1);
    host.selection[chan] = {0};
    input.ShowWindowPopup(chan, Control::NickList, 400, 20, false);
    // The nick is selected now, but no items were given for the nick-list menu, and an empty menu
    // is not shown.
    EXPECT_EQ(Beeps(), 2);  // the nick-list popup is inactive
    EXPECT_EQ(host.popups.size(), 3u);
}

TEST_F(InputFixture, ChannelsListPopupHasItsFixedItems) {
    const WindowId channels = Open("Channels List");
    input.ShowWindowPopup(channels, Control::ListBox, 200, 200, false);
    ASSERT_EQ(host.popups.size(), 1u);
    const auto& items = host.popups[0].items;
    // Checked with ASSERT because items[0] to items[5] are read below, and a shorter list would be
    // read past its end.
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0], (PopupItem{.command = 3624, .text = "&Join channel"}));
    EXPECT_EQ(items[4].text, "&URL Address");
    EXPECT_EQ(items[4].submenu,
              (std::vector<PopupItem>{{.command = 3628, .text = "&View"}, {.command = 3629, .text = "&Extract"}}));
    EXPECT_EQ(items[5], (PopupItem{.command = 3630, .text = "&Set parameters"}));
    // One item lower than a menu centred on the point.
    EXPECT_EQ(host.popups[0].y, PlacePopup(items, host.fixedFont, 200, 200, false).y + 15);

    host.filling = true;
    // While the channels are still arriving a single line telling so replaces the six items.
    input.ShowWindowPopup(channels, Control::ListBox, 200, 200, false);
    EXPECT_EQ(host.popups[1].items,
              (std::vector<PopupItem>{{.command = 3624, .text = "Retrieving channels from IRC Server..."}}));
}

TEST(PlacePopup, CentresTheEstimatedMenuOnThePoint) {
    // 7 pixels for each character and 14 for a line of text. An item adds one pixel to the line
    // height.
    const sim::FixedMetrics font(7, 14);                 // items 15 pixels high
    const PopupItem item{.command = 1, .text = "abcd"};  // 28 pixels: half is 14
    // An item left at its defaults counts as a separator. Two of them take the height of one item.
    const PopupItem separator{};
    const struct {
        const char* name;
        std::vector<PopupItem> items;
        // Widths: "abcd" is 28 pixels wide and the menu 35, so x is 100 - 17 = 83. A submenu adds
        // 14 more, which makes 49 and x 76. Heights: three items are 45 pixels, so y is 100 - 22 -
        // 7 = 71.
        PopupPoint at;
    } cases[] = {
        {"one item", {item}, {100 - 35 / 2, 100 - 7}},
        {"two items: half an item lower", {item, item}, {100 - 35 / 2, 100 - 15 - 7 + 7}},
        {"three items", {item, item, item}, {100 - 35 / 2, 100 - 22 - 7}},
        {"two separators count as one item", {item, separator, item, separator}, {100 - 35 / 2, 100 - 22 - 7 + 7}},
        {"a submenu widens it", {PopupItem{.text = "abcd", .submenu = {item}}}, {100 - 49 / 2, 100 - 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlacePopup(c.items, font, 100, 100, false), c.at);
    }
    // Never negative: that would read as "at the pointer".
    EXPECT_EQ(PlacePopup({item}, font, 0, 0, false), (PopupPoint{0, 0}));
}

// --- Dropped files ------------------------------------------------------------------

TEST_F(InputFixture, DroppedFilesRunTheFirstMatchingRule) {
    const WindowId query = Open("bob");
    const WindowId chan = Open("#zolv");
    // The rank mark shows that a drop on row 0 passes the bare nick amy to the command.
    host.rows[chan] = {"@amy", "bob"};
    const struct {
        const char* name;
        WindowId window;
        Control where;
        // The list row under the drop point, or -1 when the drop was not on a list.
        int row;
        std::string path;
        bool shift;
        // The last value is what the command gets: $1 is the target, a nick or the channel, and $2
        // is the full path.
        RunCall run;
    } cases[] = {
        {"a wave on a query",
         query,
         Control::TextArea,
         -1,
         "/home/Me/Sounds/Ding.WAV",
         false,
         {query, "/sound $1 $2", RunMode::Script, "bob /home/Me/Sounds/Ding.WAV"}},
        {"with shift: the shift rules",
         query,
         Control::TextArea,
         -1,
         "/home/Me/Sounds/Ding.WAV",
         true,
         {query, "/dcc send $1 $2", RunMode::Script, "bob /home/Me/Sounds/Ding.WAV"}},
        {"other files are sent",
         query,
         Control::TextArea,
         -1,
         "/tmp/notes.txt",
         false,
         {query, "/dcc send $1 $2", RunMode::Script, "bob /tmp/notes.txt"}},
        {"on the channel text: the channel",
         chan,
         Control::TextArea,
         -1,
         "/tmp/a.txt",
         false,
         {chan, "/dcc send $1 $2", RunMode::Script, "#zolv /tmp/a.txt"}},
        {"on the nick list: the nick under the point",
         chan,
         Control::NickList,
         0,
         "/tmp/a.txt",
         false,
         {chan, "/dcc send $1 $2", RunMode::Script, "amy /tmp/a.txt"}},
        {"the directory does not take part",
         query,
         Control::TextArea,
         -1,
         "/music.wav/readme.txt",
         false,
         {query, "/dcc send $1 $2", RunMode::Script, "bob /music.wav/readme.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.runs.clear();
        // Takes a list of paths, and each row drops one. The Shift state picks the set of rules
        // that is searched.
        input.DropFiles(c.window, c.where, c.row, {c.path}, c.shift);
        EXPECT_EQ(host.runs, std::vector<RunCall>{c.run});
    }
    EXPECT_EQ(Beeps(), 0);
}

TEST_F(InputFixture, DropsWithoutATargetBeep) {
    const WindowId chan = Open("#zolv");
    host.rows[chan] = {"amy"};
    // The status window has nobody to send to, so it cannot supply the target for $1.
    input.DropFiles(status, Control::TextArea, -1, {"/tmp/a.txt"}, false);
    input.DropFiles(chan, Control::NickList, 5, {"/tmp/a.txt"}, false);  // below the last nick
    // A drop without files ends with a beep too, although the channel would be a valid target.
    input.DropFiles(chan, Control::TextArea, -1, {}, false);
    EXPECT_TRUE(host.runs.empty());
    EXPECT_EQ(Beeps(), 3);
}

TEST_F(InputFixture, DropRulesSkipUnmatchedFilesAndStopAtAFailure) {
    const WindowId query = Open("bob");
    // The first rule matches *.txt but has no command, so the search goes on to the second one.
    // The blanks before /play are dropped.
    settings.dragDrop = StringList{"*.txt:", "*.txt:  /play $2", "*.log:/dcc send $1 $2"};
    // skip.bin matches no rule. It is passed over, and two.log after it is still handled.
    input.DropFiles(query, Control::TextArea, -1, {"/a/one.txt", "/a/skip.bin", "/a/two.log"}, false);
    EXPECT_EQ(host.runs, (std::vector<RunCall>{{query, "/play $2", RunMode::Script, "bob /a/one.txt"},
                                               {query, "/dcc send $1 $2", RunMode::Script, "bob /a/two.log"}}));
    host.runs.clear();
    // Every run now reports a stop, so the second file must not be tried after the first.
    host.onRun = [](const RunCall&) { return kRunStopped; };
    input.DropFiles(query, Control::TextArea, -1, {"/a/one.txt", "/a/two.log"}, false);
    EXPECT_EQ(host.runs.size(), 1u);
}

TEST(DropRule, SplitsAtTheFirstColon) {
    EXPECT_EQ(ParseDropRule("*.wav:  /sound $1 $2").pattern, "*.wav");
    EXPECT_EQ(ParseDropRule("*.wav:  /sound $1 $2").command, "/sound $1 $2");
    // Without a colon the whole text is the pattern and the command is empty, so such a rule runs
    // nothing.
    EXPECT_EQ(ParseDropRule("*.wav").command, "");
    // Later colons belong to the command, which may contain them freely.
    EXPECT_EQ(ParseDropRule("*.x:/echo a:b").command, "/echo a:b");
}

}  // namespace
}  // namespace zolv
