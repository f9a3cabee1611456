// FontsTest.cpp: a window's font chosen in the font dialog from the window's
// own menu takes effect in the open window at once, and the window opens in
// it again after the program restarts; Reset puts a window back in its place.
#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <fstream>

#include "ChildView.h"
#include "FrameWindow.h"
#include "ProgramFixture.h"
#include "dialogs/FontDialog.h"
#include "ui/WindowFonts.h"
#include "ui/WindowMenu.h"

using namespace zolv;

// Drives font changes through a running program: from the window's menu item or a typed /font,
// through the dialog, to the view, the core's window record and the stored setting. The init slot
// prepares a fresh home and settings before each test, and cleanup shuts the program down after
// it. Each test calls Start itself, so that one can add to the settings file first and another can
// start twice on the same home. ChooseInDialog works on whichever font dialog is visible, so a
// test waits for the dialog before calling it.
class FontsTest : public QObject, test::ProgramFixture {
    Q_OBJECT

    void Start() { StartSized(900, 700); }

    QMdiSubWindow* Sub(WindowId id) { return qobject_cast<QMdiSubWindow*>(ui->Host(id)); }

    // The font dialog on view (a closed one may wait for its deletion).
    FontDialog* VisibleFontDialog() {
        for (FontDialog* dialog : ui->Frame().findChildren<FontDialog*>())
            if (dialog->isVisible()) return dialog;
        return nullptr;
    }

    // Chooses a face at a pixel height in the open font dialog, then OK.
    bool ChooseInDialog(const QString& family, int pixels, bool asDefault) {
        FontDialog* dialog = VisibleFontDialog();
        // A plain false lets the caller's QVERIFY fail the test. QVERIFY cannot be used here,
        // because its bare return does not fit a function with a result.
        if (!dialog) return false;
        QFont font(family);
        // QFont is set in points here while the tests count in pixels. A point is 1/72 inch, so 24
        // pixels on a 96 dpi screen become 24 * 72 / 96 = 18 points.
        font.setPointSizeF(pixels * 72.0 / dialog->screen()->logicalDotsPerInchY());
        dialog->Chooser()->setCurrentFont(font);
        // The status window's dialog has no such box; asDefault is then ignored.
        if (dialog->DefaultBox()) dialog->DefaultBox()->setChecked(asDefault);
        auto* box = dialog->findChild<QDialogButtonBox*>();
        if (!box) return false;
        box->button(QDialogButtonBox::Ok)->click();
        QCoreApplication::processEvents();
        return true;
    }

private slots:
    void init() {
        PrepareHome();
        WriteSettings();
    }
    void cleanup() { ShutDown(); }

    void channelFontAppliesAtOnceAndComesBackAfterARestart() {
        Start();
        WindowId channel = core->Windows().OpenWindow("#fonts");
        QVERIFY(channel);
        QCoreApplication::processEvents();
        ChildView* view = ui->View(channel);
        QVERIFY(view);
        // Kept as a number, not as a record pointer, so the old width is still there to compare
        // after the font has changed.
        const int widthBefore = core->Windows().FindWindowRecord(channel)->charWidth;

        // From the window's own menu.
        QMenu* menu = Sub(channel)->systemMenu();
        QVERIFY(menu);
        // The menu is not really popped up, so the signal is sent by hand for whatever fills or
        // updates the menu on opening.
        Q_EMIT menu->aboutToShow();
        QAction* font = test::FindMenuAction(menu, "&Font");
        QVERIFY(font);
        font->trigger();
        // QTRY_VERIFY runs the event loop while it waits, so the dialog may appear some time after
        // the trigger.
        QTRY_VERIFY(ui->Frame().findChild<FontDialog*>() != nullptr);
        QVERIFY(ui->Frame().findChild<FontDialog*>()->DefaultBox());
        QVERIFY(ChooseInDialog("DejaVu Serif", 24, false));

        // The open window took it: its text, its input line and the core's metrics.
        QCOMPARE(view->Metrics().Font().family(), QString("DejaVu Serif"));
        QCOMPARE(view->Metrics().Font().pixelSize(), 24);
        auto* input = view->findChild<QLineEdit*>();
        QVERIFY(input);
        QCOMPARE(input->font().family(), QString("DejaVu Serif"));
        const WindowRecord* record = core->Windows().FindWindowRecord(channel);
        QCOMPARE(record->charWidth, view->Metrics().AverageCharWidth());
        // Without this the comparison above would also hold if neither the view nor the record had
        // changed.
        QVERIFY(record->charWidth > widthBefore);
        QCOMPARE(record->lineHeight, view->Metrics().Height() + 1);
        // The key is "f" followed by the window's name. The number after the comma moves with the
        // pixel height: 24 is stored as 424 here, 15 as 415 in the status window's test.
        QCOMPARE(core->GetSettings().fonts.at("f#fonts"), std::string("DejaVu Serif,424"));

        ui->Frame().close();
        // The core must have ended by itself before the teardown, so that the second run starts
        // from what an ordinary exit leaves behind.
        QTRY_VERIFY(core->Ended());
        ShutDown();

        Start();
        // Ids and views are fetched again, since those of the first run mean nothing to the
        // second.
        channel = core->Windows().OpenWindow("#fonts");
        const WindowId other = core->Windows().OpenWindow("#plain");
        QVERIFY(channel && other);
        QCoreApplication::processEvents();
        QCOMPARE(ui->View(channel)->Metrics().Font().family(), QString("DejaVu Serif"));
        QCOMPARE(ui->View(channel)->Metrics().Font().pixelSize(), 24);
        // The font was chosen with the default box off, so it must stay with #fonts and not reach
        // other channels.
        QVERIFY(ui->View(other)->Metrics().Font().family() != QString("DejaVu Serif"));
    }

    void statusFontFromTheCommandHasNoDefaultBox() {
        Start();
        const WindowId status = core->Windows().StatusWindow();
        // The command acts on the window it is typed in, which makes this the status window's
        // dialog.
        core->TypeLine(status, "/font", false);
        QTRY_VERIFY(ui->Frame().findChild<FontDialog*>() != nullptr);
        QVERIFY(!ui->Frame().findChild<FontDialog*>()->DefaultBox());
        QVERIFY(ChooseInDialog("DejaVu Sans Mono", 15, false));
        QCOMPARE(ui->View(status)->Metrics().Font().family(), QString("DejaVu Sans Mono"));
        // The status window is stored under a fixed word, not under its title.
        QCOMPARE(core->GetSettings().fonts.at("fstatus"), std::string("DejaVu Sans Mono,415"));
    }

    void escapeInTheChooserClosesTheWholeDialog() {
        // Qt's chooser is a dialog of its own inside ours: Escape there must
        // cancel ours, not leave it open and empty.
        Start();
        const WindowId status = core->Windows().StatusWindow();
        const QString before = ui->View(status)->Metrics().Font().family();
        core->TypeLine(status, "/font", false);
        FontDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = VisibleFontDialog()) != nullptr);
        QFont font("DejaVu Serif");
        font.setPointSizeF(14 * 72.0 / dialog->screen()->logicalDotsPerInchY());
        // A different font is selected first, so that an Escape that accepted the choice would
        // show up in the family compared below.
        dialog->Chooser()->setCurrentFont(font);
        QTest::keyClick(dialog->Chooser(), Qt::Key_Escape);
        QTRY_VERIFY(!VisibleFontDialog());
        QCOMPARE(ui->View(status)->Metrics().Font().family(), before);
        // A new /font opens a whole dialog again.
        core->TypeLine(status, "/font", false);
        // Searching by visibility matters here: the cancelled dialog may still be a child of the
        // frame, and findChild could return that one.
        QTRY_VERIFY((dialog = VisibleFontDialog()) != nullptr);
        QVERIFY(dialog->Chooser()->isVisible());
        QVERIFY(ChooseInDialog("DejaVu Serif", 14, false));
        QCOMPARE(ui->View(status)->Metrics().Font().family(), QString("DejaVu Serif"));
    }

    void resetPutsAChannelBackInItsPlace() {
        // Written before Start so that the program reads it on starting; the temporary stream
        // closes the file at the end of the statement. The numbers run left, width, top, height:
        // 40,320,30,210 must give QRect(40, 30, 320, 210).
        std::ofstream(base + "zolv.ini", std::ios::app) << "[Windows]\n#back=40,320,30,210,0\n";
        Start();
        const WindowId channel = core->Windows().OpenWindow("#back");
        QVERIFY(channel);
        QCoreApplication::processEvents();
        QMdiSubWindow* sub = Sub(channel);
        QVERIFY(sub);
        QCOMPARE(sub->geometry(), QRect(40, 30, 320, 210));
        // Both the normal geometry and the maximised state are changed, so Reset has to undo the
        // two of them.
        sub->setGeometry(200, 150, 250, 180);
        sub->showMaximized();
        QCoreApplication::processEvents();
        core->RunWindowCommand(channel, kWindowCmdReset);
        QCoreApplication::processEvents();
        QVERIFY(!sub->isMaximized());
        QCOMPARE(sub->geometry(), QRect(40, 30, 320, 210));
    }
};

// Makes a QApplication, which widgets need. The moc file is included after it because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(FontsTest)
#include "FontsTest.moc"
