// ProgramTest.cpp: the real core in the real frame, offscreen: start-up shows
// the status window, a user popup item runs through the core, and closing
// the frame saves the settings.
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPalette>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <memory>

#include "ChildView.h"
#include "FrameWindow.h"
#include "HelpWindow.h"
#include "InputLine.h"
#include "ProgramFixture.h"
#include "QtDialogs.h"
#include "QtServices.h"
#include "QtUi.h"
#include "shell/Zolv.h"
#include "zolv/qt/QtPlatformParts.h"

using namespace zolv;

// Starts the program anew for each test and checks it from outside: window titles, a popup menu,
// the help topic, the colour table and the saved settings file. init writes the settings and popup
// files before Launch, so the core comes up with them already in place. The tests act on the
// frame's widgets or call the core directly, then look at the other side. Effects that arrive
// through the event loop are polled for with QTRY_VERIFY.
class ProgramTest : public QObject, test::ProgramFixture {
    Q_OBJECT

private slots:
    void init() {
        PrepareHome();
        // If the two differed, the files below would land in a folder the program does not read.
        QVERIFY(parts->env.BaseDirectory() == base);
        std::ofstream(base + "zolv.ini") << "[Zolv]\nuser=Gui Test\nemail=g@zolv.invalid\nnick=guitest\n"
                                            "[Options]\noptions3=0,0\n";
        // The part before the colon becomes the menu text, the rest is the command that runs when
        // the item is chosen.
        std::ofstream(base + "popups.ini") << "[mPopup]\nmp0=Remember:/set %popup ran in $chan\n";
        Launch();
    }

    void cleanup() { ShutDown(); }

    void startUpShowsTheStatusWindow() {
        const auto subs = ui->Frame().Area()->subWindowList();
        QCOMPARE(subs.size(), 1);
        QCOMPARE(subs.first()->windowTitle(), QString("Status"));
        QCOMPARE(ui->Frame().windowTitle(), QString("Zolv"));
    }

    void popupItemRunsThroughTheCore() {
        const WindowId channel = core->Windows().OpenWindow("#gui");
        QVERIFY(channel);
        QCoreApplication::processEvents();
        core->ContextMenu(channel, Control::TextArea, 10, 10, false);
        QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // When Qt reports no active popup, or one that is not a menu, the visible menu is searched
        // for among the top-level widgets.
        if (!menu) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
        }
        QVERIFY(menu);
        QAction* remember = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == "Remember") remember = action;
        QVERIFY(remember);
        remember->trigger();
        menu->close();
        // Get both tells whether the variable exists and fills in value. $chan must have become
        // the window the menu was opened for, hence "ran in #gui".
        QTRY_VERIFY([&] {
            std::string value;
            return core->Interpreter().Vars().Get("%popup", value) && value == "ran in #gui";
        }());
    }

    // The caret's place reaches the core in bytes: the "ü" before it is two.
    void f1OnTheInputLineOpensTheSectionOfTheWordAtTheCaret() {
        InputLine* input = ui->View(core->Windows().StatusWindow())->Input();
        QVERIFY(input);
        ui->Frame().activateWindow();
        input->setFocus();
        // A widget has the focus only while its window is active, and activation arrives as an
        // event, so it is waited for.
        QTRY_VERIFY(input->hasFocus());
        input->setText(QString::fromUtf8("/echo \xc3\xbc $nick and /join"));
        // Six one-byte characters, the two-byte "ü" and a space stand before the caret: 8
        // characters, but 9 bytes.
        input->setCursorPosition(8);  // before the "$": counted in characters, it would stand on the "ü"
        QTest::keyClick(input, Qt::Key_F1);
        QCOMPARE(help->Current(), QString("identifiers.html#id-nick"));
        // At the very end of the text the caret touches the last word, "/join", and that word
        // still counts.
        input->setCursorPosition(int(input->text().size()));
        QTest::keyClick(input, Qt::Key_F1);
        QCOMPARE(help->Current(), QString("commands.html#cmd-join"));
        input->setCursorPosition(7);  // on the "ü": no topic
        QTest::keyClick(input, Qt::Key_F1);
        QCOMPARE(help->Current(), QString("index.html"));
    }

    void systemColourChangeReachesTheColourTable() {
        core->GetSettings().options[Opt::SystemColours] = 1;  // follow the desktop's colours
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Text, QColor(0x12, 0x34, 0x56));
        QApplication::setPalette(palette);
        // The palette change is delivered through events, so the first colour of the table is
        // polled until it follows the text colour.
        QTRY_VERIFY(core->Windows().Colours()[0] == (Rgb{0x12, 0x34, 0x56}));
        // The palette belongs to the whole application and would otherwise carry over into later
        // tests.
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    void closingTheFrameSavesTheSettings() {
        ui->Frame().close();
        // The file is read only once the core has ended; before that it could still be the one
        // init wrote.
        QTRY_VERIFY(core->Ended());
        std::ifstream in(base + "zolv.ini");
        const std::string saved((std::istreambuf_iterator<char>(in)), {});
        QVERIFY(saved.find("[Options]") != std::string::npos);
        QVERIFY(saved.find("nick=guitest") != std::string::npos);
    }
};

QTEST_MAIN(ProgramTest)
#include "ProgramTest.moc"
