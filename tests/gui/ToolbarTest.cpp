// ToolbarTest.cpp: the frame's toolbar: its buttons following the core, the
// tooltips and their delay, and a whole connect and drop through a loopback server.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>
#include <fstream>

#include "FakeLink.h"
#include "FrameWindow.h"
#include "ProgramFixture.h"
#include "QtUi.h"
#include "ToolbarView.h"
#include "ui/Toolbar.h"

using namespace zolv;
using zolv::test::FakeLink;

namespace {

// Drives the toolbar view through two set-ups. In the first, QtUi sits on a FakeLink and the tests
// push Toolbar models into it by hand, then read back slot actions, tooltips and the commands the
// fake recorded. In the second, the fixture launches the real core, which connects to a QTcpServer
// in the same process, so both ends advance only while the event loop runs. ShowFake has to come
// first in a test of the first kind, because it builds the QtUi and its frame; cleanup tears down
// both kinds after each test.
void Hover(ToolbarView& toolbar, int slot) {
    QToolButton* button = toolbar.SlotButton(slot);
    const QPoint centre = button->rect().center();
    QCursor::setPos(button->mapToGlobal(centre));
    QEnterEvent enter(centre, button->mapTo(button->window(), centre), button->mapToGlobal(centre));
    QCoreApplication::sendEvent(button, &enter);
}

// Sends every slot, changed or not, so the view ends up matching the model whatever it showed
// before.
void PushAll(QtUi& ui, const Toolbar& model) {
    for (int slot = 0; slot < model.Count(); ++slot) ui.ToolbarButtonChanged(slot, model.Button(slot));
}

}  // namespace

class ToolbarTest : public QObject, public zolv::test::ProgramFixture {
    Q_OBJECT

    FakeLink fake;
    // Declared after fake, so it is destroyed first and its link outlives it.
    std::unique_ptr<QtUi> fakeUi;

    // The returned view belongs to fakeUi's frame and is valid only until cleanup resets it.
    ToolbarView& ShowFake(const ToolbarOptions& options) {
        fakeUi = std::make_unique<QtUi>(fake);
        Toolbar model;
        PushAll(*fakeUi, model);
        fakeUi->SetToolbarOptions(options);
        fakeUi->Frame().resize(900, 600);
        fakeUi->Frame().show();
        // A time-out here does not fail the test; the checks that follow decide.
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(&fakeUi->Frame());
        return fakeUi->Frame().Toolbar();
    }

private slots:
    void cleanup() {
        fakeUi.reset();
        // A fresh fake empties the recorded commands and the joke count, so the next test's exact
        // comparisons start from nothing.
        fake = FakeLink{};
        ShutDown();
    }

    void buttonsShowTheSlotsTheyAreGiven() {
        ToolbarView& toolbar = ShowFake({});
        QVERIFY(toolbar.isVisible());
        QVERIFY(toolbar.SlotAction(2)->isSeparator());
        QVERIFY(!toolbar.SlotAction(12)->isVisible());  // a spare image
        QVERIFY(toolbar.SlotAction(0)->isEnabled());
        QVERIFY(!toolbar.SlotAction(1)->isEnabled());
        // The images are Zolv's own and draw at any size.
        for (int slot : {0, 11, 12, 16, 17, 24, 25, 26, 27, 34}) {
            const QIcon icon = toolbar.SlotAction(slot)->icon();
            QVERIFY2(!icon.pixmap(16, 16).isNull(), qPrintable(QString::number(slot)));
            // QIcon may hand back a pixmap smaller than the one asked for, so an exact 64 by 64
            // proves the image scales up.
            QCOMPARE(icon.pixmap(QSize(64, 64)).size(), QSize(64, 64));
        }

        Toolbar model;
        model.Apply({.connection = ConnectionState::Connected, .registered = true, .notifyLit = true});
        // The model has no link to the view: Apply alone changes nothing on screen until the slots
        // are pushed again.
        PushAll(*fakeUi, model);
        QVERIFY(!toolbar.SlotAction(0)->isEnabled());
        QVERIFY(toolbar.SlotAction(1)->isEnabled());
        QVERIFY(toolbar.SlotAction(24)->isEnabled());
        const QImage lit = toolbar.SlotAction(24)->icon().pixmap(16, 16).toImage();
        // While lit, slot 24 wears image 25, which is checked by comparing the rendered pixels.
        QCOMPARE(lit, QIcon(ToolbarView::ImageFile(25)).pixmap(16, 16).toImage());

        // A click sends the button's number; a disabled one sends nothing.
        QTest::mouseClick(toolbar.SlotButton(1), Qt::LeftButton);
        QTest::mouseClick(toolbar.SlotButton(0), Qt::LeftButton);
        // One entry settles both clicks: 1126 came from slot 1 and nothing came from the disabled
        // slot 0.
        QCOMPARE(fake.toolbarCommands, (std::vector<int>{1126}));

        fakeUi->SetToolbarOptions({.shown = false});
        QVERIFY(!toolbar.isVisible());
    }

    void tooltipsWaitTheirDelayThenFollowAtOnce() {
        ToolbarView& toolbar = ShowFake({.tooltipDelayMs = 150});
        Hover(toolbar, 0);
        // Hover sends its event directly and the event loop has not run since, so the delay timer
        // cannot have fired yet.
        QCOMPARE(toolbar.ShownTooltip(), QString());
        QTRY_COMPARE(toolbar.ShownTooltip(), QString("Connect to IRC server"));
        // The next button's tooltip needs no delay.
        Hover(toolbar, 3);
        // A plain compare, not a retrying one: the text must be set while the enter event is
        // handled.
        QCOMPARE(toolbar.ShownTooltip(), QString("Setup information"));
        // Leaving the toolbar hides it; after more than a second the delay applies again.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&toolbar, &leave);
        QCOMPARE(toolbar.ShownTooltip(), QString());
        // Moves the real pointer well below the toolbar, so that events run during the wait do not
        // find it over a button.
        QCursor::setPos(toolbar.mapToGlobal(QPoint(10, toolbar.height() + 200)));
        QTest::qWait(1100);
        Hover(toolbar, 4);
        QCOMPARE(toolbar.ShownTooltip(), QString());
        QTRY_COMPARE(toolbar.ShownTooltip(), QString("General options"));

        // A right click on About shows the next joke.
        QTest::mousePress(toolbar.SlotButton(34), Qt::RightButton);
        QCOMPARE(toolbar.ShownTooltip(), QString("joke 1"));
        QTest::mousePress(toolbar.SlotButton(34), Qt::RightButton);
        QCOMPARE(toolbar.ShownTooltip(), QString("joke 2"));
    }

    void tooltipsOffShowNothing() {
        ToolbarView& toolbar = ShowFake({.tooltips = false, .tooltipDelayMs = 20});
        Hover(toolbar, 0);
        // Far longer than the 20 ms delay, so a tooltip that was merely late would be caught.
        QTest::qWait(150);
        QCOMPARE(toolbar.ShownTooltip(), QString());
        QTest::mousePress(toolbar.SlotButton(34), Qt::RightButton);
        QCOMPARE(toolbar.ShownTooltip(), QString());
        // With tooltips off the joke is not even asked for.
        QCOMPARE(fake.jokes, 0);
    }

    // The real core in the real frame connects through the toolbar to a
    // server on 127.0.0.1 and follows the connection as it comes and goes.
    void statesFollowConnectAndDisconnect() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        PrepareHome();
        QDir().mkpath(QString::fromStdString(base));
        // The temporary stream closes at the end of this statement, so the settings, with the port
        // the system chose, are on disk before Launch.
        std::ofstream(base + "zolv.ini") << "[Zolv]\nuser=Alice Example\nemail=alice@example.test\nnick=alice\n"
                                         << "anick=alice_\nhost=TestSERVER:127.0.0.1:" << server.serverPort() << "\n";
        Launch();
        ToolbarView& toolbar = ui->Frame().Toolbar();
        QVERIFY(toolbar.SlotAction(0)->isEnabled());
        QVERIFY(!toolbar.SlotAction(1)->isEnabled());
        QVERIFY(!toolbar.SlotAction(7)->isEnabled());

        QTest::mouseClick(toolbar.SlotButton(0), Qt::LeftButton);
        QTRY_VERIFY(server.hasPendingConnections());
        std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
        // Waits for the client's first line before the server answers it.
        QTRY_VERIFY(peer->canReadLine());
        peer->write(":irc.test 001 alice :Welcome alice\r\n:irc.test 376 alice :End of MOTD\r\n");
        // Slot 7 follows registration, not the bare connection, so it is the sign that the welcome
        // lines were handled.
        QTRY_VERIFY(toolbar.SlotAction(7)->isEnabled());
        QVERIFY(!toolbar.SlotAction(0)->isEnabled());
        QVERIFY(toolbar.SlotAction(1)->isEnabled());

        peer->disconnectFromHost();
        // Only this change is waited for; the other two slots must have followed by the time it
        // shows.
        QTRY_VERIFY(toolbar.SlotAction(0)->isEnabled());
        QVERIFY(!toolbar.SlotAction(1)->isEnabled());
        QVERIFY(!toolbar.SlotAction(7)->isEnabled());
    }
};

QTEST_MAIN(ToolbarTest)
#include "ToolbarTest.moc"
