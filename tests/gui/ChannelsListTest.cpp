// ChannelsListTest.cpp: the real core in the real frame, offscreen, against a
// server on 127.0.0.1: a /list reply of 100,000 channels is filtered and
// shown sorted while the loop keeps running, and the links window shows its
// tree in its list box or its text view.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QListView>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "ChildView.h"
#include "FrameWindow.h"
#include "ProgramFixture.h"
#include "TextView.h"
#include "dialogs/ChannelsListDialog.h"
#include "ui/Links.h"
#include "ui/WindowOptions.h"
#include "zolv/util/Ascii.h"

using namespace zolv;

// Starts the whole program for each test, connects it to a local server socket and plays the
// server by writing raw reply lines to that socket. Client and server are driven from the same
// event loop, so a test writes its lines and then waits with the QTRY macros until the windows
// show the result. The fixture base supplies the home directory, the core and the user interface,
// and Connect must succeed before a test uses the last two. QObject has to remain the first base
// class, as moc requires it.
class ChannelsListTest : public QObject, test::ProgramFixture {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function, including one that left early on a failed
    // check, so the program does not run on into the next test.
    void cleanup() { ShutDown(); }

    // Starts the program with `options5` against a server on 127.0.0.1 and
    // registers; the server's end of the connection.
    QTcpSocket* Connect(QTcpServer& server, const char* options5) {
        if (!server.listen(QHostAddress::LocalHost)) return nullptr;
        PrepareHome();
        QDir().mkpath(QString::fromStdString(base));
        // The port is chosen by the system when the server starts to listen, so the address can
        // only be put together afterwards.
        const std::string address = "TestSERVER:127.0.0.1:" + std::to_string(server.serverPort());
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the program is launched and reads it.
        std::ofstream(base + "zolv.ini") << "[Zolv]\nuser=Gui Test\nemail=g@zolv.invalid\nnick=alice\nhost=" << address
                                         << "\n[Servers]\nsv0=" << address
                                         << "\n[Options]\noptions3=0,0\noptions5=" << options5 << "\n";
        Launch();
        core->RunMenuCommand(kCmdConnect);
        if (!QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 30000)) return nullptr;
        QTcpSocket* peer = server.nextPendingConnection();
        // Numeric 001 welcomes the user and 376 ends the message of the day. They are sent without
        // waiting for the client's own registration lines.
        peer->write(":irc.test 001 alice :Welcome\r\n:irc.test 376 alice :End\r\n");
        return peer;
    }

    void hundredThousandChannelsAreFilteredAndShownWithoutFreezing() {
        QTcpServer server;
        // At least 100 users; topics are not matched.
        QTcpSocket* peer = Connect(server, "800,0,1,1,0,100");
        QVERIFY(peer);
        QByteArray reply = ":irc.test 321 alice Channel :Users Name\r\n";
        std::vector<std::string> expected;
        for (int i = 0; i < 100000; ++i) {
            // 7919 shares no factor with 100000, so each number from 0 to 99999 comes up exactly
            // once but out of order: 0, 7919, 15838 and so on. The largest product is about 792
            // million, which still fits an int.
            const std::string name = "#c" + std::to_string((i * 7919) % 100000);
            // The user counts run from 0 to 499 over and over. Of each 500 channels 400 have at
            // least 100 users, so 80,000 rows are expected.
            const int users = i % 500;
            reply += QByteArray::fromStdString(":irc.test 322 alice " + name + " " + std::to_string(users) +
                                               " :topic " + std::to_string(i) + "\r\n");
            if (users >= 100)
                expected.push_back(" " + name + "\t" + std::to_string(users) + "\ttopic " + std::to_string(i));
        }
        reply += ":irc.test 323 alice :End of /LIST\r\n";
        // The expected rows must be sorted with the program's own comparison. The tab behind the
        // name sorts below the digits, so "#c1" comes before "#c10".
        std::stable_sort(expected.begin(), expected.end(),
                         [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });

        // The longest the loop went without running a 10 ms timer.
        QElapsedTimer clock;
        qint64 last = 0, longest = 0;
        QTimer beat;
        // The timer only fires while the loop runs, so a gap well above 10 ms is time in which the
        // window would not react. As last starts at zero, the wait for the first beat counts as
        // well.
        QObject::connect(&beat, &QTimer::timeout, [&] {
            longest = std::max(longest, clock.elapsed() - last);
            last = clock.elapsed();
        });
        clock.start();
        beat.start(10);
        // The socket only buffers the reply here. It goes out while the wait below runs the loop,
        // so sending is part of the measured time.
        peer->write(reply);
        QTRY_VERIFY_WITH_TIMEOUT(!core->GetDispatcher().ChannelsListActive() &&
                                     core->GetDispatcher().ChannelsListRows().size() == expected.size(),
                                 120000);
        // Stopped before the list is examined, so that the checks and the second filtering do not
        // count as pauses.
        beat.stop();
        qInfo("100,000 channels in %lld ms, longest pause of the loop %lld ms", clock.elapsed(), longest);

        auto* view = ui->Frame().findChild<ChildView*>("Channels List");
        QVERIFY(view);
        QListView* list = view->List();
        QVERIFY(list);
        QCOMPARE(list->model()->rowCount(), int(expected.size()));
        // The first two rows, the middle one and the last, here 0, 1, 40000 and 79999, stand for
        // the whole order.
        for (int row : {0, 1, int(expected.size()) / 2, int(expected.size()) - 1})
            QCOMPARE(list->model()->index(row, 0).data().toString().toStdString(), expected[std::size_t(row)]);
        // Generous for a sanitizer build on a busy machine; a list filled one
        // sorted insert and one view update per entry stalls for many seconds.
        QVERIFY2(longest < 2000, qPrintable(QString("loop stalled for %1 ms").arg(longest)));

        // The parameters dialog filters the 100,000 entries again: a match
        // text, in names only, with the minimum of users kept.
        core->RunMenuCommand(106);
        ChannelsListDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = ui->Frame().findChild<ChannelsListDialog*>()) != nullptr);
        auto* match = dialog->findChild<QComboBox*>();
        QVERIFY(match);
        // Typed in upper case while the names are in lower case, so the match must ignore case.
        match->setCurrentText("C123");
        QPushButton* apply = nullptr;
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == "&Apply") apply = button;
        QVERIFY(apply && apply->isEnabled());
        std::vector<std::string> matching;
        // The names are "#c" followed by digits, so "c123" can only match at their start, and
        // searching for "#c123" finds the same rows.
        for (const std::string& row : expected)
            if (row.find("#c123") != std::string::npos) matching.push_back(row);
        QElapsedTimer filtering;
        filtering.start();
        apply->click();
        // Filtering finishes inside the click, so the time can be read at once and the row count
        // is checked without waiting.
        const qint64 filterMs = filtering.elapsed();
        qInfo("100,000 channels filtered again in %lld ms", filterMs);
        QCOMPARE(list->model()->rowCount(), int(matching.size()));
        for (int row = 0; row < int(matching.size()); ++row)
            QCOMPARE(list->model()->index(row, 0).data().toString().toStdString(), matching[std::size_t(row)]);
        // The title gives the rows shown out of all channels received, so the total remains 100000
        // after filtering.
        QVERIFY(ui->Host(view->Id())
                    ->windowTitle()
                    .startsWith(QString("%1/100000 Channels on irc.test ").arg(matching.size())));
        QVERIFY2(filterMs < 2000, qPrintable(QString("filtering took %1 ms").arg(filterMs)));
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(core->GetSettings().channelsList.Texts().front(), std::string("c123"));
    }

    void channelNickListShowsTheMembers() {
        QTcpServer server;
        QTcpSocket* peer = Connect(server, "800");
        QVERIFY(peer);
        // The JOIN carries the user's own nick and opens the channel window. Numeric 353 then
        // brings the names and 366 ends them.
        peer->write(
            ":alice!a@h JOIN :#room\r\n:irc.test 353 alice = #room :alice @amy +bob\r\n"
            ":irc.test 366 alice #room :End of /NAMES list.\r\n");
        ChildView* view = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((view = ui->Frame().findChild<ChildView*>("#room")) != nullptr, 10000);
        QVERIFY(view->List());
        QTRY_COMPARE(view->List()->model()->rowCount(), 3);
        // The reply names alice first, yet the operator leads the list, so the rows are sorted and
        // not kept in order of arrival.
        QCOMPARE(view->List()->model()->index(0, 0).data().toString(), QString("@amy"));
        QVERIFY(view->List()->isVisible());
        // A list can be visible and still be squeezed to almost nothing, so its width is tested
        // too.
        QVERIFY(view->List()->width() > 20);
    }

    void linksWindowShowsItsListOrItsText() {
        QTcpServer server;
        QTcpSocket* peer = Connect(server, "800");
        QVERIFY(peer);
        // Each 364 line names a server, the server it is linked to and its distance. The leaf
        // hangs below irc.test, which is its own uplink, and 365 ends the list.
        peer->write(
            ":irc.test 364 alice irc.test irc.test :0 Hub\r\n:irc.test 364 alice leaf.test irc.test :1 Leaf\r\n"
            ":irc.test 365 alice * :End of /LINKS list.\r\n");
        ChildView* view = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((view = ui->Frame().findChild<ChildView*>("Links List")) != nullptr, 10000);
        QTRY_COMPARE(view->List()->model()->rowCount(), 2);
        // The leading tab stands for one level of depth in the tree, and the number in parentheses
        // is the distance from the reply.
        QCOMPARE(view->List()->model()->index(1, 0).data().toString(), QString("\tleaf.test (1) Leaf"));
        QVERIFY(view->List()->isVisible());
        auto* text = view->findChild<TextView*>();
        QVERIFY(text);
        QVERIFY(!text->isVisible());
        // The switch takes effect within the call, so visibility is checked at once, and the
        // choice is also stored in the settings.
        core->RunMenuCommand(kLinksPopupBase + 2);  // "&Display as text"
        QVERIFY(!view->List()->isVisible());
        QVERIFY(text->isVisible());
        QCOMPARE(core->GetSettings().options[Opt::LinksShowList], 0);
    }
};

QTEST_MAIN(ChannelsListTest)
#include "ChannelsListTest.moc"
