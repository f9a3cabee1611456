// ChildViewTest.cpp: a child window's controls: painting, layout, scrolling, input and lists.
#include <QApplication>
#include <QClipboard>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include "ChildLayout.h"
#include "ChildView.h"
#include "FakeLink.h"
#include "FrameWindow.h"
#include "InputLine.h"
#include "ListModel.h"
#include "QtUi.h"

using namespace zolv;
using zolv::test::FakeLink;

// Runs the real user interface against a fake core and checks both directions between them. Calls
// on the interface must show up in the widgets, and keys, clicks, resizes and paints on the
// widgets must show up in the lists the fake records. Each test opens its window under one shared
// id, after setting whatever the fake should answer while the window is built. Opening causes
// paints and resizes of its own, so tests that count such events first let the loop settle and
// then clear the record.
class ChildViewTest : public QObject {
    Q_OBJECT

    FakeLink link;
    // Created in init, not with the test object, so that each test starts with an empty frame. It
    // is declared after the link it is built on and so is destroyed before it.
    std::unique_ptr<QtUi> ui;
    const WindowId channel{7};

    // The reference belongs to the interface and is valid only until the child is closed or the
    // interface is reset.
    ChildView& Open(const ChildSpec& childSpec) {
        ui->CreateChild(channel, childSpec);
        return *ui->View(channel);
    }

private slots:
    void init() {
        // The fake is renewed before the interface is built, so nothing recorded or configured by
        // an earlier test remains.
        link = FakeLink{};
        ui = std::make_unique<QtUi>(link);
        ui->Frame().resize(900, 700);
        ui->Frame().show();
        ui->Frame().activateWindow();
        // Key events and focus depend on an active window, so the tests wait for it here.
        QVERIFY(QTest::qWaitForWindowActive(&ui->Frame()));
    }
    void cleanup() { ui.reset(); }

    void textViewIsPaintedByTheCore() {
        ChildView& view = Open(test::ChannelSpec("#zolv"));
        // Opening the window may already have painted it, so the record is cleared and what
        // follows comes from the grab, which paints at once.
        link.paintedAreas.clear();
        const QImage image = view.Text()->grab().toImage();
        QVERIFY(!link.paintedAreas.empty());
        const Rect area = link.paintedAreas.back();
        // The core is asked for the whole text area, starting at the view's own origin and not at
        // its place in the window.
        QCOMPARE(area, (Rect{0, 0, view.Text()->width(), view.Text()->height()}));
        const QColor painted(0x12, 0x34, 0x56);
        // Opposite corners in the fake's colour show that the core's picture covers the view
        // completely.
        QCOMPARE(image.pixelColor(0, 0), painted);
        QCOMPARE(image.pixelColor(image.width() - 1, image.height() - 1), painted);
    }

    void repaintsAreCoalescedIntoOnePaint() {
        ChildView& view = Open(test::ChannelSpec("#zolv"));
        // Paints left over from opening are let through first, otherwise they would be counted
        // below.
        QTest::qWait(20);
        link.paintedAreas.clear();
        for (int i = 0; i < 50; ++i) ui->InvalidateText(channel);
        QTRY_VERIFY(!link.paintedAreas.empty());
        // The loop runs on after the first paint, so that a second one would have time to arrive
        // and fail the count.
        QTest::qWait(20);
        QCOMPARE(link.paintedAreas.size(), std::size_t(1));
        (void)view;
    }

    void controlsAreLaidOutByKind() {
        // Width and height of the client area, then the heights or widths of the input line,
        // scroll bar and nick list. For the channel case the text area is 400 - 16 - 90 = 294 wide
        // and 300 - 20 = 280 high.
        const int W = 400, T = 300, H = 20, S = 16, N = 90;
        const struct {
            const char* name;
            // Controls not named keep their defaults: the text area and the scroll bar are on
            // unless switched off, as the list case does, and the others are off.
            ChildControls controls;
            // Rectangles not named stay null, so the comparison also proves that an absent control
            // is given no place. The offsets of -1 and the extra pixels push the outer borders of
            // a control past the edge of the window.
            ChildGeometry geometry;
        } cases[] = {
            {"status",
             {.inputLine = true},
             {.textArea = QRect(0, 0, W - S, T - H),
              .inputLine = QRect(-1, T - H, W + 2, H + 1),
              .scrollBar = QRect(W - S + 1, -1, S, T - H + 2)}},
            {"channel",
             {.inputLine = true, .nickList = true},
             {.textArea = QRect(0, 0, W - S - N, T - H),
              .inputLine = QRect(-1, T - H, W + 2, H + 1),
              .scrollBar = QRect(W - N - S + 1, -1, S, T - H + 2),
              .nickList = QRect(W - N, -1, N + 1, T - H + 2)}},
            {"finger", {}, {.textArea = QRect(0, 0, W - S, T), .scrollBar = QRect(W - S + 1, -1, S, T + 2)}},
            {"list", {.scrollBar = false, .listBox = true, .textArea = false}, {.listBox = QRect(0, 0, W, T)}},
            {"links",
             {.listBox = true},
             {.textArea = QRect(0, 0, W - S, T),
              .scrollBar = QRect(W - S + 1, -1, S, T + 2),
              .listBox = QRect(0, 0, W, T)}},
        };
        // The case name goes with each check, as the line number alone would not tell which row of
        // the table failed.
        for (const auto& c : cases) {
            const ChildGeometry g = LayOutChild(c.controls, W, T, H, S, N);
            QVERIFY2(g.textArea == c.geometry.textArea, c.name);
            QVERIFY2(g.inputLine == c.geometry.inputLine, c.name);
            QVERIFY2(g.scrollBar == c.geometry.scrollBar, c.name);
            QVERIFY2(g.nickList == c.geometry.nickList, c.name);
            QVERIFY2(g.listBox == c.geometry.listBox, c.name);
        }
    }

    void clientSizeGivesTheCoreItsTextArea() {
        ChildView& view = Open(test::ChannelSpec("#zolv"));
        const Size client = ui->ClientSize(channel);
        const int lineHeight = ui->Metrics(channel).Height() + 1;
        // The core's reckoning: width less scroll bar and nick list, height less one line and two pixels.
        QCOMPARE(client.width - ui->ScrollBarWidth() - 100, view.Text()->width());
        QCOMPARE(client.height - (lineHeight + 2), view.Text()->height());
        // In Qt, bottom is top plus height less one, so two areas that just touch satisfy this,
        // and only an overlap fails. The same holds for right and left in the next check.
        QVERIFY(view.Input()->geometry().top() >= view.Text()->geometry().bottom());
        QVERIFY(view.List()->geometry().left() >= view.ScrollBar()->geometry().right());
    }

    void sizeChangesReachTheCoreLaterAndOnce() {
        ChildView& view = Open(test::ChannelSpec("#zolv"));
        // The resize caused by opening is delivered late as well, so it has to arrive before the
        // record is cleared.
        QTest::qWait(10);
        link.resizes.clear();
        ui->Host(channel)->resize(600, 400);
        ui->Host(channel)->resize(620, 420);
        QVERIFY(link.resizes.empty());  // never from inside a Ui call
        QTRY_COMPARE(link.resizes.size(), std::size_t(1));
        // The size is taken when the report is made, so the core hears of 620 by 420 and not of
        // the size in between.
        QCOMPARE(link.resizes[0].second, ui->ClientSize(channel));
        (void)view;
    }

    void scrollBarActionsBecomeRequestsAndTheCoreSetsThePosition() {
        ChildView& view = Open(test::ChannelSpec("#zolv"));
        ui->SetScrollBar(channel, 10, 10);
        QVERIFY(link.scrolls.empty());  // the core's own setting is not sent back
        // Plays a core that answers LineUp, Top and Thumb with a new position. Requests it does
        // not handle, such as PageUp, get the old position set again, while PageDown gets no
        // answer at all.
        link.onScroll = [this](WindowId id, ScrollRequest request, int thumb) {
            if (request == ScrollRequest::PageDown) return;  // a core that leaves the position alone
            // Qt announces an action after moving the slider position but before changing the
            // value, so this still reads the position from before the click.
            int position = ui->View(id)->ScrollBar()->value();
            if (request == ScrollRequest::LineUp) position -= 1;
            if (request == ScrollRequest::Top) position = 0;
            if (request == ScrollRequest::Thumb) position = thumb;
            ui->SetScrollBar(id, 10, position);
        };
        QScrollBar* bar = view.ScrollBar();
        // The rows depend on their order, since each starts where the one before ended: 10 goes to
        // 9, stays there for both page steps, drops to 0 and remains there.
        const struct {
            QAbstractSlider::SliderAction action;
            ScrollRequest request;
            int position;
        } cases[] = {
            {QAbstractSlider::SliderSingleStepSub, ScrollRequest::LineUp, 9},
            {QAbstractSlider::SliderPageStepSub, ScrollRequest::PageUp, 9},
            {QAbstractSlider::SliderPageStepAdd, ScrollRequest::PageDown, 9},  // unanswered: the slider stays
            {QAbstractSlider::SliderToMinimum, ScrollRequest::Top, 0},
            {QAbstractSlider::SliderSingleStepAdd, ScrollRequest::LineDown, 0},
            {QAbstractSlider::SliderToMaximum, ScrollRequest::Bottom, 0},
        };
        for (const auto& c : cases) {
            link.scrolls.clear();
            bar->triggerAction(c.action);
            QCOMPARE(link.scrolls.size(), std::size_t(1));
            QCOMPARE(link.scrolls[0].request, c.request);
            QCOMPARE(bar->value(), c.position);
            // The slider position is compared separately from the value, because Qt moves it first
            // and it could be left behind when the core refuses the move.
            QCOMPARE(bar->sliderPosition(), c.position);
        }
    }

    void enterSubmitsTheLineAndCtrlEnterAsPlainText() {
        ChildView& view = Open(test::ChannelSpec("#zolv"));
        view.Input()->setText("hello there");
        QTest::keyClick(view.Input(), Qt::Key_Return);
        // Both keys lead to the same callback and differ only in the plain flag, which asks for
        // the text to be sent without being read as a command.
        QTest::keyClick(view.Input(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(link.submits.size(), std::size_t(2));
        QCOMPARE(link.submits[0].lines, std::vector<std::string>{"hello there"});
        QVERIFY(!link.submits[0].plain);
        QVERIFY(link.submits[1].plain);
        QCOMPARE(link.submits[1].id, channel);
    }

    void pastingSeveralLinesSubmitsEachLine() {
        ChildView& view = Open(test::ChannelSpec("#zolv"));
        InputLine* input = view.Input();
        // Each key combination for pasting has to take the same route, as one left to the line
        // edit itself would put all the lines into the box.
        const struct {
            const char* name;
            QKeyCombination keys;
        } paths[] = {{"Ctrl+V", Qt::CTRL | Qt::Key_V},
                     {"Shift+Insert", Qt::SHIFT | Qt::Key_Insert},
                     {"Ctrl+Shift+Insert", Qt::CTRL | Qt::SHIFT | Qt::Key_Insert}};
        for (const auto& path : paths) {
            link.submits.clear();
            input->setText("say  now");
            // The cursor stands between the two spaces. The text before it joins the first pasted
            // line and the text after it joins the last, giving "say one", "two" and "three now".
            // Both kinds of line ending split the text.
            input->setCursorPosition(4);
            QGuiApplication::clipboard()->setText("one\r\ntwo\nthree");
            QTest::keyClick(input, path.keys.key(), path.keys.keyboardModifiers());
            // The count is checked before the first entry is read, since an empty record has none.
            QVERIFY2(link.submits.size() == 1, path.name);
            QCOMPARE(link.submits[0].lines, (std::vector<std::string>{"say one", "two", "three now"}));
        }
        // One line pastes into the box as usual.
        link.submits.clear();
        // Setting the text leaves the cursor at its end, so the pasted "bc" lands behind the "a".
        input->setText("a");
        QGuiApplication::clipboard()->setText("bc");
        QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(link.submits.empty());
        QCOMPARE(input->text(), QString("abc"));
    }

    void inputLineHoldsAtMost600Characters() {
        ChildView& view = Open(test::ChannelSpec("#zolv"));
        InputLine* input = view.Input();
        // The limit is tested on three routes: text set by the core and text inserted by a call
        // are cut to 600, and a key typed into a full box changes nothing.
        ui->SetInputText(channel, std::string(700, 'x'));
        QCOMPARE(input->text().size(), 600);
        QCOMPARE(input->cursorPosition(), 600);
        QTest::keyClick(input, Qt::Key_Y);
        QCOMPARE(input->text().size(), 600);
        input->clear();
        input->InsertText(QString(650, u'z'));
        QCOMPARE(input->text().size(), 600);
        QCOMPARE(ui->InputText(channel), std::string(600, 'z'));
    }

    void nickListFollowsTheCoresRows() {
        // Set before opening, because a new list takes its first rows from the core without being
        // told of a change.
        link.rows = {"@op", "+voice", "member"};
        ChildView& view = Open(test::ChannelSpec("#zolv"));
        QListView* list = view.List();
        QCOMPARE(list->model()->rowCount(), 3);
        QCOMPARE(list->model()->index(0, 0).data().toString(), QString("@op"));
        // The rows change first and the notice follows, as the list reads its rows from the core.
        // The notice gives the position of the change and the number of rows.
        link.rows.insert(link.rows.begin() + 1, "+new");
        ui->ListChanged(channel, ListChange{ListChange::Kind::Inserted, 1, 1});
        QCOMPARE(list->model()->rowCount(), 4);
        QCOMPARE(list->model()->index(1, 0).data().toString(), QString("+new"));
        link.rows.erase(link.rows.begin());
        ui->ListChanged(channel, ListChange{ListChange::Kind::Removed, 0, 1});
        QCOMPARE(list->model()->rowCount(), 3);
        QCOMPARE(list->model()->index(0, 0).data().toString(), QString("+new"));
        link.rows = {"a"};
        // A reset carries no position, so the list takes over whatever rows the core has now.
        ui->ListChanged(channel, ListChange{ListChange::Kind::Reset});
        QCOMPARE(list->model()->rowCount(), 1);
        // A removal reaching past the end is cut to the rows there are.
        ui->ListChanged(channel, ListChange{ListChange::Kind::Removed, 0, 5});
        QCOMPARE(list->model()->rowCount(), 0);
    }

    void nickListSelectionIsExtendedAndReported() {
        link.rows = {"@op", "+voice", "member"};
        ChildView& view = Open(test::ChannelSpec("#zolv"));
        QListView* list = view.List();
        QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        // Row 2 is selected before row 0, yet the report is expected in ascending order. The plain
        // Select flag adds a row and keeps the earlier one, so the last report holds both.
        list->selectionModel()->select(list->model()->index(2, 0), QItemSelectionModel::Select);
        list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select);
        QCOMPARE(link.selections.back(), (std::vector<int>{0, 2}));
    }

    void closingAskesTheCoreFirst() {
        Open(test::ChannelSpec("#zolv"));
        // The core first refuses: the request is recorded once, and the window must remain open
        // and visible.
        link.allowClose = false;
        ui->Host(channel)->close();
        QCOMPARE(link.closeRequests, std::vector<WindowId>{channel});
        QVERIFY(ui->View(channel));
        QVERIFY(ui->Host(channel)->isVisible());
        link.allowClose = true;
        ui->Host(channel)->close();
        // Once the core agrees, the view is gone as soon as the close returns, and looking it up
        // gives null.
        QVERIFY(!ui->View(channel));
        ui->DestroyChild(channel);  // after the core let it go: nothing happens
        // Pending events are let through before the frame is asked for its remaining windows.
        QTest::qWait(10);
        QCOMPARE(ui->Frame().Area()->subWindowList().size(), 0);
    }

    void desktopWindowsHostTheSameContent() {
        ChildSpec childSpec = test::QuerySpec("bob");
        // The flag makes the host a top-level window, so nothing is added to the frame's area,
        // while lookups and titles work through the same calls as before.
        childSpec.onDesktop = true;
        ChildView& view = Open(childSpec);
        QWidget* host = ui->Host(channel);
        QVERIFY(host->isWindow());
        QVERIFY(host->isVisible());
        QCOMPARE(view.window(), host);
        QVERIFY(view.Input());
        QCOMPARE(ui->Frame().Area()->subWindowList().size(), 0);
        ui->SetTitle(channel, "bob (away)");
        QCOMPARE(host->windowTitle(), QString("bob (away)"));
    }

    void showStatesAndPlacementsRoundTrip() {
        ChildSpec childSpec = test::QuerySpec("bob");
        // Both flags have to be set for the position and the size to be taken from here and not
        // chosen by the interface.
        childSpec.placement =
            Placement{.x = 30, .y = 40, .width = 420, .height = 260, .hasPosition = true, .hasSize = true};
        Open(childSpec);
        Placement p = ui->GetPlacement(channel);
        QCOMPARE(p.x, 30);
        QCOMPARE(p.y, 40);
        QCOMPARE(p.width, 420);
        QCOMPARE(p.height, 260);
        ui->SetShowState(channel, ShowState::Maximised);
        QCOMPARE(ui->GetShowState(channel), ShowState::Maximised);
        p = ui->GetPlacement(channel);
        QCOMPARE(p.state, ShowState::Maximised);
        QCOMPARE(p.width, 420);  // the normal size is kept
        ui->SetShowState(channel, ShowState::Minimised);
        QCOMPARE(ui->GetShowState(channel), ShowState::Minimised);
        ui->SetShowState(channel, ShowState::Normal);
        QCOMPARE(ui->GetShowState(channel), ShowState::Normal);
    }

    void fixedSysIsTheSystemFixedFont() {
        Open(test::ChannelSpec("#zolv"));
        const TextMetrics& metrics = ui->Metrics(channel);
        QVERIFY(metrics.Height() > 0);
        // A wide and a narrow letter of equal width show that the font is fixed, and the average
        // must then be that same width.
        QCOMPARE(metrics.CharWidth(U'W'), metrics.CharWidth(U'i'));
        QCOMPARE(metrics.CharWidth(U'W'), metrics.AverageCharWidth());
        // The addresses are compared, not the contents: an unknown id must give a different object
        // from the one that belongs to this window.
        QCOMPARE(&ui->Metrics(WindowId{999}) == &metrics, false);  // unknown windows get the default
    }
};

QTEST_MAIN(ChildViewTest)
#include "ChildViewTest.moc"
