// Toolbar.h: the frame's toolbar: its slots, their states and images, the
// indicators that change them, and the menu command each button runs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zolv/platform/Ui.h"

namespace zolv {

// What the toolbar's changing buttons follow.
struct ToolbarIndicators {
    ConnectionState connection = ConnectionState::Disconnected;
    bool registered = false;
    bool channelsListArriving = false;
    bool remoteEvents = false;
    bool remoteCommands = false;
    bool fingerRunning = false;
    bool notifyLit = false;
    bool urlLit = false;
};

class Toolbar {
public:
    static constexpr int kSlots = 35;
    static constexpr int kFirstCommand = 1125;
    static constexpr int kLastCommand = 1159;
    // The slots whose image changes with an indicator.
    static constexpr int kRemoteSlot = 11;
    static constexpr int kFingerSlot = 16;
    static constexpr int kNotifySlot = 24;
    static constexpr int kUrlSlot = 26;
    static constexpr int kAboutSlot = 34;
    // ToolbarMenuCommand's answer for the list button: the channels-list
    // parameters dialog, unless a list is arriving.
    static constexpr int kListParameters = 106;

    Toolbar();

    const ToolbarButton& Button(int slot) const { return buttons[std::size_t(slot)]; }
    int Count() const { return kSlots; }
    // The slot of a command number, -1 when no button sends it.
    int IndexOfCommand(int command) const;

    // Sets or clears a state flag of the button sending `command`; false when
    // there is no such button or nothing changed.
    bool SetFlag(int command, ToolbarButton::State flag, bool on);

    // Brings every button that follows an indicator up to date; returns the
    // slots that changed, in order.
    std::vector<int> Apply(const ToolbarIndicators& indicators);

    // The text shown for the slot under the pointer; "Where am I?" for a
    // slot that has none.
    static std::string_view TooltipText(int slot, bool fingerRunning);

    // The next of the About button's jokes; the sequence restarts after
    // "woowoo!".
    std::string NextJoke(std::string_view nick);

private:
    std::array<ToolbarButton, kSlots> buttons;
    int jokeCounter = 0;
    bool fingerRunning = false;
};

// The menu command a toolbar button runs, 0 for a number that is not a
// toolbar command.
int ToolbarMenuCommand(int toolbarCommand);

}  // namespace zolv
