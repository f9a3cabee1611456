// UserInfoDialogTest.cpp: the user information and finger dialogs driven through their widgets.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "config/Settings.h"
#include "dialogs/UserInfoDialog.h"
#include "zolv/sim/SimClock.h"

using namespace zolv;

// Builds each dialog on the stack, works its widgets without showing it, and checks what reaches
// the callbacks and what the widgets display. The user information dialog sits on a UserInfoModel
// whose host is a set of lambdas, so queries land in a vector instead of on a connection. The
// finger dialog takes its history and two callbacks directly. Child widgets are looked up by
// object name or type, so renaming one in a dialog breaks these tests.
class UserInfoDialogTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheWhoisAndSendsQueries() {
        sim::SimClock clock;
        Settings settings;
        std::vector<std::string> sent;
        bool registered = true;
        UserInfoModel model(clock, settings);
        // The lambdas refer to registered and sent, which are declared before the model and so
        // outlive it.
        model.SetHost({[&] { return registered; }, [&](std::string_view line) { sent.emplace_back(line); }, [] {}});
        UserInfo info;
        info.nick = "bob";
        info.realName = "Bob Example";
        info.address = "bob@peer.test";
        model.Open(info);
        UserInfoDialog dialog(model, nullptr);
        auto* text = dialog.findChild<QPlainTextEdit*>("information");
        QVERIFY(text);
        QVERIFY(text->toPlainText().startsWith("Nick:\tbob\nName:\tBob Example\nMachine:\tbob@peer.test\n"));
        QTest::mouseClick(dialog.findChild<QPushButton*>("version"), Qt::LeftButton);
        // A CTCP query is a PRIVMSG whose text is enclosed in \001 bytes.
        QCOMPARE(sent, std::vector<std::string>{"PRIVMSG bob :\001VERSION\001\n"});
        QTest::mouseClick(dialog.findChild<QPushButton*>("add"), Qt::LeftButton);
        auto* book = dialog.findChild<QListWidget*>("book");
        QCOMPARE(book->count(), 1);
        QCOMPARE(book->item(0)->text(), QString("bob"));
        // The reply arrives with the dialog already open, which must update without being built
        // again.
        model.SetReply("[bob VERSION reply]: BobClient 2");
        QCOMPARE(dialog.findChild<QPlainTextEdit*>("reply")->toPlainText(),
                 QString("[bob VERSION reply]: BobClient 2"));
        QTest::mouseClick(dialog.findChild<QPushButton*>("remove"), Qt::LeftButton);
        QCOMPARE(book->count(), 0);
        QVERIFY(!dialog.findChild<QPushButton*>("ping")->isEnabled());
        // Remove stays enabled even though the book has just become empty.
        QVERIFY(dialog.findChild<QPushButton*>("remove")->isEnabled());
    }

    void fingerDialogStartsTheTargetAndClearsTheHistory() {
        std::string started;
        bool cleared = false;
        FingerDialog dialog(
            {"joe@host.test", "@other.test"}, [&](const std::string& t) { started = t; }, [&] { cleared = true; },
            nullptr);
        auto* target = dialog.findChild<QComboBox*>("target");
        QCOMPARE(target->currentText(), QString("joe@host.test"));
        QCOMPARE(target->count(), 2);
        target->setEditText("  ann@far.test ");
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(started, std::string("ann@far.test"));
        QTest::mouseClick(dialog.findChild<QPushButton*>("clear"), Qt::LeftButton);
        QVERIFY(cleared);
        // Clearing runs the callback and also empties the list on screen, from two entries to
        // none.
        QCOMPARE(target->count(), 0);
    }
};

QTEST_MAIN(UserInfoDialogTest)
#include "UserInfoDialogTest.moc"
