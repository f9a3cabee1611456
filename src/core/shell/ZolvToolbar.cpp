// ZolvToolbar.cpp: the toolbar's part of the program: what its buttons run
// and the states it follows.
#include <algorithm>
#include <memory>

#include "shell/Zolv.h"

namespace zolv {

void Zolv::ScheduleToolbarRefresh() {
    if (toolbarRefreshPosted) return;
    toolbarRefreshPosted = true;
    // Several changes of one event (a drop closes the connection and the
    // notify window) reach the front end as one update, after the state settled.
    platform.poster.Post([life = std::weak_ptr<char>(lifeToken), this] {
        if (life.expired()) return;
        toolbarRefreshPosted = false;
        RefreshToolbar(false);
    });
}

void Zolv::RefreshToolbar(bool everySlot) {
    if (ended) return;
    ToolbarIndicators indicators;
    if (connection.Connected() && connection.HasSocket()) {
        indicators.connection = ConnectionState::Connected;
    } else if (connection.Connecting() || connection.HasSocket()) {
        indicators.connection = ConnectionState::Connecting;
    }
    indicators.registered = connection.HasSocket() && connection.Registered();
    indicators.channelsListArriving = dispatcher.ChannelsListActive();
    indicators.remoteEvents = settings.options[Opt::RemoteEvents] != 0;
    indicators.remoteCommands = settings.options[Opt::RemoteCommands] != 0;
    indicators.notifyLit = toolbarNotifyLit;
    indicators.fingerRunning = fingerClient.Running();
    indicators.urlLit = urls.IndicatorLit();
    const std::vector<int> changed = toolbar.Apply(indicators);

    ToolbarOptions options;
    options.shown = settings.options[Opt::ShowToolbar] != 0;
    options.tooltips = settings.options[Opt::ShowTooltips] != 0;
    options.tooltipDelayMs = std::max(1, int(settings.options[Opt::TooltipDelay]));
    if (everySlot || !(options == toolbarOptions)) {
        toolbarOptions = options;
        platform.ui.SetToolbarOptions(options);
    }
    if (everySlot) {
        for (int slot = 0; slot < toolbar.Count(); ++slot) platform.ui.ToolbarButtonChanged(slot, toolbar.Button(slot));
        return;
    }
    for (int slot : changed) platform.ui.ToolbarButtonChanged(slot, toolbar.Button(slot));
}

void Zolv::ToolbarCommand(int command) {
    const int slot = toolbar.IndexOfCommand(command);
    const int menuCommand = ToolbarMenuCommand(command);
    // A disabled button cannot be clicked; a command arriving anyway (a stale
    // click queued before the state changed) must not run what it guards.
    if (slot < 0 || menuCommand == 0 || !toolbar.Button(slot).Has(ToolbarButton::Enabled)) {
        platform.ui.Beep();
        return;
    }
    if (menuCommand == Toolbar::kListParameters && dispatcher.ChannelsListActive()) {
        platform.ui.Beep();
        return;
    }
    PostMenuCommand(menuCommand);
    ScheduleToolbarRefresh();
}

std::string Zolv::ToolbarJoke() { return toolbar.NextJoke(connection.Nick()); }

}  // namespace zolv
