// DccSendDialogTest.cpp: the DCC Send dialog driven through its widgets over a real directory.
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "../unit/config/TempDir.h"
#include "config/Settings.h"
#include "dialogs/DccSendDialog.h"

using namespace zolv;

// Drives the DCC Send dialog as a user would, by finding its widgets by object name and clicking,
// typing and selecting in them. One long test works on a temporary directory with two files and a
// subdirectory holding a third. The steps build on each other: the filter, the corrected packet
// size and the beep count left by one step are what the next one starts from. The model reports
// back through host callbacks, which count beeps and store the started requests, so the test can
// tell a refused Send from one that went through.
class DccSendDialogTest : public QObject {
    Q_OBJECT
private slots:
    void browsesSelectsAndSends() {
        zolv::testing::TempDir dir;
        QVERIFY(!dir.path.empty());
        std::filesystem::create_directory(dir / "sub");
        // Each stream is a temporary, so its file is flushed and closed at the end of the
        // statement, before the dialog lists the directory.
        std::ofstream(dir / "one.txt") << std::string(700, 'a');
        std::ofstream(dir / "two.zip") << std::string(800, 'b');
        std::ofstream(dir / "sub/three.txt") << "c";
        Settings settings;
        settings.dirs.sendDir = dir.path;
        // These settings come back through the widgets below: 2048 in the packet field, the fast
        // send box ticked and "bob" as the nick.
        settings.options[Opt::PacketSize] = 2048;
        settings.options[Opt::SendDialogFastSend] = 1;
        settings.dccNicks.PushFront("bob", 0, 21);
        int beeps = 0;
        // Declared before the model because its callbacks hold references to the counter and this
        // vector; locals are destroyed in reverse order, so both outlive it.
        std::vector<DccSendModel::Request> started;
        DccSendModel model(settings);
        model.SetHost({.beep = [&] { ++beeps; },
                       .warn = {},
                       .start = [&](const DccSendModel::Request& r) { started.push_back(r); }});
        model.Open();
        DccSendDialog dialog(model, nullptr);
        QCOMPARE(dialog.windowTitle(), QString("Zolv DCC Send"));

        auto* nick = dialog.findChild<QComboBox*>("nick");
        auto* files = dialog.findChild<QListWidget*>("files");
        auto* directories = dialog.findChild<QListWidget*>("directories");
        auto* filter = dialog.findChild<QComboBox*>("filter");
        auto* count = dialog.findChild<QLabel*>("count");
        auto* size = dialog.findChild<QLabel*>("size");
        auto* packet = dialog.findChild<QLineEdit*>("packetsize");
        auto* fill = dialog.findChild<QCheckBox*>("fillspaces");
        QVERIFY(nick && files && directories && filter && count && size && packet && fill);
        QCOMPARE(nick->currentText(), QString("bob"));
        QCOMPARE(packet->text(), QString("2048"));
        QVERIFY(dialog.findChild<QCheckBox*>("fastsend")->isChecked());
        QVERIFY(fill->isChecked());
        QVERIFY(!fill->isEnabled());
        QCOMPARE(filter->count(), 8);
        QCOMPARE(files->count(), 2);
        QCOMPARE(count->text(), QString("0 files"));

        // Both files chosen: the labels follow the selection.
        files->selectAll();
        QCOMPARE(count->text(), QString("2 files"));
        // 700 + 800 = 1500 bytes is shown as "1k", while the 700 bytes of one file alone are shown
        // in full further down.
        QCOMPARE(size->text(), QString("1k"));
        // The TXT filter leaves one file and drops the selection.
        filter->setCurrentText("TXT files(*.TXT)");
        // The pattern is upper case and the file name lower case, so the match ignores case.
        QCOMPARE(files->count(), 1);
        QCOMPARE(files->item(0)->text(), QString("one.txt"));
        QCOMPARE(count->text(), QString("0 files"));
        files->item(0)->setSelected(true);
        QCOMPARE(size->text(), QString("700 bytes"));

        // A packet size out of range is corrected with a beep; the dialog stays.
        auto* send = dialog.findChild<QPushButton*>("send");
        packet->setText("9000");
        send->click();
        QCOMPARE(packet->text(), QString("4096"));
        QCOMPARE(beeps, 1);
        QVERIFY(started.empty());
        // Rejected is also the result of a dialog that was never closed, so this shows that Send
        // has not accepted it.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));

        // A directory typed into its field is listed; Enter there sends nothing.
        auto* path = dialog.findChild<QLineEdit*>("directory");
        path->setFocus();
        path->setText(QString::fromStdString(dir / "sub"));
        QTest::keyClick(path, Qt::Key_Return);
        // The typed name had no slash at its end; the dialog adds one once the directory is
        // listed.
        QCOMPARE(path->text(), QString::fromStdString(dir / "sub/"));
        // Still the one beep from the packet size.
        QCOMPARE(beeps, 1);
        QCOMPARE(files->count(), 1);
        QCOMPARE(files->item(0)->text(), QString("three.txt"));
        path->setText("no such folder");
        QTest::keyClick(path, Qt::Key_Return);
        QCOMPARE(beeps, 2);
        // A name that can't be listed beeps and puts the last good directory back in the field.
        QCOMPARE(path->text(), QString::fromStdString(dir / "sub/"));
        QVERIFY(started.empty());
        // Enter on ".." goes up, without a Send (and its beep).
        directories->setFocus();
        directories->setCurrentItem(directories->findItems("..", Qt::MatchExactly).front());
        QTest::keyClick(directories, Qt::Key_Return);
        QCOMPARE(path->text(), QString::fromStdString(dir.path));
        QCOMPARE(beeps, 2);

        // Into the subdirectory; the filter stays.
        QList<QListWidgetItem*> sub = directories->findItems("sub", Qt::MatchExactly);
        QCOMPARE(sub.size(), 1);
        // Emitting the signal directly avoids the platform's choice between single and double
        // click for activation.
        emit directories->itemActivated(sub.front());
        QCOMPARE(dialog.findChild<QLineEdit*>("directory")->text(), QString::fromStdString(dir / "sub/"));
        QCOMPARE(files->count(), 1);
        files->item(0)->setSelected(true);
        // The blanks around the name are there to be trimmed: the request must carry "carol".
        nick->setEditText(" carol ");
        send->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(started.size(), std::size_t(1));
        QCOMPARE(started[0].nick, std::string("carol"));
        QCOMPARE(started[0].paths, std::vector<std::string>{dir / "sub/three.txt"});
        // A Send that goes through stores the corrected 4096, not the 2048 the test began with,
        // and the directory last shown.
        QCOMPARE(settings.options[Opt::PacketSize], 4096);
        QCOMPARE(settings.dirs.sendDir, dir / "sub/");
    }
};

QTEST_MAIN(DccSendDialogTest)
#include "DccSendDialogTest.moc"
