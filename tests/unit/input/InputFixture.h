// InputFixture.h: an InputController on the simulated platform with a host that records what it is asked.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "script/Aliases.h"
#include "ui/InputController.h"
#include "ui/WindowList.h"
#include "ui/WindowOptions.h"
#include "zolv/sim/SimPlatform.h"

namespace zolv::test {

// Lets tests drive an InputController without a real window system. The host answers the
// controller's questions from public members that a test fills in, and appends its requests to
// public vectors that a test reads afterwards. Input lines, show states and client sizes are kept
// in the simulated Ui, so the host and the window list see the same values. The fixture wires
// simulator, settings, window list, host and controller together and opens one window before each
// test body runs.
struct RunCall {
    WindowId window;
    std::string line;
    // The defaults let a test write just a window and a line when it compares against a plain
    // typed command.
    RunMode mode = RunMode::Typed;
    std::string parameters;
    friend bool operator==(const RunCall&, const RunCall&) = default;
};

// GoogleTest picks this operator up to print a RunCall when a comparison fails; without it the
// message would show raw bytes.
inline std::ostream& operator<<(std::ostream& out, const RunCall& call) {
    return out << "{" << call.window.value << " \"" << call.line << "\" mode " << int(call.mode) << " \""
               << call.parameters << "\"}";
}

struct ShownPopup {
    WindowId window;
    std::vector<PopupItem> items;
    int x = 0;
    int y = 0;
    bool fromNickList = false;
};

// Input-line text and beeps go to the recording Ui, so that the window list's
// own history steps and the controller's count together.
class FakeInputHost final : public InputHost {
public:
    FakeInputHost(sim::SimPlatform& sim, Settings& settings) : sim(sim), settings(settings) {}

    const Settings& InputSettings() const override { return settings; }
    // The views are copied into strings, so the record outlasts the caller's buffers. The call is
    // recorded before onRun is consulted, so a callback already finds it in runs; with no callback
    // set, every line counts as completed.
    int RunCommandLine(WindowId window, std::string_view line, RunMode mode, std::string_view parameters) override {
        runs.push_back({window, std::string(line), mode, std::string(parameters)});
        if (onRun) return onRun(runs.back());
        return kRunCompleted;
    }
    void SetInputText(WindowId window, std::string_view text) override { sim.ui.SetInputText(window, text); }
    InputLineState InputLine(WindowId window) const override {
        return {sim.ui.InputText(window), sim.ui.InputCaret(window)};
    }
    void SetInputLine(WindowId window, const InputLineState& line) override {
        sim.ui.SetInputLine(window, line.text, line.caret);
    }
    void FocusInput(WindowId window) override { focused.push_back(window); }
    void Beep() override { sim.ui.Beep(); }
    std::int64_t Now() const override { return now; }
    ShowState GetShowState(WindowId window) const override { return sim.ui.GetShowState(window); }
    // Besides recording the request this changes the state in the Ui, so a later GetShowState
    // reports the window as minimised. BringToTop, by contrast, only records.
    void Minimise(WindowId window) override {
        minimised.push_back(window);
        sim.ui.SetShowState(window, ShowState::Minimised);
    }
    void BringToTop(WindowId window) override { raised.push_back(window); }
    Size ClientSize(WindowId window) const override { return sim.ui.ClientSize(window); }
    void ShowHelpContents() override { ++helpContents; }
    void ShowHelpSearch() override { ++helpSearches; }
    const std::deque<std::string>& RecentSenders() const override { return senders; }
    const AliasTable& Aliases() const override { return aliases; }
    // The question is logged even when no menu is set up for the kind, in which case the answer is
    // an empty list. forNotifyList is only logged and does not affect which items come back.
    std::vector<PopupItem> UserPopup(PopupKind kind, bool forNotifyList) override {
        popupAsked.emplace_back(kind, forNotifyList);
        const auto it = userPopups.find(kind);
        return it == userPopups.end() ? std::vector<PopupItem>{} : it->second;
    }
    void ShowPopupMenu(WindowId window, const std::vector<PopupItem>& items, int x, int y, bool fromNickList) override {
        popups.push_back({window, items, x, y, fromNickList});
    }
    const TextMetrics& FixedFontMetrics() const override { return fixedFont; }
    int ListRowCount(WindowId window) const override {
        const auto it = rows.find(window);
        return it == rows.end() ? 0 : int(it->second.size());
    }
    // Unlike ListRowCount, which gives 0 for an unknown window, this throws std::out_of_range for
    // a window without rows or a row outside them. A row of -1 throws too, as it turns into a huge
    // unsigned index.
    std::string ListRowText(WindowId window, int row) const override { return rows.at(window).at(std::size_t(row)); }
    std::vector<int> ListSelection(WindowId window) const override {
        const auto it = selection.find(window);
        return it == selection.end() ? std::vector<int>{} : it->second;
    }
    bool ChannelsListFilling() const override { return filling; }
    // Only the action and the row are kept; the result is whatever the test put in
    // listActionsDone.
    bool ListWindowAction(WindowId window, WindowRole role, ListAction action, int row) override {
        (void)window;
        (void)role;
        listActions.emplace_back(action, row);
        return listActionsDone;
    }

    sim::SimPlatform& sim;
    Settings& settings;
    std::vector<RunCall> runs;
    std::function<int(const RunCall&)> onRun;
    std::vector<WindowId> focused;
    std::vector<WindowId> minimised;
    std::vector<WindowId> raised;
    // The clock stands still until a test changes it, so elapsed time is exactly what the test
    // adds.
    std::int64_t now = 1'000'000;
    int helpContents = 0;
    int helpSearches = 0;
    std::deque<std::string> senders;
    AliasList aliases;
    std::map<PopupKind, std::vector<PopupItem>> userPopups;
    std::vector<std::pair<PopupKind, bool>> popupAsked;
    std::vector<ShownPopup> popups;
    sim::FixedMetrics fixedFont{7, 14};
    std::map<WindowId, std::vector<std::string>> rows;
    std::map<WindowId, std::vector<int>> selection;
    bool filling = false;
    std::vector<std::pair<ListAction, int>> listActions;
    bool listActionsDone = true;
};

class InputFixture : public testing::Test {
protected:
    // The option is set before the first window opens, so that window is already created under it.
    InputFixture() {
        settings.options[Opt::IconifyQueries] = 0;
        status = windows.OpenWindow("Status Window");
    }

    // A failed open is reported with EXPECT because ASSERT cannot be used in a function that
    // returns a value; the test goes on with the id it got.
    WindowId Open(std::string_view name) {
        const WindowId id = windows.OpenWindow(name);
        EXPECT_TRUE(id) << name;
        return id;
    }
    std::string Input(WindowId id) const { return sim.ui.InputText(id); }
    int Beeps() const { return sim.ui.Beeps(); }
    // The id must belong to a window the list still holds, since the result is dereferenced
    // without a check.
    WindowRecord& Record(WindowId id) { return *windows.FindWindowRecord(id); }

    // The order of these members matters: each is built from those above it, and destruction runs
    // in reverse, so the controller goes before the host and windows it was given.
    sim::SimPlatform sim;
    Platform platform = sim.platform();
    Settings settings;
    WindowList windows{platform, settings};
    FakeInputHost host{sim, settings};
    InputController input{host, windows};
    WindowId status;
};

}  // namespace zolv::test
