// LateLink.h: a CoreLink that forwards to the real core made after the front end.
#pragma once

#include "shell/Zolv.h"
#include "zolv/FrontEnd.h"

namespace zolv::test {

// Forwards the frame's calls to the core made after it.
class LateLink final : public CoreLink {
public:
    // Must be set before the front end delivers its first call: the methods below use it without a
    // check. The link does not own the core, so the core has to stay alive for as long as the
    // front end can still send events.
    Zolv* core = nullptr;
    // Calls are passed on at once with their arguments unchanged. Nothing is queued, so the core
    // runs inside the widget's event handler, and the references are valid only until it returns.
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
    // The core's answer goes back as it is; the link decides nothing itself.
    bool CloseRequested(WindowId id) override { return core->CloseRequested(id); }
    int ListRowCount(WindowId id) const override { return core->ListRowCount(id); }
    std::string ListRowText(WindowId id, int r) const override { return core->ListRowText(id, r); }
    void ListSelectionChanged(WindowId id, const std::vector<int>& r) override { core->ListSelectionChanged(id, r); }
    void ListActivated(WindowId id, int r) override { core->ListActivated(id, r); }
    void RunMenuCommand(int c) override { core->RunMenuCommand(c); }
    std::vector<MenuItem> HelpMenuAdditions() override { return core->HelpMenuAdditions(); }
    void FrameActivated(bool a) override { core->FrameActivated(a); }
    // CoreLink has a default for this one, so a link without it still compiles. A later method
    // with a default needs its own line here too, or the calls would stop at that default and not
    // reach the core.
    void SystemColoursChanged() override { core->SystemColoursChanged(); }
    bool FrameCloseRequested() override { return core->FrameCloseRequested(); }
};

}  // namespace zolv::test
