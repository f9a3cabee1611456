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

#include "FrameWindow.h"
#include "QtDialogs.h"
#include "QtServices.h"
#include "QtUi.h"
#include "shell/Zolv.h"
#include "zolv/qt/QtPlatformParts.h"

using namespace zolv;

namespace {

// Forwards the frame's calls to the core made after it.
class LateLink final : public CoreLink {
public:
    Zolv* core = nullptr;
    void SubmitInput(WindowId id, const std::vector<std::string>& l, bool p) override { core->SubmitInput(id, l, p); }
    void InputEdited(WindowId id, std::string_view t) override { core->InputEdited(id, t); }
    bool KeyDown(WindowId id, Control f, const KeyEvent& k) override { return core->KeyDown(id, f, k); }
    void PaintText(WindowId id, Canvas& c, Rect a) override { core->PaintText(id, c, a); }
    void PaintIcon(WindowId id, Canvas& c, Rect a) override { core->PaintIcon(id, c, a); }
    void Scroll(WindowId id, ScrollRequest r, int t) override { core->Scroll(id, r, t); }
    void MouseDown(WindowId id, int x, int y) override { core->MouseDown(id, x, y); }
    void MouseMove(WindowId id, int x, int y, bool b) override { core->MouseMove(id, x, y, b); }
    void MouseUp(WindowId id, int x, int y, bool s) override { core->MouseUp(id, x, y, s); }
    void DoubleClick(WindowId id) override { core->DoubleClick(id); }
    void ContextMenu(WindowId id, Control w, int x, int y, bool k) override { core->ContextMenu(id, w, x, y, k); }
    void FilesDropped(WindowId id, Control w, int r, const std::vector<std::string>& p, bool s) override {
        core->FilesDropped(id, w, r, p, s);
    }
    void Resized(WindowId id, Size s) override { core->Resized(id, s); }
    void ShowStateChanged(WindowId id, ShowState s) override { core->ShowStateChanged(id, s); }
    void Activated(WindowId id) override { core->Activated(id); }
    bool CloseRequested(WindowId id) override { return core->CloseRequested(id); }
    int ListRowCount(WindowId id) const override { return core->ListRowCount(id); }
    std::string ListRowText(WindowId id, int r) const override { return core->ListRowText(id, r); }
    void ListSelectionChanged(WindowId id, const std::vector<int>& r) override { core->ListSelectionChanged(id, r); }
    void ListActivated(WindowId id, int r) override { core->ListActivated(id, r); }
    void RunMenuCommand(int c) override { core->RunMenuCommand(c); }
    std::vector<MenuItem> HelpMenuAdditions() override { return core->HelpMenuAdditions(); }
    void FrameActivated(bool a) override { core->FrameActivated(a); }
    void SystemColoursChanged() override { core->SystemColoursChanged(); }
    bool FrameCloseRequested() override { return core->FrameCloseRequested(); }
};

}  // namespace

class ProgramTest : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    LateLink link;
    std::unique_ptr<qt::QtPlatformParts> parts;
    std::unique_ptr<QtUi> ui;
    std::unique_ptr<QtDialogs> dialogs;
    QtClipboard clipboard;
    std::unique_ptr<QtSound> sound;
    std::unique_ptr<QtHelp> help;
    std::unique_ptr<Zolv> core;
    std::string base;

private slots:
    void init() {
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        base = home.path().toStdString() + "/config/zolv/";
        parts = std::make_unique<qt::QtPlatformParts>(qt::SecretStore::MemoryOnly);
        QVERIFY(parts->env.BaseDirectory() == base);
        std::ofstream(base + "zolv.ini") << "[Zolv]\nuser=Gui Test\nemail=g@zolv.invalid\nnick=guitest\n"
                                            "[Options]\noptions3=0,0\n";
        std::ofstream(base + "popups.ini") << "[mPopup]\nmp0=Remember:/set %popup ran in $chan\n";
        ui = std::make_unique<QtUi>(link);
        dialogs = std::make_unique<QtDialogs>(&ui->Frame());
        sound = std::make_unique<QtSound>();
        help = std::make_unique<QtHelp>();
        core = std::make_unique<Zolv>(parts->MakePlatform(*ui, *dialogs, clipboard, *sound, *help), StartupOptions{});
        link.core = core.get();
        ui->ShowFrame(Placement{});
        core->Start();
        QCoreApplication::processEvents();
    }

    void cleanup() {
        if (core && !core->Ended()) core->CloseFrame(CloseMode::NoQuestions);
        core.reset();
        help.reset();
        sound.reset();
        dialogs.reset();
        ui.reset();
        parts.reset();
    }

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
        QTRY_VERIFY([&] {
            std::string value;
            return core->Interpreter().Vars().Get("%popup", value) && value == "ran in #gui";
        }());
    }

    void systemColourChangeReachesTheColourTable() {
        core->GetSettings().options3[8] = 1;  // follow the desktop's colours
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Text, QColor(0x12, 0x34, 0x56));
        QApplication::setPalette(palette);
        QTRY_VERIFY(core->Windows().Colours()[0] == (Rgb{0x12, 0x34, 0x56}));
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    void closingTheFrameSavesTheSettings() {
        ui->Frame().close();
        QTRY_VERIFY(core->Ended());
        std::ifstream in(base + "zolv.ini");
        const std::string saved((std::istreambuf_iterator<char>(in)), {});
        QVERIFY(saved.find("[Options]") != std::string::npos);
        QVERIFY(saved.find("nick=guitest") != std::string::npos);
    }
};

QTEST_MAIN(ProgramTest)
#include "ProgramTest.moc"
