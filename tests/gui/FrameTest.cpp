// FrameTest.cpp: the frame's menus, accelerators, window arrangement and closing.
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "Arrange.h"
#include "ChildView.h"
#include "FakeLink.h"
#include "FrameWindow.h"
#include "InputLine.h"
#include "QtUi.h"

using namespace zolv;
using zolv::test::FakeLink;

namespace {

// Tests the frame against a fake link in the core's place: menu items and keys go in at the
// widgets and come out as command numbers recorded by the link, while connection states, menus and
// child windows are pushed in through QtUi and read back from the widgets. Link and interface are
// made anew for every test, so the records start empty. Tests that send keys or measure child
// windows first call ShowActive. Texts turns a menu into a list of strings, with "-" for a
// separator, so that order and wording are compared in one step. The layout functions are also
// tested alone, on fixed rectangles.
QStringList Texts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions()) texts << (action->isSeparator() ? QString("-") : action->text());
    return texts;
}

}  // namespace

class FrameTest : public QObject {
    Q_OBJECT

    FakeLink link;
    // Declared after link and therefore destroyed before it. The cleanup slot also resets it
    // before the next init assigns a new link.
    std::unique_ptr<QtUi> ui;

    // Shortcuts need an active window, and the fixed size gives the layout tests room. A QVERIFY
    // that fails in here marks the test as failed but returns only from this helper, so the
    // calling test runs on.
    void ShowActive() {
        ui->Frame().resize(900, 700);
        ui->Frame().show();
        ui->Frame().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&ui->Frame()));
    }

private slots:
    void init() {
        link = FakeLink{};
        ui = std::make_unique<QtUi>(link);
    }
    void cleanup() { ui.reset(); }

    void menusCarryTheirTexts() {
        const QList<QAction*> bar = ui->Frame().menuBar()->actions();
        QStringList titles;
        for (const QAction* a : bar) titles << a->text();
        QCOMPARE(titles, (QStringList{"&File", "&Tools", "&DCC", "&Window", "&Help"}));
        QCOMPARE(Texts(ui->Frame().Menu("&File")),
                 (QStringList{"&Connect", "S&etup...\tAlt+E", "&Options...\tAlt+O", "-", "E&xit"}));
        // The texts are compared with their tab and key name, so changing a shortcut's label means
        // changing these lists too.
        QCOMPARE(Texts(ui->Frame().Menu("&Tools")),
                 (QStringList{"&Aliases...\tAlt+A", "&Popups...\tAlt+P", "&Remote...\tAlt+R", "Fin&ger...\tAlt+G",
                              "T&imer...\tAlt+I"}));
        QCOMPARE(Texts(ui->Frame().Menu("&DCC")), (QStringList{"&Send...\tAlt+S", "&Chat...\tAlt+C", "&Options..."}));
        // "&MDI Options... " has a blank before its tab, unlike the other items, and the
        // comparison is exact.
        QCOMPARE(Texts(ui->Frame().Menu("&Window")),
                 (QStringList{"&Tile", "&Cascade", "&Arrange Icons", "&MDI Options... \tAlt+M"}));
        QCOMPARE(Texts(ui->Frame().Menu("&Help")), (QStringList{"&Contents", "&Search...", "&About..."}));
    }

    void everyItemRunsItsCommand() {
        // 105, 106, 116 and 117 are not in this list; altLettersReachTheirCommands reaches them by
        // key.
        const int expected[] = {101, 102, 103, 104, 107, 108, 109, 111, 112,
                                113, 114, 115, 118, 119, 120, 121, 122, 123};
        // A disabled action ignores trigger(), so without this 113 and 114 would be missing from
        // the record.
        ui->ConnectionStateChanged(ConnectionState::Connected);  // DCC items enabled
        for (int command : expected) {
            QAction* action = ui->Frame().MenuAction(command);
            QVERIFY2(action, qPrintable(QString::number(command)));
            QCOMPARE(action->data().toInt(), command);
            action->trigger();
        }
        // One comparison covers the numbers, their order and that no item sends its command twice.
        QCOMPARE(link.commands, std::vector<int>(std::begin(expected), std::end(expected)));
    }

    // The DCC items 113 and 114 follow the connection, while 115 stays usable in every state.
    // Connecting already changes the text of item 101 but does not yet enable the DCC items. The
    // last case returns to Disconnected, so the way back is tested as well.
    void connectItemFollowsTheConnection() {
        const struct {
            ConnectionState state;
            const char* text;
            bool dcc;
        } cases[] = {
            {ConnectionState::Connecting, "&Cancel Connect", false},
            {ConnectionState::Connected, "Dis&connect", true},
            {ConnectionState::Disconnected, "&Connect", false},
        };
        QVERIFY(!ui->Frame().MenuAction(113)->isEnabled());  // not connected at start
        for (const auto& c : cases) {
            ui->ConnectionStateChanged(c.state);
            QCOMPARE(ui->Frame().MenuAction(101)->text(), QString(c.text));
            QCOMPARE(ui->Frame().MenuAction(113)->isEnabled(), c.dcc);
            QCOMPARE(ui->Frame().MenuAction(114)->isEnabled(), c.dcc);
            QVERIFY(ui->Frame().MenuAction(115)->isEnabled());
        }
    }

    void fingerEntryCarriesTheLatestTargets() {
        // The first item of the list also gives the Tools entry its text; the ones after it are
        // the targets.
        ui->SetFingerMenu({{3631, "Fin&ger...\tAlt+G", {}, true},
                           {3632, "joe@host.test", {}, true},
                           {3633, "@other.test", {}, true}});
        QAction* entry = ui->Frame().MenuAction(111);
        QVERIFY(entry->menu());
        QCOMPARE(Texts(entry->menu()), (QStringList{"Fin&ger...\tAlt+G", "joe@host.test", "@other.test"}));
        // Triggered in reverse order, so the record 3632, 3631 shows that each item sends its own
        // number and not the 111 of the entry that holds them.
        entry->menu()->actions().at(1)->trigger();
        entry->menu()->actions().at(0)->trigger();
        QCOMPARE(link.commands, (std::vector<int>{3632, 3631}));
        // While a query runs the entry offers the cancel; the list is rebuilt, not added to.
        ui->SetFingerMenu({{3631, "Cancel Fin&ger\tAlt+G", {}, true}, {3632, "@other.test", {}, true}});
        // entry is still the pointer from before the second call: the action in the Tools menu
        // stays and only its text and submenu change.
        QCOMPARE(entry->text(), QString("Cancel Fin&ger\tAlt+G"));
        QCOMPARE(Texts(entry->menu()), (QStringList{"Cancel Fin&ger\tAlt+G", "@other.test"}));
    }

    // Sends the keys to the frame with no child window open. J, L, N and U appear in no menu text,
    // so their commands are reached by key alone. Alt+S and Alt+C are left out because their items
    // are disabled without a connection; greyedItemsIgnoreTheirKeys tests them.
    void altLettersReachTheirCommands() {
        ShowActive();
        const struct {
            Qt::Key key;
            int command;
        } cases[] = {{Qt::Key_E, 102}, {Qt::Key_O, 103}, {Qt::Key_A, 107}, {Qt::Key_P, 108},
                     {Qt::Key_R, 109}, {Qt::Key_G, 111}, {Qt::Key_I, 112}, {Qt::Key_M, 121},
                     {Qt::Key_J, 105}, {Qt::Key_L, 106}, {Qt::Key_N, 117}, {Qt::Key_U, 116}};
        std::vector<int> expected;
        for (const auto& c : cases) {
            QTest::keyClick(&ui->Frame(), c.key, Qt::AltModifier);
            expected.push_back(c.command);
        }
        QCOMPARE(link.commands, expected);
    }

    void childSystemMenuCarriesTheCoresBufferAndLoggingItems() {
        ShowActive();
        // An item with a list of its own becomes a submenu. Its number is 0 because only the items
        // inside it, 201 and 202, send a command.
        link.windowMenu = {{0, "&Buffer", {{201, "&Clear", {}, true}, {202, "&Save", {}, true}}, true},
                           {203, "&Logging", {}, true}};
        // The check mark comes from the link: 203 is listed here, so "&Logging" must show as
        // checked.
        link.checkedWindowCommands = {203};
        QVERIFY(ui->CreateChild(WindowId{1}, test::QuerySpec("bob")));
        auto* sub = qobject_cast<QMdiSubWindow*>(ui->Host(WindowId{1}));
        QVERIFY(sub && sub->systemMenu());
        QMenu* menu = sub->systemMenu();
        for (int round = 0; round < 2; ++round) {  // opened twice: the items are not doubled
            emit menu->aboutToShow();
            int buffers = 0;
            for (QAction* action : menu->actions()) buffers += action->text() == "&Buffer" ? 1 : 0;
            QCOMPARE(buffers, 1);
        }
        QAction* logging = nullptr;
        QAction* save = nullptr;
        // Looked up after the second opening, since a rebuild may have replaced the actions seen
        // in the first.
        for (QAction* action : menu->actions()) {
            if (action->text() == "&Logging") logging = action;
            if (action->menu())
                for (QAction* item : action->menu()->actions())
                    if (item->text() == "&Save") save = item;
        }
        QVERIFY(logging && logging->isChecked());
        QVERIFY(save);
        logging->trigger();
        save->trigger();
        // These commands arrive together with their window's id, in a list separate from the
        // frame's own commands.
        QCOMPARE(link.windowCommands, (std::vector<std::pair<WindowId, int>>{{WindowId{1}, 203}, {WindowId{1}, 202}}));
    }

    void greyedItemsIgnoreTheirKeys() {
        ShowActive();
        QTest::keyClick(&ui->Frame(), Qt::Key_S, Qt::AltModifier);
        QTest::keyClick(&ui->Frame(), Qt::Key_C, Qt::AltModifier);
        QVERIFY(link.commands.empty());
        // The same two keys now work, which shows that the silence before came from the disabled
        // items and not from missing shortcuts.
        ui->ConnectionStateChanged(ConnectionState::Connected);
        QTest::keyClick(&ui->Frame(), Qt::Key_S, Qt::AltModifier);
        QTest::keyClick(&ui->Frame(), Qt::Key_C, Qt::AltModifier);
        QCOMPARE(link.commands, (std::vector<int>{113, 114}));
    }

    // The keys go to the input line and not to the frame, because a line edit has its own use for
    // several of them, such as Ctrl+Home. The commands must win while the user is typing.
    void windowKeysReachTheirCommandsFromTheInputLine() {
        ShowActive();
        QVERIFY(ui->CreateChild(WindowId{1}, test::QuerySpec("bob")));
        InputLine* input = ui->View(WindowId{1})->Input();
        input->setFocus();
        QTRY_VERIFY(input->hasFocus());
        // The modifier is part of the choice: Page Up alone is 125, with Ctrl it is 129.
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            int command;
        } cases[] = {{Qt::Key_PageUp, Qt::NoModifier, 125},      {Qt::Key_PageDown, Qt::NoModifier, 126},
                     {Qt::Key_Up, Qt::ControlModifier, 127},     {Qt::Key_Down, Qt::ControlModifier, 128},
                     {Qt::Key_PageUp, Qt::ControlModifier, 129}, {Qt::Key_PageDown, Qt::ControlModifier, 130},
                     {Qt::Key_Home, Qt::ControlModifier, 131},   {Qt::Key_End, Qt::ControlModifier, 132},
                     {Qt::Key_Escape, Qt::NoModifier, 133},      {Qt::Key_Tab, Qt::NoModifier, 134}};
        std::vector<int> expected;
        for (const auto& c : cases) {
            // keyClick sends to the input line whether it has the focus or not, so a focus lost to
            // Tab would not show in the commands. That is why the focus is checked separately at
            // the end.
            QTest::keyClick(input, c.key, c.mods);
            expected.push_back(c.command);
        }
        QCOMPARE(link.commands, expected);
        QVERIFY(input->hasFocus());  // Tab did not move the focus away
    }

    // Function keys do not become frame commands. They are passed on as key events with the id of
    // the window they were typed in.
    void functionKeysGoToTheCore() {
        ShowActive();
        QVERIFY(ui->CreateChild(WindowId{1}, test::QuerySpec("bob")));
        InputLine* input = ui->View(WindowId{1})->Input();
        input->setFocus();
        QTRY_VERIFY(input->hasFocus());
        QTest::keyClick(input, Qt::Key_F5, Qt::ShiftModifier);
        QCOMPARE(link.keys.size(), std::size_t(1));
        QCOMPARE(link.keys[0].first, WindowId{1});
        QCOMPARE(link.keys[0].second.key, Key::Function);
        // Shift is reported beside the number and does not change it: Shift+F5 stays 5.
        QCOMPARE(link.keys[0].second.function, 5);
        QVERIFY(link.keys[0].second.shift);
    }

    void helpMenuTakesTheCoresAdditionsBeforeAbout() {
        // An entry of {0, ""} comes out as a separator. The last one divides the additions from
        // About.
        link.helpAdditions = {{210, "Scripts"}, {0, ""}, {230, "readme.txt"}, {0, ""}};
        QMenu* help = ui->Frame().Menu("&Help");
        for (int round = 0; round < 2; ++round) {  // rebuilt, not added again
            emit help->aboutToShow();
            QCOMPARE(Texts(help),
                     (QStringList{"&Contents", "&Search...", "Scripts", "-", "readme.txt", "-", "&About..."}));
        }
        // Positions count from 0 in the list just compared: 1 is Search with command 240, 2 is
        // Scripts with 210.
        help->actions().at(1)->trigger();  // Search...
        help->actions().at(2)->trigger();
        QCOMPARE(link.commands, (std::vector<int>{240, 210}));
        // The additions are read again on each opening, so clearing them takes effect at the next
        // aboutToShow and leaves no separator behind.
        link.helpAdditions.clear();
        emit help->aboutToShow();
        QCOMPARE(Texts(help), (QStringList{"&Contents", "&Search...", "&About..."}));
    }

    void windowMenuListsTheChildren() {
        ShowActive();
        QVERIFY(ui->CreateChild(WindowId{1}, test::QuerySpec("alice")));
        QVERIFY(ui->CreateChild(WindowId{2}, test::ChannelSpec("#zolv")));
        QMenu* window = ui->Frame().Menu("&Window");
        emit window->aboutToShow();
        const QStringList texts = Texts(window);
        // The first four entries are the fixed ones, so the separator is at 4, alice at 5 and
        // #zolv at 6.
        QCOMPARE(texts.mid(4), (QStringList{"-", "&1 alice", "&2 #zolv"}));
        // The child created last is the active one and carries the check mark. The trigger below
        // then moves the activation to alice.
        QVERIFY(window->actions().at(6)->isChecked());
        window->actions().at(5)->trigger();
        QCOMPARE(ui->Frame().Area()->activeSubWindow(), ui->Host(WindowId{1}));
    }

    void tileStacksTheChildrenAcrossTheWholeWidth() {
        ShowActive();
        for (std::uint64_t i = 1; i <= 3; ++i)
            QVERIFY(ui->CreateChild(WindowId{i}, test::QuerySpec("q" + std::to_string(i))));
        ui->Arrange(Arrangement::Tile);
        const QRect area = ui->Frame().Area()->viewport()->rect();
        // Follows the edge where the next child has to begin. QRect::bottom() is top + height - 1,
        // so a child 100 high at 0 has its bottom at 99 and the next one starts at 100. Any gap or
        // overlap breaks the chain.
        int top = 0;
        for (std::uint64_t i = 1; i <= 3; ++i) {
            const QRect r = ui->Host(WindowId{i})->geometry();
            QCOMPARE(r.left(), 0);
            QCOMPARE(r.width(), area.width());
            QCOMPARE(r.top(), top);
            top = r.bottom() + 1;
        }
        // The last child must end exactly at the bottom edge, also when the height does not divide
        // by three.
        QCOMPARE(top, area.height());
    }

    // Cascade steps each child down and right of the one behind it; every
    // child keeps a usable size inside the area and every title bar shows.
    // A maximised child takes part; an icon stays an icon.
    void cascadeKeepsUsableSizesAndEveryTitle() {
        ShowActive();
        constexpr std::uint64_t kCount = 4;
        for (std::uint64_t i = 1; i <= kCount; ++i)
            QVERIFY(ui->CreateChild(WindowId{i}, test::QuerySpec("q" + std::to_string(i))));
        QVERIFY(ui->CreateChild(WindowId{9}, test::QuerySpec("icon")));
        ui->SetShowState(WindowId{9}, ShowState::Minimised);
        ui->Arrange(Arrangement::Tile);
        // Maximised only after the tiling, so the cascade itself has to bring the child back to
        // normal size.
        ui->SetShowState(WindowId{2}, ShowState::Maximised);
        ui->Arrange(Arrangement::Cascade);
        QMdiArea* area = ui->Frame().Area();
        const QRect space = area->viewport()->rect();
        QVERIFY(ui->Host(WindowId{9})->isMinimized());
        // This order runs from the bottom of the stack to the top, so each position must lie
        // further right and down than the one before.
        const QList<QMdiSubWindow*> stack = area->subWindowList(QMdiArea::StackingOrder);
        // Starts outside the area so that a first child at 0,0 passes the strict comparison.
        QPoint last(-1, -1);
        for (QMdiSubWindow* sub : stack) {
            if (sub->isMinimized()) continue;
            const QRect r = sub->geometry();
            QVERIFY(!sub->isMaximized());
            QVERIFY(space.contains(r));
            QVERIFY(!r.intersects(ui->Host(WindowId{9})->geometry()));  // the icon stays in view
            QVERIFY(r.width() >= space.width() / 2 && r.height() >= space.height() / 2);
            QVERIFY(r.x() > last.x() && r.y() > last.y());
            last = r.topLeft();
            // The title shows: a point on it belongs to this child, not to one above.
            const int titleHeight = sub->widget()->geometry().top();
            // Half way down the title bar and a third of the way across it.
            const QPoint onTitle = r.topLeft() + QPoint(r.width() / 3, titleHeight / 2);
            // childAt returns the innermost widget at the point, so the loop below climbs to the
            // MDI window that owns it. If nothing is hit, the null pointer fails the comparison.
            QWidget* hit = area->viewport()->childAt(onTitle);
            while (hit && !qobject_cast<QMdiSubWindow*>(hit)) hit = hit->parentWidget();
            QCOMPARE(hit, sub);
        }
    }

    // CascadeRects takes the count, the area, the step and the minimum size. Each size is the area
    // less one step for every further child: three children in 400 x 300 with a step of 20 get 400
    // - 40 = 360 by 300 - 40 = 260.
    void cascadeStartsAgainWhenTheSlotsRunOut() {
        // Five children in 200 x 100 would be only 100 - 80 = 20 high, so half the area, 50, is
        // used. The fourth would then end at 60 + 50 = 110, past the edge, and starts again at
        // 0,0. With a minimum width of 380 the second child ends exactly at 400 and still fits,
        // while the third would reach 420 and starts again.
        const struct {
            const char* name;
            int count;
            QRect area;
            QSize minimum;
            std::vector<QRect> rects;
        } cases[] = {
            {"shrinks to fit",
             3,
             QRect(0, 0, 400, 300),
             QSize(100, 100),
             {QRect(0, 0, 360, 260), QRect(20, 20, 360, 260), QRect(40, 40, 360, 260)}},
            {"half the area at least",
             5,
             QRect(0, 0, 200, 100),
             QSize(0, 0),
             {QRect(0, 0, 120, 50), QRect(20, 20, 120, 50), QRect(40, 40, 120, 50), QRect(0, 0, 120, 50),
              QRect(20, 20, 120, 50)}},
            {"own minimum",
             3,
             QRect(0, 0, 400, 300),
             QSize(380, 100),
             {QRect(0, 0, 380, 260), QRect(20, 20, 380, 260), QRect(0, 0, 380, 260)}},
            {"none", 0, QRect(0, 0, 400, 300), QSize(100, 100), {}},
        };
        for (const auto& c : cases) {
            const std::vector<QRect> rects = CascadeRects(c.count, c.area, 20, c.minimum);
            QVERIFY2(rects == c.rects, c.name);
        }
    }

    void arrangeIconsLinesMinimisedChildrenAlongTheBottom() {
        ShowActive();
        for (std::uint64_t i = 1; i <= 3; ++i)
            QVERIFY(ui->CreateChild(WindowId{i}, test::QuerySpec("q" + std::to_string(i))));
        ui->SetShowState(WindowId{1}, ShowState::Minimised);
        ui->SetShowState(WindowId{3}, ShowState::Minimised);
        // Moved away from the bottom first, so the arranging has something to put right.
        ui->Host(WindowId{1})->move(300, 20);
        ui->Arrange(Arrangement::ArrangeIcons);
        const int bottom = ui->Frame().Area()->viewport()->height();
        const QRect first = ui->Host(WindowId{1})->geometry();
        const QRect second = ui->Host(WindowId{3})->geometry();
        QCOMPARE(first.left(), 0);
        QCOMPARE(first.bottom() + 1, bottom);
        // Child 2 is not minimised and takes no place in the row, so the icon of child 3 follows
        // directly after that of child 1.
        QCOMPARE(second.left(), first.right() + 1);
        QCOMPARE(second.bottom() + 1, bottom);
    }

    // Three children in a height of 300 get rows of 100, enough for the minimum of 50. In a height
    // of 100 a row would be only 33, so just two rows fit and a second column is opened. Both
    // columns are 150 wide, and the third child has its column to itself and takes the full 100.
    void tilingSpreadsOverColumnsWhenRowsWouldBeTooLow() {
        const struct {
            const char* name;
            int count;
            QRect area;
            int minimumHeight;
            std::vector<QRect> rects;
        } cases[] = {
            {"one", 1, QRect(0, 0, 300, 200), 50, {QRect(0, 0, 300, 200)}},
            {"rows",
             3,
             QRect(0, 0, 300, 300),
             50,
             {QRect(0, 0, 300, 100), QRect(0, 100, 300, 100), QRect(0, 200, 300, 100)}},
            {"columns",
             3,
             QRect(0, 0, 300, 100),
             50,
             {QRect(0, 0, 150, 50), QRect(0, 50, 150, 50), QRect(150, 0, 150, 100)}},
            {"none", 0, QRect(0, 0, 300, 100), 50, {}},
        };
        for (const auto& c : cases) {
            const std::vector<QRect> rects = TileHorizontally(c.count, c.area, c.minimumHeight);
            QVERIFY2(rects == c.rects, c.name);
        }
    }

    // Two icons of 120 fill 240 of the 250 pixels and a third would need 360, so it goes to a new
    // row. The first row lies at 200 - 30 = 170, the next one 30 higher at 140.
    void iconRowsWrapUpwards() {
        const std::vector<QSize> sizes(3, QSize(120, 30));
        const std::vector<QPoint> points = IconPositions(sizes, QRect(0, 0, 250, 200));
        QCOMPARE(points, (std::vector<QPoint>{QPoint(0, 170), QPoint(120, 170), QPoint(0, 140)}));
    }

    void closingTheFrameAsksTheCore() {
        ShowActive();
        // The link refuses by default, so close() returns false and the frame stays open.
        QVERIFY(!ui->Frame().close());
        QCOMPARE(link.frameCloseRequests, 1);
        QVERIFY(ui->Frame().isVisible());
        link.allowFrameClose = true;
        QVERIFY(ui->Frame().close());
        // A refusal is not remembered: the second close asks again, which makes two requests.
        QCOMPARE(link.frameCloseRequests, 2);
        QVERIFY(!ui->Frame().isVisible());
    }
};

QTEST_MAIN(FrameTest)
#include "FrameTest.moc"
