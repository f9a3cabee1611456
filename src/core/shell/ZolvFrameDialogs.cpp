// ZolvFrameDialogs.cpp: the frame's channels-list parameters and Windows
// dialogs, and window fonts, wired to the rest of the program.
#include <filesystem>

#include "shell/ChannelsListLink.h"
#include "shell/Zolv.h"
#include "ui/ChannelsListFilter.h"
#include "zolv/util/Ascii.h"

namespace zolv {

// Connects the channels-list parameters dialog, the Windows dialog and the channels list's popup
// to the core. The link methods let the dialog's model filter a list already received, ask the
// server for a new one and save its settings, all through the core's dispatcher, connection and
// settings. The Zolv methods open the dialogs and store their results when they close. A request
// that cannot run now is answered with a beep.
std::string ChannelsListLink::CurrentMatch() const { return core.dispatcher.ChannelsListMatch(); }

bool ChannelsListLink::CanFilter() const {
    // One entry alone counts as no list, the same limit at which ApplyChannelFilter turns to the
    // saved file.
    if (core.windows.FindWindowByName(kChannelsListWindow) && core.dispatcher.ChannelsListSaved().size() > 1)
        return true;
    std::error_code ec;
    // With the error code passed in, a missing or unreadable path gives false instead of throwing.
    return std::filesystem::is_regular_file(core.settings.baseDirectory + std::string(kChannelsFileName), ec);
}

void ChannelsListLink::ChannelsListSettingsChanged(std::string_view match, std::string_view hide) {
    core.dispatcher.SetChannelsListFilter(match, hide);
    std::vector<Error> problems;
    // Both saves are tried even when the first fails, so one report can show two problems.
    if (auto saved = SaveOptions(core.config, core.settings); !saved) problems.push_back(saved.error());
    if (auto saved = SaveChannelsList(core.config, core.settings); !saved) problems.push_back(saved.error());
    if (!problems.empty()) core.PrintProblems(problems);
}

void ChannelsListLink::ApplyChannelFilter() {
    if (core.dispatcher.ChannelsListActive()) {
        Beep();
        return;
    }
    // The entries of the open list window, else those saved last time.
    std::vector<std::string> entries;
    if (core.windows.FindWindowByName(kChannelsListWindow)) entries = core.dispatcher.ChannelsListSaved();
    if (entries.size() <= 1) entries = LoadChannelsFile(core.settings.baseDirectory + std::string(kChannelsFileName));
    if (entries.empty()) {
        Beep();
        return;
    }
    core.dispatcher.ApplyChannelFilter(std::move(entries));
}

bool ChannelsListLink::RequestChannelList() {
    if (!core.connection.HasSocket() || !core.connection.Registered() || core.dispatcher.ChannelsListActive()) {
        Beep();
        return false;
    }
    // Either name is enough: the one the connection reports or the host chosen in the settings.
    const bool ranged = FindNoCase(core.connection.ServerName(), "undernet") != std::string::npos ||
                        FindNoCase(core.settings.servers.current.host, "undernet") != std::string::npos;
    core.dispatcher.ChannelsListRequested();
    core.connection.SendServerLine(
        ChannelListLine(ranged, core.settings.options[Opt::ListMinUsers], core.settings.options[Opt::ListMaxUsers]),
        Counted::No);
    return true;
}

std::optional<std::string> ChannelsListLink::AskPassword(std::string_view prompt) {
    return core.platform.dialogs.AskSecret(prompt, kProgramName);
}

std::uint64_t ChannelsListLink::SaltSeed() {
    // The call count goes into the top byte, so two calls that read the same clock values still
    // give different seeds; the third call, for example, mixes in 3 << 56.
    return static_cast<std::uint64_t>(core.platform.clock.Now()) << 24 ^
           static_cast<std::uint64_t>(core.platform.clock.MonotonicMs()) ^ (++calls << 56);
}

void ChannelsListLink::Beep() { core.platform.ui.Beep(); }

void Zolv::OpenChannelsListParameters() {
    const WindowRecord* active = windows.FindWindowRecord(windows.ActiveWindow());
    const bool fromList = active && active->kind == WindowKind::ChannelsList;
    // From the channels list window the dialog opens even offline; from elsewhere it needs a live
    // connection. An arriving list or an already open dialog refuses it in both cases.
    if (dispatcher.ChannelsListActive() || channelsListDialogOpen ||
        (!fromList && (!connection.HasSocket() || !connection.Connected()))) {
        platform.ui.Beep();
        return;
    }
    channelsListDialog.Open();
    // OK and Cancel both keep what the dialog shows.
    channelsListDialogOpen = platform.dialogs.Open("channelslist", [this](bool) {
        // Until this id is cleared, the check above refuses to open the dialog again.
        channelsListDialogOpen = {};
        channelsListDialog.Store();
    });
    if (!channelsListDialogOpen) platform.ui.Beep();
}

void Zolv::OpenMdiOptions() {
    mdiOptions.Open(settings);
    if (!platform.dialogs.Open("mdioptions", [this](bool accepted) {
            // Cancel returns before Accept, so the settings are neither changed nor saved.
            if (!accepted) return;
            mdiOptions.Accept(settings);
            if (auto saved = SaveOptions(config, settings); !saved) PrintProblems({saved.error()});
        }))
        platform.ui.Beep();
}

void Zolv::RunChannelsListUrlCommand(std::string_view row, bool view) {
    if (!view) {
        if (!urls.CatchUrls(row, true)) platform.ui.Beep();
        return;
    }
    const std::vector<std::string> found = FindUrls(row);
    if (found.empty()) {
        platform.ui.Beep();
        return;
    }
    // A row with two addresses opens just the first.
    urls.OpenUrl(found.front());
}

}  // namespace zolv
