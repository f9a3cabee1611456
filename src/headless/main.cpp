// main.cpp: zolv-headless. Until the core object takes over, it runs on its
// own: a status window that prints back every line typed into it.
#include <unistd.h>
#include <QCoreApplication>

#include "HeadlessServices.h"
#include "HeadlessUi.h"
#include "StdinReader.h"
#include "zolv/FrontEnd.h"

namespace {

using namespace zolv;

class StandaloneLink final : public CoreLink {
public:
    explicit StandaloneLink(HeadlessUi& ui) : ui(ui) {}

    void OpenStatus() {
        ui.CreateChild(kStatus, ChildSpec{.kind = WindowKind::Status,
                                          .name = "Status Window",
                                          .className = "status",
                                          .title = "Status",
                                          .hasInputLine = true});
        ui.TextPrinted(kStatus, "Zolv " ZOLV_VERSION " is running without its core: typed lines are shown back.", 1);
    }

    void SubmitInput(WindowId id, const std::vector<std::string>& lines, bool) override {
        for (const std::string& line : lines)
            if (!line.empty()) ui.TextPrinted(id, line, 0);
    }
    void InputEdited(WindowId, std::string_view) override {}
    bool KeyDown(WindowId, Control, const KeyEvent&) override { return false; }
    void PaintText(WindowId, Canvas&, Rect) override {}
    void PaintIcon(WindowId, Canvas&, Rect) override {}
    void Scroll(WindowId, ScrollRequest, int) override {}
    void MouseDown(WindowId, int, int) override {}
    void MouseMove(WindowId, int, int, bool) override {}
    void MouseUp(WindowId, int, int, bool) override {}
    void DoubleClick(WindowId) override {}
    void ContextMenu(WindowId, Control, int, int, bool) override {}
    void FilesDropped(WindowId, Control, int, const std::vector<std::string>&, bool) override {}
    void Resized(WindowId, Size) override {}
    void ShowStateChanged(WindowId, ShowState) override {}
    void Activated(WindowId) override {}
    bool CloseRequested(WindowId) override { return false; }
    int ListRowCount(WindowId) const override { return 0; }
    std::string ListRowText(WindowId, int) const override { return {}; }
    void ListSelectionChanged(WindowId, const std::vector<int>&) override {}
    void ListActivated(WindowId, int) override {}
    void RunMenuCommand(int) override {}
    std::vector<MenuItem> HelpMenuAdditions() override { return {}; }
    void FrameActivated(bool) override {}
    bool FrameCloseRequested() override { return true; }

private:
    static constexpr WindowId kStatus{1};
    HeadlessUi& ui;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("zolv");
    HeadlessUi ui;
    HeadlessDialogs dialogs;
    StandaloneLink link(ui);
    link.OpenStatus();
    ConsoleInput input(STDIN_FILENO, ui, link);
    return app.exec();
}
