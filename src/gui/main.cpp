// main.cpp: the zolv program: one frame per user, the core on the Qt loop.
#include <QApplication>
#include <QDesktopServices>
#include <QSessionManager>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <string>
#include <vector>

#include "FrameWindow.h"
#include "HelpWindow.h"
#include "QtDialogs.h"
#include "QtServices.h"
#include "QtUi.h"
#include "TimerDialog.h"
#include "channels/ChannelEditDialog.h"
#include "channels/ChannelFolderDialog.h"
#include "dialogs/DccSendDialog.h"
#include "dialogs/FrameDialogs.h"
#include "dialogs/UserInfoDialog.h"
#include "editors/AliasEditorDialog.h"
#include "editors/PopupsEditorDialog.h"
#include "editors/RemoteEditorDialog.h"
#include "options/OptionsDialog.h"
#include "setup/SetupDialog.h"
#include "shell/CommandLine.h"
#include "shell/Zolv.h"
#include "zolv/qt/InstanceGuard.h"
#include "zolv/qt/QtEnv.h"
#include "zolv/qt/QtPlatformParts.h"
#include "zolv/qt/SignalWatcher.h"

// Runs the program from the command line to the end of the event loop: it answers information
// requests, settles which process owns the settings file, builds the Ui, platform and core around
// one another, registers a factory for each dialog by name, and then starts the core. The shared
// state is the core pointer, which the link and the factories hold by reference and follow at the
// moment of a call. So the order of steps matters: the link is wired before the Ui is made, the
// core before it is first used, and the core is destroyed before the services it was given.
int main(int argc, char** argv) {
    // Answered before Qt starts, so they work without a display.
    if (const auto info = zolv::InfoRequested(std::vector<std::string>(argv + 1, argv + argc),
                                              {.name = "zolv", .version = ZOLV_VERSION})) {
        // The answer goes to standard output and the exit code is 0, with no settings looked up
        // and no other instance contacted.
        std::fputs(info->c_str(), stdout);
        return 0;
    }
    // QApplication takes argc by reference and removes the options Qt itself understands, such as
    // -style. The loop below therefore passes on what is left, while the information check above
    // saw the full list.
    QApplication app(argc, argv);
    QApplication::setApplicationName("zolv");
    // The desktop entry's name, so the desktop finds its icon for the windows.
    QGuiApplication::setDesktopFileName("org.zolv.Zolv");
    // Closing the last window does not end the event loop, so leaving takes an explicit quit, as
    // in closeQuietly below.
    QApplication::setQuitOnLastWindowClosed(false);

    // The program name in argv[0] is skipped: for "zolv a b" the parser gets "a" and "b".
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    zolv::StartupOptions startup = zolv::ParseCommandLine(arguments);

    // A second start on the same settings file only brings the running frame
    // to the front; one on another file is an instance of its own.
    zolv::qt::InstanceGuard guard(
        zolv::qt::InstanceGuard::NameForSettings(zolv::SettingsPathFor(zolv::qt::QtEnv(), startup)));
    // The guard has to be asked before there is a Ui, so its callback captures this pointer by
    // reference. A request that arrives while it is still null does nothing.
    zolv::QtUi* raiseTarget = nullptr;
    if (!guard.TryBecomePrimary([&raiseTarget] {
            if (raiseTarget) raiseTarget->RaiseFrame();
        }))
        return 0;
    // Printed after the guard, so a start that merely raises the running frame prints no warnings.
    // It must also stay ahead of the move of startup into the core.
    for (const std::string& warning : startup.warnings) std::fprintf(stderr, "zolv: %s\n", warning.c_str());

    zolv::qt::QtPlatformParts parts;
    // The core needs the Ui before it exists and the Ui talks to the core:
    // the link forwards to the core once it is made.
    std::unique_ptr<zolv::Zolv> core;
    // The overrides hold no logic of their own: arguments go through unchanged, and results such
    // as those of KeyDown and CloseRequested come straight back from the core. A new CoreLink
    // method needs the same kind of forwarder here.
    class Link final : public zolv::CoreLink {
    public:
        // Points at the unique_ptr and not at the core, because the link is wired while that
        // pointer is still empty. Assigning the core later makes the link work without touching it
        // again.
        std::unique_ptr<zolv::Zolv>* core = nullptr;
        // Dereferences both pointers without a check, so nothing may be forwarded before the core
        // is made or after it is reset. Being const yet returning a mutable reference, it also
        // serves the const list queries below.
        zolv::Zolv& c() const { return **core; }
        void SubmitInput(zolv::WindowId id, const std::vector<std::string>& l, bool p) override {
            c().SubmitInput(id, l, p);
        }
        void InputEdited(zolv::WindowId id, std::string_view t) override { c().InputEdited(id, t); }
        bool KeyDown(zolv::WindowId id, zolv::Control f, const zolv::KeyEvent& k) override {
            return c().KeyDown(id, f, k);
        }
        void PaintText(zolv::WindowId id, zolv::Canvas& cv, zolv::Rect a) override { c().PaintText(id, cv, a); }
        void PaintIcon(zolv::WindowId id, zolv::Canvas& cv, zolv::Rect a) override { c().PaintIcon(id, cv, a); }
        void Scroll(zolv::WindowId id, zolv::ScrollRequest r, int t) override { c().Scroll(id, r, t); }
        void MouseDown(zolv::WindowId id, int x, int y) override { c().MouseDown(id, x, y); }
        void MouseMove(zolv::WindowId id, int x, int y, bool b) override { c().MouseMove(id, x, y, b); }
        void MouseUp(zolv::WindowId id, int x, int y, bool s) override { c().MouseUp(id, x, y, s); }
        void DoubleClick(zolv::WindowId id) override { c().DoubleClick(id); }
        void ContextMenu(zolv::WindowId id, zolv::Control w, int x, int y, bool k) override {
            c().ContextMenu(id, w, x, y, k);
        }
        void FilesDropped(zolv::WindowId id, zolv::Control w, int r, const std::vector<std::string>& p,
                          bool s) override {
            c().FilesDropped(id, w, r, p, s);
        }
        void Resized(zolv::WindowId id, zolv::Size s) override { c().Resized(id, s); }
        void ShowStateChanged(zolv::WindowId id, zolv::ShowState s) override { c().ShowStateChanged(id, s); }
        void Activated(zolv::WindowId id) override { c().Activated(id); }
        bool CloseRequested(zolv::WindowId id) override { return c().CloseRequested(id); }
        int ListRowCount(zolv::WindowId id) const override { return c().ListRowCount(id); }
        std::string ListRowText(zolv::WindowId id, int r) const override { return c().ListRowText(id, r); }
        void ListSelectionChanged(zolv::WindowId id, const std::vector<int>& r) override {
            c().ListSelectionChanged(id, r);
        }
        void ListActivated(zolv::WindowId id, int r) override { c().ListActivated(id, r); }
        void RunMenuCommand(int command) override { c().RunMenuCommand(command); }
        std::vector<zolv::MenuItem> HelpMenuAdditions() override { return c().HelpMenuAdditions(); }
        std::vector<zolv::PopupItem> WindowMenuItems(zolv::WindowId id) override { return c().WindowMenuItems(id); }
        bool WindowMenuChecked(zolv::WindowId id, int k) override { return c().WindowMenuChecked(id, k); }
        void RunWindowCommand(zolv::WindowId id, int k) override { c().RunWindowCommand(id, k); }
        void ToolbarCommand(int k) override { c().ToolbarCommand(k); }
        std::string ToolbarJoke() override { return c().ToolbarJoke(); }
        void FrameActivated(bool a) override { c().FrameActivated(a); }
        void SystemColoursChanged() override { c().SystemColoursChanged(); }
        bool FrameCloseRequested() override { return c().FrameCloseRequested(); }
    } link;
    // Must come before the Ui is constructed, since the Ui receives the link and may keep it.
    link.core = &core;

    zolv::QtUi ui(link);
    // From here on a second start on the same settings file can raise the frame.
    raiseTarget = &ui;
    zolv::QtDialogs dialogs(&ui.Frame());
    zolv::QtClipboard clipboard;
    zolv::QtSound sound;
    // ZOLV_MANUAL points the tests at a manual of their own.
    const zolv::qt::QtEnv env;
    // An unset variable and one set to nothing both end up as the empty string, and both select
    // the normal manual directory on the next line.
    const std::string manual = env.Variable("ZOLV_MANUAL").value_or("");
    zolv::QtHelp help(manual.empty() ? env.ManualDirectory() : manual);
    zolv::Platform platform = parts.MakePlatform(ui, dialogs, clipboard, sound, help);
    // This fills the pointer that the link follows. startup is moved from here and must not be
    // read afterwards.
    core = std::make_unique<zolv::Zolv>(platform, std::move(startup));
    // A factory creates its dialog when it is called, not when it is registered. It may capture
    // core and help by reference because both are locals of main that outlive the event loop. The
    // dialog is the context object of its connections, so they end with it.
    dialogs.Register("setup", [&core, &help](QWidget* parent) -> QDialog* {
        auto* dialog = new zolv::SetupDialog(core->Setup(), parent);
        QObject::connect(dialog, &zolv::SetupDialog::accepted, dialog, [&core] { core->SetupAccepted(); });
        // The help context comes with the signal, and a beep tells the user when ShowContext
        // returns false.
        QObject::connect(dialog, &zolv::SetupDialog::helpRequested, dialog, [&help](int context) {
            if (!help.ShowContext(context)) QApplication::beep();
        });
        return dialog;
    });
    dialogs.Register("options", [&core, &help](QWidget* parent) -> QDialog* {
        auto* dialog = new zolv::OptionsDialog(core->Options(), parent);
        QObject::connect(dialog, &zolv::OptionsDialog::accepted, dialog, [&core] { core->OptionsAccepted(); });
        // Unlike in the setup dialog, the result of ShowContext is ignored here, so there is no
        // beep.
        QObject::connect(dialog, &zolv::OptionsDialog::helpRequested, dialog,
                         [&help](int context) { help.ShowContext(context); });
        QObject::connect(dialog, &zolv::OptionsDialog::viewFileRequested, dialog,
                         [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
        return dialog;
    });
    dialogs.Register("userinfo", [&core](QWidget* parent) -> QDialog* {
        return new zolv::UserInfoDialog(core->UserCentral(), parent);
    });
    dialogs.Register("dccsend", [&core](QWidget* parent) -> QDialog* {
        return new zolv::DccSendDialog(core->DccSessions().SendModel(), parent);
    });
    dialogs.Register("finger", [&core](QWidget* parent) -> QDialog* {
        // The dialog gets the texts and two callbacks instead of the core itself: one takes the
        // accepted target, the other clears the history.
        return new zolv::FingerDialog(
            core->GetSettings().finger.Texts(),
            [&core](const std::string& target) { core->Finger().DialogAccepted(target); },
            [&core] { core->Finger().ClearHistory(); }, parent);
    });
    dialogs.Register("timer", [&core](QWidget* parent) -> QDialog* {
        return new zolv::TimerDialog(
            core->TimerDialog(), [&core] { core->TimerDialogAccepted(); }, parent);
    });
    // The editors' Help buttons open the manual where it explains their files.
    auto helpPage = [&help](const char* page) {
        // The inner lambda keeps the bare pointer, not a copy of the text, so page must outlive
        // the dialog. The string literals passed below do.
        return [&help, page] {
            if (!help.ShowPage(page)) QApplication::beep();
        };
    };
    dialogs.Register("aliases", [&core, helpPage](QWidget* parent) -> QDialog* {
        // The editor model is built anew from the current aliases each time the factory runs. The
        // live aliases and the configuration are passed beside it.
        auto* dialog = new zolv::AliasEditorDialog(zolv::AliasEditor(core->Aliases()), core->Aliases(), core->Config(),
                                                   core->GetSettings().files.aliases, parent);
        QObject::connect(dialog, &zolv::AliasEditorDialog::helpRequested, dialog, helpPage("files.html#aliases"));
        return dialog;
    });
    dialogs.Register("remote", [&core, helpPage](QWidget* parent) -> QDialog* {
        // The model takes scripts, variables and settings together because the dialog edits them
        // in one box. The same live objects are passed again for the dialog to update on OK.
        auto* dialog = new zolv::RemoteEditorDialog(
            zolv::RemoteEditor(core->RemoteScripts(), core->Interpreter().Vars(), core->GetSettings()),
            core->RemoteScripts(), core->Interpreter().Vars(), core->GetSettings(), core->Config(), parent);
        QObject::connect(dialog, &zolv::RemoteEditorDialog::helpRequested, dialog, helpPage("remote.html"));
        return dialog;
    });
    dialogs.Register("channelfolder", [&core](QWidget* parent) -> QDialog* {
        return new zolv::ChannelFolderDialog(core->FolderHost(), core->GetSettings(), core->Config(), parent);
    });
    dialogs.Register("channel", [&core](QWidget* parent) -> QDialog* {
        // Taking the data may yield nothing, in which case the factory returns null instead of a
        // dialog. Otherwise the data is moved into the new widget.
        auto data = core->ChannelDialogLink().TakeChannelDialog();
        return data ? new zolv::ChannelDialogWidget(core->ChannelDialogLink(), std::move(*data), parent) : nullptr;
    });
    dialogs.Register("popups", [&core, helpPage](QWidget* parent) -> QDialog* {
        auto* dialog =
            new zolv::PopupsEditorDialog(zolv::PopupsEditor(core->PopupMenus()), core->PopupMenus(),
                                         core->GetSettings(), core->Config(), core->GetSettings().files.popups, parent);
        // Tied to accepted, so the user menu is refreshed after OK and left alone after Cancel.
        QObject::connect(dialog, &QDialog::accepted, dialog, [&core] { core->RefreshUserMenu(); });
        QObject::connect(dialog, &zolv::PopupsEditorDialog::helpRequested, dialog, helpPage("files.html#popups"));
        return dialog;
    });

    // Dereferences the core, so it has to follow its creation. It adds to the same registry as the
    // calls above.
    zolv::RegisterFrameDialogs(dialogs, *core);

    // A signal or the desktop session ending closes without the questions,
    // so that nothing is lost.
    auto closeQuietly = [&core] {
        // The loop is left only when CloseFrame returns true; otherwise the program keeps running.
        if (core->CloseFrame(zolv::CloseMode::NoQuestions)) QCoreApplication::quit();
    };
    // The signal number is ignored, so each watched signal leads to the same quiet close.
    zolv::qt::SignalWatcher signalWatcher([closeQuietly](int) { closeQuietly(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                     [closeQuietly](QSessionManager&) { closeQuietly(); });

    // Start-up shows the frame from its stored placement.
    core->Start();
    const int code = app.exec();
    // Without this the core would be destroyed after ui, dialogs and the other services, because
    // its pointer was declared before them and locals go in reverse order. Resetting it here lets
    // it shut down while they still exist.
    core.reset();
    return code;
}
