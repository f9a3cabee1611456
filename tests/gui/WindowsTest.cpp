// WindowsTest.cpp: the real core in the real frame, offscreen, as a user meets
// its windows: where server events open them, which one is on top and has
// the focus, the marks of news on icons, renamed queries, and the frame
// coming back where it was left.
#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <fstream>
#include <memory>

#include "ChildView.h"
#include "FrameWindow.h"
#include "ProgramFixture.h"
#include "QtDialogs.h"
#include "QtServices.h"
#include "QtUi.h"
#include "shell/Zolv.h"
#include "ui/WindowOptions.h"
#include "zolv/qt/QtPlatformParts.h"

using namespace zolv;

namespace {

constexpr const char* kSettings =
    "[Zolv]\nuser=Gui Test\nemail=g@zolv.invalid\nnick=guitest\n"
    "[Options]\noptions3=0,0\n";

// Takes the active state from every window of the program, as another
// program taking the focus does (with no window manager nothing is active).
void DeactivateAll() {
    QWidget other;
    other.show();
    other.activateWindow();
    (void)QTest::qWaitForWindowActive(&other);
    other.hide();
    QTRY_VERIFY(!QApplication::activeWindow());
}

int CountColour(const QImage& image, QRgb colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++count;
    return count;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace

class WindowsTest : public QObject, test::ProgramFixture {
    Q_OBJECT

    void Start() {
        if (!parts) PrepareHome();  // again after a shut-down
        Launch();
        ui->Frame().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&ui->Frame()));
    }
    // A line from the server, as the connection hands it on.
    void Recv(std::string_view line) {
        core->GetDispatcher().DispatchServerLine(line);
        QCoreApplication::processEvents();
    }
    WindowId Id(std::string_view name) const {
        const WindowRecord* record = core->Windows().FindWindowByName(name);
        return record ? record->id : WindowId{};
    }
    QMdiSubWindow* Sub(std::string_view name) const { return qobject_cast<QMdiSubWindow*>(ui->Host(Id(name))); }
    QMdiSubWindow* ActiveSub() const { return ui->Frame().Area()->activeSubWindow(); }
    QMdiSubWindow* TopSub() const {
        const auto stack = ui->Frame().Area()->subWindowList(QMdiArea::StackingOrder);
        return stack.isEmpty() ? nullptr : stack.last();
    }

private slots:
    void init() {
        PrepareHome();
        QVERIFY(parts->env.BaseDirectory() == base);
        std::ofstream(base + "zolv.ini") << kSettings;
        Start();
    }

    void cleanup() { ShutDown(); }

    // The channel of a JOIN the server made for us comes up as the active
    // child on top of the status window, whether or not the frame has the
    // focus (with no window manager it never has).
    void ownJoinOpensTheChannelOnTop() {
        for (const bool frameActive : {true, false}) {
            const QByteArray channel = frameActive ? "#shown" : "#behind";
            if (!frameActive) DeactivateAll();
            Recv(":guitest!g@zolv.invalid JOIN :" + channel.toStdString());
            QMdiSubWindow* sub = Sub(channel.toStdString());
            QVERIFY2(sub, channel);
            QVERIFY2(!sub->isMinimized(), channel);
            QCOMPARE(ActiveSub(), sub);
            QCOMPARE(TopSub(), sub);
            QCOMPARE(core->Windows().ActiveWindow(), Id(channel.toStdString()));
            // Back in the frame, the user types into the channel.
            ui->Frame().activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&ui->Frame()));
            QTRY_COMPARE(QApplication::focusWidget(), qobject_cast<ChildView*>(sub->widget())->InputWidget());
        }
    }

    // A query opened minimised by a message, restored by the user, takes
    // what is typed: its input line has the focus.
    void restoredQueryTakesTheTypedLine() {
        Recv(":guitest!g@zolv.invalid JOIN :#zolv");
        core->GetSettings().options[Opt::IconifyQueries] = 1;
        Recv(":bob!b@zolv.invalid PRIVMSG guitest :are you there?");
        QMdiSubWindow* query = Sub("bob");
        QVERIFY(query && query->isMinimized());
        ChildView* view = ui->View(Id("bob"));
        QVERIFY(!view->InputWidget()->hasFocus());

        query->showNormal();  // the title bar's restore button
        QTRY_COMPARE(QApplication::focusWidget(), view->InputWidget());
        QTest::keyClicks(QApplication::focusWidget(), "yes, here");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        const WindowRecord* record = core->Windows().FindWindowRecord(Id("bob"));
        QCOMPARE(record->inputHistory.size(), std::size_t(1));
        QCOMPARE(record->inputHistory[0], std::string("yes, here"));
    }

    // The own JOIN of a channel whose window is minimised brings it back to
    // the top, ready for typing.
    void joinRestoresTheMinimisedChannelForTyping() {
        Recv(":guitest!g@zolv.invalid JOIN :#zolv");
        QMdiSubWindow* channel = Sub("#zolv");
        channel->setFocus();       // a click on its title bar
        channel->showMinimized();  // an icon, still the active child
        QCoreApplication::processEvents();
        QCOMPARE(ActiveSub(), channel);
        Recv(":guitest!g@zolv.invalid JOIN :#zolv");
        QVERIFY(!channel->isMinimized());
        QCOMPARE(ActiveSub(), channel);
        ChildView* view = qobject_cast<ChildView*>(channel->widget());
        QTRY_COMPARE(QApplication::focusWidget(), view->InputWidget());
    }

    // Switching between children by the Window menu or a click leaves the
    // focus in the input line of the one that became active.
    void activatedChildHasItsInputFocused() {
        Recv(":guitest!g@zolv.invalid JOIN :#one");
        Recv(":guitest!g@zolv.invalid JOIN :#two");
        QMdiSubWindow* one = Sub("#one");
        QMdiSubWindow* status = Sub("Status Window");
        for (QMdiSubWindow* sub : {one, status}) {
            ui->Frame().Area()->setActiveSubWindow(sub);
            ChildView* view = qobject_cast<ChildView*>(sub->widget());
            QTRY_COMPARE(QApplication::focusWidget(), view->InputWidget());
        }
    }

    // A window opened minimised leaves the child the user maximised as it
    // is: maximised, active and on top.
    void quietWindowsLeaveTheMaximisedChild() {
        Recv(":guitest!g@zolv.invalid JOIN :#big");
        QMdiSubWindow* big = Sub("#big");
        big->showMaximized();
        QCoreApplication::processEvents();
        QVERIFY(big->isMaximized());
        core->GetSettings().options[Opt::IconifyQueries] = 1;
        core->Windows().autoJoinOnInvite = "#invited";
        const struct {
            const char* name;
            const char* line;
        } cases[] = {
            {"bob", ":bob!b@zolv.invalid PRIVMSG guitest :psst"},
            {"#invited", ":guitest!g@zolv.invalid JOIN :#invited"},
        };
        for (const auto& c : cases) {
            Recv(c.line);
            QTest::qWait(20);
            QMdiSubWindow* opened = Sub(c.name);
            QVERIFY2(opened && opened->isMinimized(), c.name);
            QVERIFY2(big->isMaximized(), c.name);
            QCOMPARE(ActiveSub(), big);
            QCOMPARE(core->Windows().ActiveWindow(), Id("#big"));
        }
    }

    // The mark of news is drawn round the minimised window from its first
    // line on: two nested frames, red for text, green for a highlight, gone
    // once the window is restored.
    void minimisedWindowsShowTheirNews() {
        core->GetSettings().options[Opt::IconifyQueries] = 1;
        core->GetSettings().options[Opt::Highlight] = 1;
        core->GetSettings().highlightWords = {"guitest"};
        const struct {
            const char* nick;
            const char* text;
            QRgb mark;
        } cases[] = {
            {"bob", "hello", qRgb(0xFF, 0x00, 0x00)},
            {"carol", "hello guitest", qRgb(0x00, 0xC0, 0x00)},
        };
        for (const auto& c : cases) {
            Recv(std::string(":") + c.nick + "!x@zolv.invalid PRIVMSG guitest :" + c.text);
            QMdiSubWindow* sub = Sub(c.nick);
            QVERIFY2(sub && sub->isMinimized(), c.nick);
            const QImage image = sub->grab().toImage();
            const int w = image.width();
            const int h = image.height();
            // Inset by 1 and 2 pixels, the right and bottom edges pulled in by 2.
            for (const QPoint p : {QPoint(1, h / 2), QPoint(2, h / 2), QPoint(w / 2, 1), QPoint(w / 2, 2),
                                   QPoint(w - 4, h / 2), QPoint(w - 5, h / 2), QPoint(w / 2, h - 4)}) {
                QVERIFY2((image.pixel(p) & 0xFFFFFF) == (c.mark & 0xFFFFFF),
                         qPrintable(QString("%1 at %2,%3").arg(c.nick).arg(p.x()).arg(p.y())));
            }
            QVERIFY2(CountColour(image, c.mark) >= 2 * (w + h), c.nick);
        }
        QMdiSubWindow* bob = Sub("bob");
        bob->showNormal();
        QTest::qWait(20);
        bob->showMinimized();
        QTest::qWait(20);
        QCOMPARE(CountColour(bob->grab().toImage(), qRgb(0xFF, 0x00, 0x00)), 0);
    }

    // A query follows its partner's new nick: title, Window menu and name.
    void renamedQueryShowsTheNewNick() {
        Recv(":bob!b@zolv.invalid PRIVMSG guitest :hello");
        QMdiSubWindow* sub = Sub("bob");
        QVERIFY(sub);
        Recv(":bob!b@zolv.invalid NICK :robert");
        QCOMPARE(sub->windowTitle(), QString("robert"));
        QCOMPARE(Sub("robert"), sub);
        QCOMPARE(qobject_cast<ChildView*>(sub->widget())->Name(), std::string("robert"));
    }

    // The frame comes back where it was left, maximised or not; maximised,
    // it returns to its old size when restored.
    void frameComesBackWhereItWasLeft() {
        const struct {
            const char* name;
            QRect normal;
            bool maximised;
            const char* stored;
        } cases[] = {
            {"moved", QRect(40, 30, 700, 500), false, "main=40,700,30,500,0"},
            {"maximised", QRect(60, 50, 640, 480), true, "main=60,640,50,480,2"},
        };
        for (const auto& c : cases) {
            FrameWindow& frame = ui->Frame();
            frame.showNormal();
            frame.setGeometry(c.normal);
            if (c.maximised) frame.showMaximized();
            QTRY_VERIFY2(frame.isMaximized() == c.maximised, c.name);
            ShutDown();  // the user quits
            const std::string saved = ReadFile(base + "zolv.ini");
            QVERIFY2(saved.find(c.stored) != std::string::npos, saved.c_str());

            Start();
            FrameWindow& again = ui->Frame();
            QVERIFY2(again.isMaximized() == c.maximised, c.name);
            again.showNormal();
            QTRY_COMPARE(again.geometry(), c.normal);
        }
    }
};

QTEST_MAIN(WindowsTest)
#include "WindowsTest.moc"
