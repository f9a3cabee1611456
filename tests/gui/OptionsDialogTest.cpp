// OptionsDialogTest.cpp: the Options dialog opened from the menu, its pages and OK and Cancel.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FrameWindow.h"
#include "HelpWindow.h"
#include "ProgramFixture.h"
#include "options/OptionsDialog.h"
#include "zolv/qt/QtEnv.h"

using namespace zolv;

namespace {

// Reads the whole file through its stream buffer. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// Each test starts the program with LaunchWithDialog, opens the dialog through the core and works
// its widgets by object name. What OK or Cancel did is then read from the core's settings and from
// zolv.ini. QObject has to be the first base, as moc requires.
class OptionsDialogTest : public QObject, public zolv::test::ProgramFixture {
    Q_OBJECT

    int accepted = 0;

    // The home directory is prepared before the program starts. The dialog is registered as a
    // factory that runs when it is opened, so the core is looked up at that moment.
    void LaunchWithDialog() {
        PrepareHome();
        Launch();
        dialogs->Register("options", [this](QWidget* parent) -> QDialog* {
            auto* dialog = new OptionsDialog(core->Options(), parent);
            // The dialog is also the context object, so the connection ends with it. Accepting
            // tells the core, and the tests look at the settings only after that.
            connect(dialog, &OptionsDialog::accepted, dialog, [this] {
                ++accepted;
                core->OptionsAccepted();
            });
            return dialog;
        });
    }

    // Takes the same way as the menu item. The command returns while the dialog is still open, and
    // the dialog is then found as a child of the frame. The result is null if none was opened, so
    // callers check it first.
    OptionsDialog* OpenFromMenu() {
        core->RunMenuCommand(zolv::kCmdOptions);
        QCoreApplication::processEvents();
        return ui->Frame().findChild<OptionsDialog*>();
    }

private slots:
    void cleanup() {
        ShutDown();
        accepted = 0;
    }

    void menuOpensItOnEveryPageAndOkWrites() {
        LaunchWithDialog();
        OptionsDialog* dialog = OpenFromMenu();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("Zolv Options"));
        auto* tabs = dialog->findChild<QTabWidget*>("pages");
        QVERIFY(tabs);
        // The order matters to other tests here, which pick pages by number: 7 is the URL Catcher
        // and 11 is Extras.
        const QStringList labels = {"IRC Switches", "Notify List", "Control",        "Double-Click",
                                    "Event Beeps",  "Drag-Drop",   "Sound Requests", "URL Catcher",
                                    "Perform",      "Logging",     "Servers",        "Extras"};
        QCOMPARE(tabs->count(), labels.size());
        for (int i = 0; i < tabs->count(); ++i) {
            QCOMPARE(tabs->tabText(i), labels[i]);
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            QVERIFY2(!tabs->currentWidget()->findChildren<QWidget*>().isEmpty(), qPrintable(labels[i]));
        }
        // The loop ended on page 11, and the core has that number already, before OK is pressed.
        QCOMPARE(core->GetSettings().options[Opt::OptionsPage], 11);

        // One field of each kind, on different pages.
        tabs->setCurrentIndex(0);
        // findChild also reaches widgets on pages that are not on view, so the fields are set
        // without changing pages. Page 0 was chosen for the reopening further down.
        dialog->findChild<QCheckBox*>("ShowAddresses")->setChecked(false);
        dialog->findChild<QSpinBox*>("BufferLines")->setValue(1000);
        dialog->findChild<QComboBox*>("QuerySound")->setCurrentIndex(2);
        dialog->findChild<QLineEdit*>("click.query")->setText("/whois $1 $1");
        dialog->findChild<QPlainTextEdit*>("notify")->setPlainText("bob\n+carol");
        dialog->findChild<QPushButton*>("ok")->click();
        QCoreApplication::processEvents();

        QCOMPARE(accepted, 1);
        const Settings& s = core->GetSettings();
        QCOMPARE(s.options[Opt::ShowAddresses], 0);
        QCOMPARE(s.options[Opt::BufferLines], 1000);
        QCOMPARE(s.options[Opt::QuerySound], 2);
        QCOMPARE(s.clicks.query, std::string("/whois $1 $1"));
        // Each line of the text field becomes one entry.
        QCOMPARE(core->Notify().Entries().size(), std::size_t(2));
        const std::string ini = ReadAll(base + "zolv.ini");
        QVERIFY2(ini.find("options=0,0,") != std::string::npos, ini.c_str());
        // Entries are numbered from 0 in the file, so the second line is n1, and it keeps its plus
        // sign.
        QVERIFY2(ini.find("n1=+carol") != std::string::npos, ini.c_str());
        QVERIFY2(ini.find("query=/whois $1 $1") != std::string::npos, ini.c_str());

        // Reopened, it starts on the page last shown (page 0 was the last one selected).
        dialog = OpenFromMenu();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QTabWidget*>("pages")->currentIndex(), 0);
        QVERIFY(!dialog->findChild<QCheckBox*>("ShowAddresses")->isChecked());
        dialog->findChild<QPushButton*>("cancel")->click();
    }

    void cancelWritesNothing() {
        LaunchWithDialog();
        const std::string before = ReadAll(base + "zolv.ini");
        // A copy, not a reference; a reference would follow any change and the comparison below
        // could never fail.
        const OptionValues options = core->GetSettings().options;
        OptionsDialog* dialog = OpenFromMenu();
        QVERIFY(dialog);
        dialog->findChild<QCheckBox*>("ShowQuits")->setChecked(false);
        dialog->findChild<QLineEdit*>("quit")->setText("gone");
        dialog->findChild<QPushButton*>("cancel")->click();
        QCoreApplication::processEvents();
        QCOMPARE(accepted, 0);
        QVERIFY(core->GetSettings().options == options);
        QVERIFY(core->GetSettings().quitMessage.empty());
        // The whole file is compared, so a change to any key would show, not just one to the two
        // fields edited.
        QCOMPARE(ReadAll(base + "zolv.ini"), before);
        QVERIFY(!core->Options().IsOpen());
    }

    // Mnemonics of a page that is not on view do not fire.
    void acceleratorsBelongToThePageOnView() {
        LaunchWithDialog();
        OptionsDialog* dialog = OpenFromMenu();
        QVERIFY(dialog);
        auto* tabs = dialog->findChild<QTabWidget*>("pages");
        tabs->setCurrentIndex(0);
        // Shortcuts only fire in the active window. Without this the first check would pass for
        // the wrong reason.
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        auto* toolbar = dialog->findChild<QCheckBox*>("ShowToolbar");  // Extras: "Show the &toolbar"
        const bool shown = toolbar->isChecked();
        QTest::keyClick(dialog, Qt::Key_T, Qt::AltModifier);
        QTest::qWait(300);  // a mnemonic clicks after a short animation
        // That nothing happens cannot be polled for, so the test waits a fixed time first. The
        // change expected on page 11 can be polled.
        QCOMPARE(toolbar->isChecked(), shown);
        tabs->setCurrentIndex(11);
        QCoreApplication::processEvents();
        QTest::keyClick(dialog, Qt::Key_T, Qt::AltModifier);
        QTRY_COMPARE(toolbar->isChecked(), !shown);
        dialog->findChild<QPushButton*>("cancel")->click();
    }

    // Ctrl+Tab and Ctrl+Shift+Tab step through the pages, wrapping at the ends.
    void ctrlTabStepsThroughThePages() {
        LaunchWithDialog();
        OptionsDialog* dialog = OpenFromMenu();
        QVERIFY(dialog);
        auto* tabs = dialog->findChild<QTabWidget*>("pages");
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        // Starting on the last page but one, the steps are 10 to 11, then round to 0, then back
        // round to 11.
        tabs->setCurrentIndex(10);
        QTest::keyClick(dialog, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(tabs->currentIndex(), 11);
        QTest::keyClick(dialog, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(tabs->currentIndex(), 0);
        QTest::keyClick(dialog, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(tabs->currentIndex(), 11);
        dialog->findChild<QPushButton*>("cancel")->click();
    }

    void f1OpensTheHelpOfThePageOnView() {
        LaunchWithDialog();
        OptionsDialog* dialog = OpenFromMenu();
        QVERIFY(dialog);
        auto* tabs = dialog->findChild<QTabWidget*>("pages");
        const HelpContextSource& source = *dialog;
        QtHelp help(qt::QtEnv().ManualDirectory());
        // A set drops duplicates: if two pages led to the same section, it would end up smaller
        // than the number of tabs.
        QSet<QString> sections;
        for (int page = 0; page < tabs->count(); ++page) {
            tabs->setCurrentIndex(page);
            // Asks through the interface and compares with the table entry of the same index, so
            // kOptionsPages has to keep the order of the tabs.
            QCOMPARE(source.HelpContext(), kOptionsPages[static_cast<std::size_t>(page)].helpContext);
            QVERIFY2(help.ShowContext(source.HelpContext()), qPrintable(tabs->tabText(page)));
            sections.insert(help.Current());
        }
        QCOMPARE(sections.size(), tabs->count());  // every page has a section of its own
        dialog->findChild<QPushButton*>("cancel")->click();
    }

    void logsCanBeViewedAndDeleted() {
        LaunchWithDialog();
        // The name is appended directly, so logDir has to end with a separator. The file is
        // written before the dialog opens, so that the list can show it.
        const std::string log = core->GetSettings().dirs.logDir + "#zolv.log";
        std::ofstream(log) << "a line\n";
        OptionsDialog* dialog = OpenFromMenu();
        QVERIFY(dialog);
        auto* logs = dialog->findChild<QListWidget*>("logs");
        QVERIFY(logs);
        const auto items = logs->findItems("#zolv.log", Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        items.front()->setSelected(true);
        // The spy records only what is emitted after it was made, so it comes before the click.
        QSignalSpy viewed(dialog, &OptionsDialog::viewFileRequested);
        dialog->findChild<QPushButton*>("viewLog")->click();
        QCOMPARE(viewed.count(), 1);
        // The first argument of the first signal: the full path, while the list shows only the
        // file name.
        QCOMPARE(viewed.front().front().toString(), QString::fromStdString(log));

        QString asked;
        // The question goes to a function instead of a box that would wait for a user. The first
        // answer is no and the file has to stay; the second is yes, and both the file and its row
        // have to go.
        dialog->SetConfirm([&asked](const QString& question) {
            asked = question;
            return false;
        });
        dialog->findChild<QPushButton*>("deleteLogs")->click();
        QCOMPARE(asked, QString("Delete log file(s)?"));
        QVERIFY(std::filesystem::exists(log));
        dialog->SetConfirm([](const QString&) { return true; });
        dialog->findChild<QPushButton*>("deleteLogs")->click();
        QVERIFY(!std::filesystem::exists(log));
        QVERIFY(logs->findItems("#zolv.log", Qt::MatchExactly).isEmpty());
        dialog->findChild<QPushButton*>("cancel")->click();
    }

    // The URL list's Options item opens the dialog on the URL page.
    void urlPageOnRequest() {
        LaunchWithDialog();
        // Names the page to the core directly, without the menu command; the dialog must then open
        // on it and not on the page last shown.
        core->OpenOptionsDialog(OptionEditor::UrlCatcher);
        QCoreApplication::processEvents();
        auto* dialog = ui->Frame().findChild<OptionsDialog*>();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QTabWidget*>("pages")->currentIndex(), 7);
        dialog->findChild<QPushButton*>("cancel")->click();
    }
};

// Supplies main with a QApplication, which the widgets need; the moc output follows because the
// test class is declared in this source file.
QTEST_MAIN(OptionsDialogTest)
#include "OptionsDialogTest.moc"
