// FakeLink.h: a CoreLink that records what the front end tells the core.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "zolv/FrontEnd.h"

namespace zolv::test {

// Stands in for the core in front end tests: calls from the windows are appended to public vectors
// or counted, and questions are answered from public fields the test sets beforehand. A test
// therefore fills in the answers, drives the widgets and then reads the records in the order the
// calls came. Nothing is cleared between steps, so records add up over the life of the object. The
// two functions at the end build window descriptions for a channel and a query.
class FakeLink : public CoreLink {
public:
    struct Submit {
        WindowId id;
        std::vector<std::string> lines;
        bool plain;
    };
    struct ScrollCall {
        WindowId id;
        ScrollRequest request;
        int thumb;
    };

    // Each record owns a copy of the lines, so it stays valid after the caller's vector is gone.
    std::vector<Submit> submits;
    std::vector<int> commands;
    std::vector<int> toolbarCommands;
    int jokes = 0;
    std::vector<ScrollCall> scrolls;
    std::vector<std::pair<WindowId, Size>> resizes;
    std::vector<std::pair<WindowId, KeyEvent>> keys;
    std::vector<WindowId> activations;
    std::vector<std::vector<int>> selections;
    std::vector<WindowId> closeRequests;
    std::vector<MenuItem> helpAdditions;
    std::vector<PopupItem> windowMenu;                     // what WindowMenuItems answers
    std::vector<int> checkedWindowCommands;                // what WindowMenuChecked answers yes to
    std::vector<std::pair<WindowId, int>> windowCommands;  // RunWindowCommand calls
    // Answers both the row count and the row text, so the two can't disagree. It serves all
    // windows alike, as the id is ignored.
    std::vector<std::string> rows;
    std::vector<Rect> paintedAreas;
    int frameCloseRequests = 0;
    // By default a child window may close but the frame may not, so a test that wants the frame to
    // go has to set the second flag.
    bool allowClose = true;
    bool allowFrameClose = false;
    // The answer KeyDown gives for every key. Set it to false to see what the front end does with
    // a key the core did not take.
    bool consumeKeys = true;
    // Three different values, so a mix-up of red, green and blue would show in a painted pixel.
    Rgb paintColour{0x12, 0x34, 0x56};
    // Lets a test react to a scroll, for instance by moving the scroll bar as the core would.
    // Empty by default, and then skipped.
    std::function<void(WindowId, ScrollRequest, int)> onScroll;

    void SubmitInput(WindowId id, const std::vector<std::string>& lines, bool plain) override {
        submits.push_back({id, lines, plain});
    }
    // Calls with an empty body like this one leave no record, so a test can't tell whether they
    // were made.
    void InputEdited(WindowId, std::string_view) override {}
    bool KeyDown(WindowId id, Control, const KeyEvent& key) override {
        keys.emplace_back(id, key);
        return consumeKeys;
    }
    // Fills exactly the area asked for with one colour, so a test can see from the pixels what was
    // repainted.
    void PaintText(WindowId, Canvas& canvas, Rect area) override {
        paintedAreas.push_back(area);
        canvas.FillRect(area, paintColour);
    }
    void PaintIcon(WindowId, Canvas&, Rect) override {}
    void Scroll(WindowId id, ScrollRequest request, int thumb) override {
        // Recorded before the callback runs, so the callback already finds this call in the list,
        // and scrolls it causes in turn come after it.
        scrolls.push_back({id, request, thumb});
        if (onScroll) onScroll(id, request, thumb);
    }
    void MouseDown(WindowId, int, int) override {}
    void MouseMove(WindowId, int, int, bool) override {}
    void MouseUp(WindowId, int, int, bool) override {}
    void DoubleClick(WindowId) override {}
    void ContextMenu(WindowId, Control, int, int, bool) override {}
    void FilesDropped(WindowId, Control, int, const std::vector<std::string>&, bool) override {}
    void Resized(WindowId id, Size size) override { resizes.emplace_back(id, size); }
    void ShowStateChanged(WindowId, ShowState) override {}
    void Activated(WindowId id) override { activations.push_back(id); }
    bool CloseRequested(WindowId id) override {
        closeRequests.push_back(id);
        return allowClose;
    }
    int ListRowCount(WindowId) const override { return int(rows.size()); }
    // at() throws on a row outside the list. A negative row becomes a huge index and throws as
    // well.
    std::string ListRowText(WindowId, int row) const override { return rows.at(std::size_t(row)); }
    void ListSelectionChanged(WindowId, const std::vector<int>& selected) override { selections.push_back(selected); }
    void ListActivated(WindowId, int) override {}
    void RunMenuCommand(int command) override { commands.push_back(command); }
    std::vector<MenuItem> HelpMenuAdditions() override { return helpAdditions; }
    std::vector<PopupItem> WindowMenuItems(WindowId) override { return windowMenu; }
    bool WindowMenuChecked(WindowId, int command) override {
        return std::find(checkedWindowCommands.begin(), checkedWindowCommands.end(), command) !=
               checkedWindowCommands.end();
    }
    void RunWindowCommand(WindowId id, int command) override { windowCommands.emplace_back(id, command); }
    void ToolbarCommand(int command) override { toolbarCommands.push_back(command); }
    // The number goes up with each call, "joke 1", then "joke 2", so a test can tell a newly
    // fetched text from a kept one.
    std::string ToolbarJoke() override { return "joke " + std::to_string(++jokes); }
    void FrameActivated(bool) override {}
    bool FrameCloseRequested() override {
        ++frameCloseRequests;
        return allowFrameClose;
    }
};

// The name is also used as the title. The fixed size of 500 by 300, with 100 for the nick list,
// gives layout tests known numbers.
inline ChildSpec ChannelSpec(std::string name) {
    return ChildSpec{.kind = WindowKind::Channel,
                     .name = name,
                     .className = "channel",
                     .title = name,
                     .placement = {.width = 500, .height = 300, .hasSize = true},
                     .hasInputLine = true,
                     .hasNickList = true,
                     .nickListWidth = 100};
}

// Differs from the channel in having no nick list; the fields not named here keep the defaults of
// ChildSpec.
inline ChildSpec QuerySpec(std::string name) {
    return ChildSpec{.kind = WindowKind::Query,
                     .name = name,
                     .className = "query",
                     .title = name,
                     .placement = {.width = 400, .height = 250, .hasSize = true},
                     .hasInputLine = true};
}

}  // namespace zolv::test
