// PlacementTest.cpp: a channel's place remembered from its own menu is where
// it opens after the program starts again; a desktop window kept on top.
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <fstream>

#include "FrameWindow.h"
#include "ProgramFixture.h"
#include "QtUi.h"

using namespace zolv;

// Runs the whole program twice over one home folder to check that a window's geometry survives a
// restart, and toggles a flag on a top-level query window. init writes a plain settings file into
// that folder, each test then calls Start itself, and cleanup tears down whatever still runs. The
// restart works because ShutDown destroys the program's objects but leaves the fixture's folder
// alone.
class PlacementTest : public QObject, test::ProgramFixture {
    Q_OBJECT

    void Start() { StartSized(900, 700); }

private slots:
    void init() {
        PrepareHome();
        WriteSettings();
    }
    void cleanup() { ShutDown(); }

    void rememberedChannelOpensThereAfterARestart() {
        Start();
        WindowId channel = core->Windows().OpenWindow("#gui");
        QVERIFY(channel);
        QCoreApplication::processEvents();
        auto* sub = qobject_cast<QMdiSubWindow*>(ui->Host(channel));
        QVERIFY(sub);
        const QRect place(37, 41, 333, 222);
        sub->setGeometry(place);
        QCoreApplication::processEvents();

        // Remember, from the window's own menu.
        QMenu* menu = sub->systemMenu();
        QVERIFY(menu);
        // The menu is never popped up here, so the signal is sent by hand before its actions are
        // looked up.
        Q_EMIT menu->aboutToShow();
        QAction* remember = test::FindMenuAction(menu, "Re&member");
        QVERIFY(remember);
        QVERIFY(test::FindMenuAction(menu, "&Forget"));
        remember->trigger();
        ui->Frame().close();
        QTRY_VERIFY(core->Ended());
        ShutDown();

        // No WriteSettings here: this run has to read what the first one saved. The old WindowId
        // belonged to a core now destroyed, so the channel is opened anew.
        Start();
        channel = core->Windows().OpenWindow("#gui");
        QVERIFY(channel);
        QCoreApplication::processEvents();
        sub = qobject_cast<QMdiSubWindow*>(ui->Host(channel));
        QVERIFY(sub);
        QCOMPARE(sub->geometry(), place);
    }

    void desktopQueryStaysOnTopAndVisible() {
        std::ofstream(base + "zolv.ini", std::ios::app) << "[Options]\noptions6=1,1,0\n";
        Start();
        const WindowId query = core->Windows().OpenWindow("bob");
        QVERIFY(query);
        QCoreApplication::processEvents();
        QWidget* window = ui->Host(query);
        QVERIFY(window && window->isWindow());
        QVERIFY(!window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        core->RunWindowCommand(query, 208);
        QVERIFY(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // Qt hides a widget when setWindowFlags is called on it, so a host that was not shown
        // again afterwards would fail here.
        QVERIFY(window->isVisible());
        core->RunWindowCommand(query, 208);
        QVERIFY(!window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(window->isVisible());
    }
};

QTEST_MAIN(PlacementTest)
#include "PlacementTest.moc"
