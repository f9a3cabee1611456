// InputTest.cpp: the input line, keys, lists, drops and copying, from the widgets down to the core's input logic.
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QListView>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrl>
#include <deque>

#include "ChildView.h"
#include "FrameWindow.h"
#include "InputLine.h"
#include "MultiLineInput.h"
#include "QtServices.h"
#include "QtUi.h"
#include "TextView.h"
#include "config/Settings.h"
#include "script/Aliases.h"
#include "ui/InputController.h"
#include "ui/WindowList.h"
#include "ui/WindowOptions.h"
#include "zolv/sim/SimPlatform.h"

using namespace zolv;

namespace {

// One call of RunCommandLine as it arrived. The line still has its placeholders and the parameters
// hold their values: a double-click on bob gives "/query $1" with "bob".
struct Run {
    WindowId window;
    std::string line;
    std::string parameters;
};

// The real window list and input logic behind the real widgets; commands
// are recorded instead of run.
class Harness final : public CoreLink, public InputHost {
public:
    // Members are built in the order of their declaration, not of this list. The front end gets
    // *this while windows and input do not exist yet, so its constructor must not call back into
    // the link.
    Harness() : ui(*this), platform(MakePlatform()), windows(platform, settings), input(*this, windows) {
        settings.options[Opt::IconifyQueries] = 0;
    }

    // The front end and the clipboard are the Qt ones, the rest is simulated. The values are
    // matched by position, so their order has to follow the fields of Platform; sim.loop fills two
    // of them. Call it only once sim, clipboard and ui are built.
    Platform MakePlatform() {
        return Platform{sim.clock, sim.loop,  sim.loop, sim.net,      sim.resolver, ui,      sim.dialogs,
                        clipboard, sim.sound, sim.ipc,  sim.launcher, sim.help,     sim.env, sim.credentials};
    }

    // CoreLink.
    void SubmitInput(WindowId id, const std::vector<std::string>& lines, bool plain) override {
        // Recorded before the input logic sees it: submits shows what the widget sent, runs shows
        // what the logic made of it.
        submits.push_back(lines);
        input.SubmitInput(id, lines, plain);
    }
    void InputEdited(WindowId id, std::string_view text) override { input.InputEdited(id, text); }
    bool KeyDown(WindowId id, Control focus, const KeyEvent& key) override { return input.KeyDown(id, focus, key); }
    void PaintText(WindowId id, Canvas& canvas, Rect area) override {
        // The background goes first; erasing after the text would wipe it out.
        windows.EraseBackground(canvas, area);
        windows.PaintTextArea(id, canvas);
    }
    void PaintIcon(WindowId id, Canvas& canvas, Rect area) override { windows.PaintActivityMark(id, canvas, area); }
    void Scroll(WindowId id, ScrollRequest request, int thumb) override { windows.ScrollText(id, request, thumb); }
    void MouseDown(WindowId id, int x, int y) override { windows.MouseDown(id, x, y); }
    void MouseMove(WindowId id, int x, int y, bool held) override { windows.MouseMove(id, x, y, held); }
    void MouseUp(WindowId id, int x, int y, bool shift) override { windows.MouseUp(id, x, y, shift); }
    void DoubleClick(WindowId id) override { input.DoubleClickText(id); }
    void ContextMenu(WindowId id, Control where, int x, int y, bool byKey) override {
        input.ShowWindowPopup(id, where, x, y, byKey);
    }
    void FilesDropped(WindowId id, Control where, int row, const std::vector<std::string>& paths, bool shift) override {
        input.DropFiles(id, where, row, paths, shift);
    }
    void Resized(WindowId id, Size) override { windows.OnResize(id); }
    void ShowStateChanged(WindowId, ShowState) override {}
    void Activated(WindowId id) override { windows.OnActivated(id); }
    bool CloseRequested(WindowId id) override { return windows.QueryCloseWindow(id); }
    // The window is ignored here and in ListRowText, so every window shows the same rows. A row
    // outside the list makes at() throw instead of reading past the end.
    int ListRowCount(WindowId) const override { return int(rows.size()); }
    std::string ListRowText(WindowId, int row) const override { return rows.at(std::size_t(row)); }
    // Kept so that ListSelection can hand the widget's selection back to the input logic.
    void ListSelectionChanged(WindowId, const std::vector<int>& selected) override { selection = selected; }
    void ListActivated(WindowId id, int row) override {
        // The row is noted first, then the input logic turns it into a command that ends up in
        // runs.
        activatedRows.push_back(row);
        input.DoubleClickList(id, row);
    }
    void RunMenuCommand(int command) override {
        // The input logic gets the first chance; only a command it does not take as an accelerator
        // is recorded.
        if (!input.RunAccelerator(command)) commands.push_back(command);
    }
    std::vector<MenuItem> HelpMenuAdditions() override { return {}; }
    void FrameActivated(bool active) override {
        // A selection in progress ends whenever the frame gains or loses activation, while the
        // window list hears only of a gain.
        windows.EndSelection();
        if (active) windows.OnFrameActivated();
    }
    bool FrameCloseRequested() override { return false; }

    // InputHost.
    const Settings& InputSettings() const override { return settings; }
    // Nothing is executed: the call is noted and reported as completed. Line and parameters are
    // copied into strings because the views need not outlive the call.
    int RunCommandLine(WindowId window, std::string_view line, RunMode, std::string_view parameters) override {
        runs.push_back({window, std::string(line), std::string(parameters)});
        return kRunCompleted;
    }
    void SetInputText(WindowId window, std::string_view text) override { ui.SetInputText(window, text); }
    // Text and caret are read from the widget at each call, so the logic works on what the user
    // sees and there is no second copy to keep in step.
    InputLineState InputLine(WindowId window) const override { return {ui.InputText(window), ui.InputCaret(window)}; }
    void SetInputLine(WindowId window, const InputLineState& line) override {
        ui.SetInputLine(window, line.text, line.caret);
    }
    void FocusInput(WindowId window) override { ui.FocusInput(window); }
    void Beep() override { ++beeps; }
    // The clock stands still, so the input logic sees no time pass between two keys or clicks.
    std::int64_t Now() const override { return 0; }
    ShowState GetShowState(WindowId window) const override { return ui.GetShowState(window); }
    void Minimise(WindowId window) override { ui.SetShowState(window, ShowState::Minimised); }
    void BringToTop(WindowId window) override { ui.Activate(window); }
    Size ClientSize(WindowId window) const override { return ui.ClientSize(window); }
    void ShowHelpContents() override {}
    void ShowHelpSearch() override {}
    const std::deque<std::string>& RecentSenders() const override { return senders; }
    const AliasTable& Aliases() const override { return aliases; }
    std::vector<PopupItem> UserPopup(PopupKind, bool) override { return {}; }
    void ShowPopupMenu(WindowId window, const std::vector<PopupItem>& items, int x, int y, bool) override {
        ui.ShowPopupMenu(window, items, x, y);
    }
    const TextMetrics& FixedFontMetrics() const override { return ui.Metrics(WindowId{}); }
    std::vector<int> ListSelection(WindowId) const override { return selection; }

    // The order of these members matters: platform is made from sim, clipboard and ui, windows
    // needs platform and settings, and input needs windows. Moving one above something it uses
    // would hand out an object that is not built yet.
    sim::SimPlatform sim;
    QtClipboard clipboard;
    QtUi ui;
    Platform platform;
    Settings settings;
    WindowList windows;
    InputController input;
    // Tab offers the entry at the back first: with amy and bob in the queue it starts with bob.
    std::deque<std::string> senders;
    AliasList aliases;
    // The rows carry their prefixes, as in "@amy" or "+bob". After changing them, a test that
    // works with the list widget sends a Reset so that the widget reads them again.
    std::vector<std::string> rows;
    std::vector<int> selection;
    std::vector<std::vector<std::string>> submits;
    std::vector<Run> runs;
    std::vector<int> commands;
    std::vector<int> activatedRows;
    int beeps = 0;
};

// Paths become file URLs, the form in which a desktop hands over dropped files. The caller owns
// the result.
QMimeData* FileDrop(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths) urls.push_back(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

}  // namespace

// Each test drives the real widgets with synthetic events. These pass through the Harness as
// CoreLink into the window list or the input logic, which answers through the Harness as
// InputHost; the tests then check the widgets and the recorded calls. Init builds a new Harness
// for each test, so records and settings start afresh.
class InputTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Harness> h;
    // The "#zolv" window, opened anew by init; the tests type, click and drop in this one.
    WindowId chan;

    // Looked up at each use and dereferenced unchecked, so it is only for use between init and
    // cleanup.
    ChildView& View() { return *h->ui.View(chan); }
    // Only for the one-line field: once the two-line box is switched on, Input() is null.
    InputLine& Line() { return *View().Input(); }

    // Sends a drag enter and then the drop, since a widget says on entering whether it will take
    // the data. The point is in the coordinates of the target. A QVERIFY that fails in here leaves
    // only this helper; the calling test runs on, though it counts as failed.
    void Drop(QWidget* target, QPoint at, const QStringList& paths, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Both events only borrow the data, so it has to live until the drop has been handled.
        std::unique_ptr<QMimeData> data(FileDrop(paths));
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, mods);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, mods);
        QApplication::sendEvent(target, &drop);
        QVERIFY(drop.isAccepted());
    }

private slots:
    void init() {
        h = std::make_unique<Harness>();
        h->ui.Frame().resize(900, 700);
        h->ui.Frame().show();
        h->ui.Frame().activateWindow();
        // Keyboard focus needs an active window; without this wait the focus check below could
        // come too early.
        QVERIFY(QTest::qWaitForWindowActive(&h->ui.Frame()));
        h->windows.OpenWindow("Status Window");
        chan = h->windows.OpenWindow("#zolv");
        QVERIFY(chan);
        QVERIFY(h->ui.View(chan));
        View().FocusMain();
        QTRY_VERIFY(Line().hasFocus());
    }
    // Destroys the old widgets before the next init. Assigning there alone would build the new
    // Harness while the old one still had its windows open.
    void cleanup() { h.reset(); }

    void typingAndEnterRunsTheLineInTheChannel() {
        QTest::keyClicks(&Line(), "hello world");
        QTest::keyClick(&Line(), Qt::Key_Return);
        QCOMPARE(h->submits.size(), std::size_t(1));
        QCOMPARE(h->submits[0], std::vector<std::string>{"hello world"});
        QCOMPARE(h->runs.size(), std::size_t(1));
        QCOMPARE(h->runs[0].line, std::string("hello world"));
        QCOMPARE(h->runs[0].window, chan);
        // Sending the line empties the field.
        QCOMPARE(Line().text(), QString());
    }

    void upAndDownWalkTheHistory() {
        // Two lines are sent so that the history has an older and a newer entry to step between.
        for (const char* line : {"first", "second"}) {
            QTest::keyClicks(&Line(), line);
            QTest::keyClick(&Line(), Qt::Key_Return);
        }
        QTest::keyClick(&Line(), Qt::Key_Up);
        QCOMPARE(Line().text(), QString("second"));
        QTest::keyClick(&Line(), Qt::Key_Up);
        QCOMPARE(Line().text(), QString("first"));
        QTest::keyClick(&Line(), Qt::Key_Up);  // past the oldest: it stays
        QCOMPARE(Line().text(), QString("first"));
        QTest::keyClick(&Line(), Qt::Key_Down);
        QCOMPARE(Line().text(), QString("second"));
        QTest::keyClick(&Line(), Qt::Key_Down);
        // Down from the newest entry leads to an empty line, not back to the oldest.
        QCOMPARE(Line().text(), QString());
        QVERIFY(Line().hasFocus());
    }

    void tabCyclesTheRecentSendersAndKeepsTheFocus() {
        h->senders = {"amy", "bob"};
        // On an empty line Tab goes through the senders from the back of the queue: bob, then amy,
        // then the empty line again.
        QTest::keyClick(&Line(), Qt::Key_Tab);
        QCOMPARE(Line().text(), QString("/msg bob "));
        QVERIFY(Line().hasFocus());
        QTest::keyClick(&Line(), Qt::Key_Tab);
        QCOMPARE(Line().text(), QString("/msg amy "));
        QTest::keyClick(&Line(), Qt::Key_Tab);
        QCOMPARE(Line().text(), QString());
        QVERIFY(Line().hasFocus());
        // Shift+Tab goes to the nick list and back, never out of the window.
        QTest::keyClick(&Line(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(View().List()->hasFocus());
        // Qt reports Shift+Tab as Key_Backtab, so that is the key sent here.
        QTest::keyClick(View().List(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(Line().hasFocus());
    }

    void tabCompletesANickOfTheChannel() {
        // The second nick is [al]\x with one backslash, the other being the C++ escape. Brackets
        // and backslash must match as plain characters, and the leading + is no part of the nick.
        h->rows = {"@amy", "+[al]\\x", "alice", "bob"};
        // This sender is in no row. With a word before the caret Tab completes from the rows, so
        // zed must not turn up.
        h->senders = {"zed"};
        QTest::keyClicks(&Line(), "[a");
        QTest::keyClick(&Line(), Qt::Key_Tab);
        // At the start of the line the nick is followed by a comma and a space; further on, as
        // below, by a space alone.
        QCOMPARE(Line().text(), QString("[al]\\x, "));
        QVERIFY(Line().hasFocus());
        QTest::keyClicks(&Line(), "hi a");
        QTest::keyClick(&Line(), Qt::Key_Tab);
        // Both amy and alice begin with a; they come in the order of the rows, and a further Tab
        // goes on to the next.
        QCOMPARE(Line().text(), QString("[al]\\x, hi amy "));
        QTest::keyClick(&Line(), Qt::Key_Tab);
        QCOMPARE(Line().text(), QString("[al]\\x, hi alice "));
        QTest::keyClick(&Line(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(Line().text(), QString("[al]\\x, hi amy "));
        QVERIFY(Line().hasFocus());  // Shift+Tab stepped back instead of leaving
        // In the middle of the line: the caret stays behind the completed nick.
        Line().setText("see b later");
        // Position 5 is just behind the b. Completing to bob moves the end of the word to 7, and
        // the space already there is used instead of a second one, which puts the caret at 8. The
        // x typed next therefore lands directly before "later".
        Line().setCursorPosition(5);
        QTest::keyClick(&Line(), Qt::Key_Tab);
        QCOMPARE(Line().text(), QString("see bob later"));
        QCOMPARE(Line().cursorPosition(), 8);
        QTest::keyClicks(&Line(), "x");
        QCOMPARE(Line().text(), QString("see bob xlater"));
        // Each Tab above found a nick, so none of them beeped.
        QCOMPARE(h->beeps, 0);
    }

    void escapeMinimisesWithItsOption() {
        h->windows.SetActiveWindow(chan);
        // With the option off, Escape leaves the window as it is. The option is then switched on
        // in the same settings object the logic reads, so it counts from the next key.
        QTest::keyClick(&Line(), Qt::Key_Escape);
        QVERIFY(h->ui.GetShowState(chan) != ShowState::Minimised);
        h->settings.options[Opt::EscapeMinimises] = 1;
        QTest::keyClick(&Line(), Qt::Key_Escape);
        QCOMPARE(h->ui.GetShowState(chan), ShowState::Minimised);
    }

    void doubleClickInTheNickListRunsTheNickCommand() {
        h->rows = {"@amy", "+bob"};
        // The rows were changed behind the widget's back; the Reset makes its model read them
        // again.
        h->ui.ListChanged(chan, ListChange{ListChange::Kind::Reset});
        QListView* list = View().List();
        QCOMPARE(list->model()->data(list->model()->index(0, 0)).toString(), QString("@amy"));
        const QRect rect = list->visualRect(list->model()->index(1, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        QVERIFY(!h->activatedRows.empty());
        // Only the last activation is looked at, so the test does not depend on how many are
        // reported.
        QCOMPARE(h->activatedRows.back(), 1);
        QCOMPARE(h->runs.back().line, std::string("/query $1"));
        // The prefix is gone: the row says "+bob", the command gets "bob".
        QCOMPARE(h->runs.back().parameters, std::string("bob"));
    }

    void aDroppedFileRunsTheMatchingRule() {
        h->rows = {"@amy", "+bob"};
        h->ui.ListChanged(chan, ListChange{ListChange::Kind::Reset});
        // On the text area: the channel is the target; the path keeps its case.
        Drop(&View(), View().Text()->geometry().center(), {"/home/Me/Ding.WAV"});
        QCOMPARE(h->runs.size(), std::size_t(1));
        // The upper-case ending still finds the sound rule, while the parameters keep the path
        // exactly as dropped.
        QCOMPARE(h->runs[0].line, std::string("/sound $1 $2"));
        QCOMPARE(h->runs[0].parameters, std::string("#zolv /home/Me/Ding.WAV"));
        // On the nick list, with Shift: the nick under the point, selected alone.
        QListView* list = View().List();
        // Amy is selected beforehand so that the drop has something to replace; at the end only
        // row 1, bob, may be selected.
        list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select);
        // The row's rectangle is in viewport coordinates, but the event goes to the whole child
        // view, so the point is converted.
        const QPoint onBob = list->viewport()->mapTo(&View(), list->visualRect(list->model()->index(1, 0)).center());
        Drop(&View(), onBob, {"/tmp/notes.txt"}, Qt::ShiftModifier);
        QCOMPARE(h->runs.size(), std::size_t(2));
        QCOMPARE(h->runs[1].line, std::string("/dcc send $1 $2"));
        QCOMPARE(h->runs[1].parameters, std::string("bob /tmp/notes.txt"));
        QCOMPARE(h->selection, std::vector<int>{1});
        // On the input line: still the channel's drop, not text.
        Drop(&Line(), QPoint(5, 5), {"/tmp/a.txt"});
        QCOMPARE(h->runs.size(), std::size_t(3));
        QCOMPARE(h->runs[2].parameters, std::string("#zolv /tmp/a.txt"));
        QCOMPARE(Line().text(), QString());
    }

    void dragSelectionIsCopiedToTheClipboard() {
        h->windows.PrintLine(chan, "<amy> copy this text", 0);
        h->windows.PrintLine(chan, "<bob> and this", 0);
        // Emptied so that text left over from before cannot make the comparison at the end
        // succeed.
        QGuiApplication::clipboard()->clear();
        TextView* text = View().Text();
        // Lets waiting layout and paint events run before positions are worked out from the line
        // height.
        QTest::qWait(10);
        const int lineHeight = h->windows.FindWindowRecord(chan)->lineHeight;
        // Lines are counted up from the lower edge, the newest being the lowest. With a height of
        // 400 and lines of 16, bottom is 399, the middle of the older line is 399 - 32 + 8 = 375
        // and that of the newer 399 - 8 = 391.
        const int bottom = text->height() - 1;
        // Half a character's width past a margin of 2 puts the start inside the first character: 6
        // for a width of 8.
        const int charWidth = h->ui.Metrics(chan).CharWidth(U'a');
        // From the first character of the older line to the end of the newer.
        const QPoint from(2 + charWidth / 2, bottom - 2 * lineHeight + lineHeight / 2);
        const QPoint to(text->width() - 5, bottom - lineHeight / 2);
        QTest::mousePress(text, Qt::LeftButton, Qt::NoModifier, from);
        // Ten moves imitate a real drag; the tenth lands exactly on the end point. Each event
        // names the left button as held, since otherwise it would be a plain move and not a drag.
        for (int step = 1; step <= 10; ++step) {
            const QPoint p = from + (to - from) * step / 10;
            QMouseEvent move(QEvent::MouseMove, p, text->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(text, &move);
        }
        QTest::mouseRelease(text, Qt::LeftButton, Qt::NoModifier, to);
        // Letting go of the button is what copies. The older line comes first and a line break
        // joins the two.
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("<amy> copy this text\n<bob> and this"));
    }

    void theTwoLineBoxSendsOnlyWithTheCaretAtTheEnd() {
        h->settings.options[Opt::MultiLineInput] = 1;
        // The option tells the input logic, this call swaps the widget. The Harness does not link
        // the two, so the test sets both.
        h->ui.SetMultiLineInput(chan, true);
        MultiLineInput* box = View().MultiInput();
        QVERIFY(box);
        QVERIFY(!View().Input());
        box->setFocus();
        // The second line is typed first and the other put in front of it, so that the caret
        // stands in the middle of the text when Enter is pressed.
        QTest::keyClicks(box, "second");
        box->moveCursor(QTextCursor::Start);
        QTest::keyClicks(box, "first");
        QTest::keyClick(box, Qt::Key_Return);  // inside the text: a line break
        QCOMPARE(box->Text(), QString("first\nsecond"));
        QVERIFY(h->submits.empty());
        box->moveCursor(QTextCursor::End);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(h->submits.size(), std::size_t(1));
        // One submission with an entry for each line, not two submissions.
        QCOMPARE(h->submits[0], (std::vector<std::string>{"first", "second"}));
        QCOMPARE(box->Text(), QString());
        // Up moves the caret, not through the history.
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(box->Text(), QString());
        // The box holds at most 600 characters, pasted or typed.
        auto* data = new QMimeData;
        data->setText(QString(700, u'x'));
        QApplication::clipboard()->setMimeData(data);
        box->paste();
        // Of the 700 characters pasted 600 stay, and the y typed next finds no room.
        QCOMPARE(box->Text().size(), 600);
        QTest::keyClicks(box, "y");
        QCOMPARE(box->Text().size(), 600);
        QVERIFY(h->beeps > 0);  // past 570 characters every change beeps
    }
};

// The moc output for the class above is included after it, as the class is declared in a source
// file and not in a header.
QTEST_MAIN(InputTest)
#include "InputTest.moc"
