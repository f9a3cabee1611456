// ProgramFixture.h: the real core in the real frame, offscreen, with a home
// of its own, for the GUI tests of the whole program.
#pragma once

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "HelpWindow.h"
#include "QtDialogs.h"
#include "QtServices.h"
#include "QtUi.h"
#include "dialogs/FrameDialogs.h"
#include "shell/Zolv.h"
#include "zolv/FrontEnd.h"
#include "zolv/qt/QtEnv.h"
#include "zolv/qt/QtPlatformParts.h"

namespace zolv::test {

// The action of a menu, or of one of its submenus, with the text given.
inline QAction* FindMenuAction(QMenu* menu, const QString& text) {
    // Depth first, in menu order: an action is compared before its submenu is entered, and the
    // first match wins. The text must match exactly, with the "&" of its shortcut, as in
    // "Re&member".
    for (QAction* action : menu->actions()) {
        if (action->text() == text) return action;
        if (action->menu())
            if (QAction* inner = FindMenuAction(action->menu(), text)) return inner;
    }
    return nullptr;
}

// Forwards the frame's calls to the core made after it.
class CoreForwarder final : public CoreLink {
public:
    // Not owned. Null until Launch stores the core here, and the calls below do not test it, so
    // the frame must not call in before that.
    Zolv* core = nullptr;
    // Each override hands its arguments on unchanged and, where there is a result, returns the
    // core's own answer.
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
    std::vector<PopupItem> WindowMenuItems(WindowId id) override { return core->WindowMenuItems(id); }
    bool WindowMenuChecked(WindowId id, int c) override { return core->WindowMenuChecked(id, c); }
    void RunWindowCommand(WindowId id, int c) override { core->RunWindowCommand(id, c); }
    void ToolbarCommand(int c) override { core->ToolbarCommand(c); }
    std::string ToolbarJoke() override { return core->ToolbarJoke(); }
    void FrameActivated(bool a) override { core->FrameActivated(a); }
    void SystemColoursChanged() override { core->SystemColoursChanged(); }
    bool FrameCloseRequested() override { return core->FrameCloseRequested(); }
};

// The frame is made before the core, so the link learns the core afterwards.
class ProgramFixture {
protected:
    // A fresh settings folder (`base`); files written there before Launch
    // are the program's.
    void PrepareHome() {
        // Set before the parts are made, because their base directory depends on it; ProgramTest
        // checks that it equals base.
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        // Ends in a slash because callers append bare file names: a home of /tmp/t gives
        // /tmp/t/config/zolv/zolv.ini.
        base = home.path().toStdString() + "/config/zolv/";
        // A second call in the same fixture replaces the parts but keeps the folder and the files
        // in it.
        parts = std::make_unique<qt::QtPlatformParts>(qt::SecretStore::MemoryOnly);
    }
    void Launch() {
        // The order matters: the dialogs need the frame inside ui, and the core needs the platform
        // built from all of these.
        ui = std::make_unique<QtUi>(link);
        dialogs = std::make_unique<QtDialogs>(&ui->Frame());
        sound = std::make_unique<QtSound>();
        help = std::make_unique<QtHelp>(qt::QtEnv().ManualDirectory());
        core = std::make_unique<Zolv>(parts->MakePlatform(*ui, *dialogs, clipboard, *sound, *help), StartupOptions{});
        // Must come before Start, which shows the frame; from then on the frame's events go
        // through the link to the core.
        link.core = core.get();
        RegisterFrameDialogs(*dialogs, *core);
        core->Start();  // shows the frame
        QCoreApplication::processEvents();
    }
    // A settings file with an identity, and `extra` after it.
    void WriteSettings(std::string_view extra = {}) {
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before Launch. It replaces an existing zolv.ini. Without a section header of its own,
        // extra would continue [Zolv].
        std::ofstream(base + "zolv.ini") << "[Zolv]\nuser=Gui Test\nemail=g@zolv.invalid\nnick=guitest\n" << extra;
    }
    // Starts the program in a frame of the given size.
    void StartSized(int width, int height) {
        // Needed on a restart, since ShutDown has released the parts that Launch dereferences.
        // After an init that already called it, it just makes the parts again.
        PrepareHome();
        Launch();
        // Done after Launch, so that this size has the last word over the one the frame started
        // with.
        ui->Frame().resize(width, height);
        QCoreApplication::processEvents();
    }
    void ShutDown() {
        // ShutDown can run twice or without a Launch: a null core is skipped, and so is one that
        // has already ended because the test closed the frame itself.
        if (core && !core->Ended()) core->CloseFrame(CloseMode::NoQuestions);
        // The reverse of the order in Launch: the core goes first because its platform was made
        // from the others, and the dialogs go before the frame they were given.
        core.reset();
        help.reset();
        sound.reset();
        dialogs.reset();
        ui.reset();
        parts.reset();
    }

    // Lives as long as the test object, not just one run. QTest uses one object for all its tests,
    // so files left by one test are still there for the next.
    QTemporaryDir home;
    // Declared ahead of ui, and so destroyed after it.
    CoreForwarder link;
    std::unique_ptr<qt::QtPlatformParts> parts;
    std::unique_ptr<QtUi> ui;
    std::unique_ptr<QtDialogs> dialogs;
    QtClipboard clipboard;
    std::unique_ptr<QtSound> sound;
    std::unique_ptr<QtHelp> help;
    std::unique_ptr<Zolv> core;
    std::string base;
};

}  // namespace zolv::test
