// HelpWindowTest.cpp: the manual in the help window: sections, history, search,
// the topics of dialogs and pages of the user's own.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <fstream>

#include "HelpWindow.h"
#include "zolv/qt/QtEnv.h"

using namespace zolv;

namespace {

// The directory string comes back by value, so it stays good after the temporary QtEnv is gone.
std::string ProgramManual() { return qt::QtEnv().ManualDirectory(); }

// A settings dialog whose page on view has a help topic.
class TopicDialog final : public QDialog, public HelpContextSource {
public:
    // Topic 25 belongs to getting-started.html#setup-identd in the manual. The member is public so
    // that a test can change the topic while the dialog stays open.
    int context = 25;
    int HelpContext() const override { return context; }
};

}  // namespace

// Every test makes a QtHelp of its own, so no history or window carries over from one to the next.
// Most of them run against the real manual and name its pages, section anchors and headings, so
// renaming one of those there breaks a test here.
class HelpWindowTest : public QObject {
    Q_OBJECT
private slots:
    void opensAPageAtItsSection() {
        QtHelp help(ProgramManual());
        QVERIFY(help.ShowPage("dcc.html"));
        QTextBrowser* browser = help.Browser();
        QVERIFY(browser);
        QTRY_VERIFY(browser->isVisible());
        // The page starts at the top, which is what makes the later value above 0 proof of a jump
        // to the section.
        QCOMPARE(browser->verticalScrollBar()->value(), 0);
        // A section far down the same page scrolls there.
        QVERIFY(help.ShowPage("dcc.html#fserve"));
        QCOMPARE(help.Current(), QString("dcc.html#fserve"));
        // Polled, because the browser may still be laying out the page when ShowPage returns.
        QTRY_VERIFY(browser->verticalScrollBar()->value() > 0);
        QVERIFY(browser->toPlainText().contains("The file server"));
        // The title carries the name of the page only, even though the address has a section.
        QCOMPARE(help.Window()->windowTitle(), QString("Zolv Help - DCC"));
        // The manual has no such section: nothing changes.
        QVERIFY(!help.ShowPage("dcc.html#nowhere"));
        QVERIFY(!help.ShowPage("nowhere.html"));
        QCOMPARE(help.Current(), QString("dcc.html#fserve"));
    }

    void backForwardAndContents() {
        QtHelp help(ProgramManual());
        QVERIFY(help.ShowPage("remote.html"));
        // The second page gives the history one step back and none forward.
        QVERIFY(help.ShowPage("files.html"));
        HelpWindow* window = help.Window();
        // The buttons are found by object name, so these names must stay as they are in the
        // window.
        auto* back = window->findChild<QToolButton*>("back");
        auto* forward = window->findChild<QToolButton*>("forward");
        auto* home = window->findChild<QToolButton*>("home");
        QVERIFY(back && forward && home);
        QVERIFY(back->isEnabled());
        QVERIFY(!forward->isEnabled());
        back->click();
        QVERIFY(help.Browser()->source().toString().endsWith("remote.html"));
        QVERIFY(forward->isEnabled());
        forward->click();
        QVERIFY(help.Browser()->source().toString().endsWith("files.html"));
        home->click();
        QVERIFY(help.Browser()->source().toString().endsWith("index.html"));
        QVERIFY(help.Browser()->toPlainText().contains("Zolv Help"));
    }

    void searchListsSectionsAndOpensThem() {
        QtHelp help(ProgramManual());
        QVERIFY(!help.ShowKeyword("zzqqxx"));
        QVERIFY(!help.Window());  // nothing found opens nothing
        QVERIFY(help.ShowKeyword("resume"));
        HelpWindow* window = help.Window();
        QListWidget* results = window->Results();
        QVERIFY(results->isVisible());
        QVERIFY(results->count() >= 1);
        QCOMPARE(results->item(0)->text(), QString("DCC: Resume a transfer"));
        // ShowKeyword does more than fill the list: it also opens the first result.
        QCOMPARE(help.Current(), QString("dcc.html#resume"));
        QCOMPARE(window->SearchField()->text(), QString("resume"));

        // Typing into the field and pressing Enter searches again; a result opens on a click.
        window->SearchField()->setText("TLS");
        QTest::keyClick(window->SearchField(), Qt::Key_Return);
        // At least two results are needed, since item(1) is used below.
        QVERIFY(results->count() >= 2);
        QCOMPARE(results->item(0)->text(), QString("Getting started: Connecting with TLS"));
        QCOMPARE(help.Browser()->source().fragment(), QString("tls"));  // the best one opens
        // visualItemRect answers in viewport coordinates, so the click has to go to the viewport
        // and not to the list.
        const QRect second = results->visualItemRect(results->item(1));
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, second.center());
        // The item keeps the address of its section under UserRole + 1. Address() turns it into
        // the full form that the browser reports as its source.
        QCOMPARE(help.Browser()->source().toString(),
                 QString::fromStdString(
                     help.Manual().Address(results->item(1)->data(Qt::UserRole + 1).toString().toStdString())));

        window->SearchField()->setText("zzqqxx");
        QTest::keyClick(window->SearchField(), Qt::Key_Return);
        // The notice fills the one row and has no item flags, so it can be neither selected nor
        // activated as a result.
        QCOMPARE(results->count(), 1);
        QVERIFY(results->item(0)->text().startsWith("Nothing found"));
        QCOMPARE(results->item(0)->flags(), Qt::NoItemFlags);

        // An empty search opens the window at the field.
        QVERIFY(help.ShowKeyword(""));
        QTRY_VERIFY(window->SearchField()->hasFocus());
    }

    void contentsOpenTheTopicOfTheDialogOnView() {
        QtHelp help(ProgramManual());
        TopicDialog dialog;
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QTRY_COMPARE(QApplication::activeWindow(), &dialog);
        help.ShowContents();
        QCOMPARE(help.Current(), QString("getting-started.html#setup-identd"));
        dialog.context = 4242;  // a topic the manual does not know: the contents
        // The help window may have become the active one meanwhile, so the dialog is activated
        // again before the contents are asked for.
        QApplication::setActiveWindow(&dialog);
        QTRY_COMPARE(QApplication::activeWindow(), &dialog);
        help.ShowContents();
        QCOMPARE(help.Current(), QString("index.html"));
        QVERIFY(help.ShowContext(19));
        QCOMPARE(help.Current(), QString("commands.html"));
        // Asked for directly, an unknown topic fails; only ShowContents falls back to the index.
        QVERIFY(!help.ShowContext(4242));
    }

    void showsAPageOfTheUsersOwn() {
        QTemporaryDir dir;
        const std::string page = (dir.path() + "/myscripts.html").toStdString();
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before ShowFile reads it.
        std::ofstream(page) << "<html><body><p>How my scripts work</p></body></html>";
        QtHelp help(ProgramManual());
        QVERIFY(help.ShowFile(page));
        QVERIFY(help.Browser()->toPlainText().contains("How my scripts work"));
        QVERIFY(!help.ShowFile(page + ".gone"));
        QVERIFY(!help.ShowFile(dir.path().toStdString()));                       // a folder is no page
        QVERIFY(help.Browser()->toPlainText().contains("How my scripts work"));  // the page stays
    }

    void aMissingManualShowsNothing() {
        QTemporaryDir dir;
        // An existing but empty folder stands for the manual: each request fails and no window is
        // made.
        QtHelp help(dir.path().toStdString());
        QVERIFY(!help.ShowPage("index.html"));
        QVERIFY(!help.ShowContext(19));
        QVERIFY(!help.ShowKeyword("join"));
        help.ShowContents();  // beeps
        QVERIFY(!help.Window());
    }
};

// The class with Q_OBJECT lives in this source file, so its moc output has to be included below,
// after the class.
QTEST_MAIN(HelpWindowTest)
#include "HelpWindowTest.moc"
