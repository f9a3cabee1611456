// main.cpp: the zolv program. Until the core object takes over, it runs on its
// own: a status window that shows what is typed, and the frame's own commands.
#include <QApplication>
#include <QTimer>
#include <map>
#include <vector>

#include "ChildView.h"
#include "FrameWindow.h"
#include "Menus.h"
#include "QtDialogs.h"
#include "QtServices.h"
#include "QtUi.h"
#include "zolv/FrontEnd.h"

namespace {

using namespace zolv;

// A small stand-in for the core: windows keep the lines typed into them.
class StandaloneLink final : public CoreLink {
public:
    void Attach(QtUi& ui, QtDialogs& dialogs, QtHelp& help) {
        this->ui = &ui;
        this->dialogs = &dialogs;
        this->help = &help;
    }

    void OpenStatus() {
        ChildSpec spec{.kind = WindowKind::Status,
                       .name = "Status Window",
                       .className = "status",
                       .title = "Status",
                       .hasInputLine = true};
        const WindowId id{1};
        lines[id] = {"Zolv " ZOLV_VERSION " is running without its core: lines typed here are shown back."};
        ui->CreateChild(id, spec);
    }

    void SubmitInput(WindowId id, const std::vector<std::string>& typed, bool) override {
        for (const std::string& line : typed)
            if (!line.empty()) lines[id].push_back(line);
        ui->SetInputText(id, "");
        ui->InvalidateText(id);
    }
    void InputEdited(WindowId, std::string_view text) override {
        if (text.size() > 570) ui->Beep();
    }
    bool KeyDown(WindowId, Control, const KeyEvent& key) override {
        if (key.key == Key::Function && key.function == 1) {
            help->ShowContents();
            return true;
        }
        return false;
    }
    void PaintText(WindowId id, Canvas& canvas, Rect area) override {
        const Rgb white{255, 255, 255};
        canvas.FillRect(area, white);
        const TextMetrics& metrics = ui->Metrics(id);
        const int height = metrics.Height() + 1;
        int y = area.bottom - height - 1;
        const auto& text = lines[id];
        for (auto it = text.rbegin(); it != text.rend() && y > -height; ++it, y -= height)
            canvas.DrawTextOpaque(2, y, Rect{2, y, area.right, y + height}, *it, Rgb{0x2d, 0x43, 0xa5}, white);
    }
    void PaintIcon(WindowId, Canvas&, Rect) override {}
    void Scroll(WindowId, ScrollRequest, int) override {}
    void MouseDown(WindowId, int, int) override {}
    void MouseMove(WindowId, int, int, bool) override {}
    void MouseUp(WindowId, int, int, bool) override {}
    void DoubleClick(WindowId) override {}
    void ContextMenu(WindowId, Control, int, int, bool) override {}
    void FilesDropped(WindowId, Control, int, const std::vector<std::string>&, bool) override {}
    void Resized(WindowId id, Size) override { ui->InvalidateText(id); }
    void ShowStateChanged(WindowId, ShowState) override {}
    void Activated(WindowId) override {}
    bool CloseRequested(WindowId) override {
        ui->Beep();  // the status window stays open
        return false;
    }
    int ListRowCount(WindowId) const override { return 0; }
    std::string ListRowText(WindowId, int) const override { return {}; }
    void ListSelectionChanged(WindowId, const std::vector<int>&) override {}
    void ListActivated(WindowId, int) override {}
    void RunMenuCommand(int command) override {
        switch (command) {
            case kCmdExit:
                ui->RequestFrameClose();
                break;
            case kCmdTile:
                ui->Arrange(Arrangement::Tile);
                break;
            case kCmdCascade:
                ui->Arrange(Arrangement::Cascade);
                break;
            case kCmdArrangeIcons:
                ui->Arrange(Arrangement::ArrangeIcons);
                break;
            case kCmdHelpContents:
                help->ShowContents();
                break;
            case kCmdAbout:
                dialogs->Open("about", nullptr);
                break;
            default:
                ui->Beep();
                break;
        }
    }
    std::vector<MenuItem> HelpMenuAdditions() override { return {}; }
    void FrameActivated(bool) override {}
    bool FrameCloseRequested() override { return true; }

private:
    QtUi* ui = nullptr;
    QtDialogs* dialogs = nullptr;
    QtHelp* help = nullptr;
    std::map<WindowId, std::vector<std::string>> lines;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("zolv");
    QApplication::setQuitOnLastWindowClosed(false);
    StandaloneLink link;
    QtUi ui(link);
    QtDialogs dialogs(&ui.Frame());
    QtHelp help;
    link.Attach(ui, dialogs, help);
    ui.ShowFrame(Placement{});
    link.OpenStatus();
    return app.exec();
}
