// TimerDialogModel.cpp: the Timer dialog's fields over the online-timer options and the command timers.
#include "dialogs/TimerDialogModel.h"

#include <cstdio>

#include "commands/Timers.h"
#include "config/Settings.h"

namespace zolv {

// Only the two switches are edited as copies, filled by Open and written back by Accept. The
// online time is read live and Reset clears it in the settings at once, so leaving without Accept
// does not bring it back. Both references must outlive the model.
TimerDialogModel::TimerDialogModel(Settings& currentSettings, const CommandTimers& commandTimers)
    : settings(currentSettings), timers(commandTimers) {}

void TimerDialogModel::Open() {
    running = settings.options[Opt::TimerRunning] != 0;
    keepTime = settings.options[Opt::TimerKeep] != 0;
}

std::string TimerDialogModel::OnlineTimeText() const {
    char text[32];
    // A number above 99 widens its part; snprintf cuts the text to fit the buffer and still
    // terminates it.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(settings.options[Opt::TimerHours]),
                  int(settings.options[Opt::TimerMinutes]), int(settings.options[Opt::TimerSeconds]));
    return text;
}

void TimerDialogModel::Reset() {
    settings.options[Opt::TimerHours] = settings.options[Opt::TimerMinutes] = settings.options[Opt::TimerSeconds] = 0;
}

std::vector<std::string> TimerDialogModel::TimerLines() const {
    std::vector<std::string> lines;
    for (const CommandTimer* timer : timers.Active()) lines.push_back(timers.Description(*timer));
    return lines;
}

void TimerDialogModel::Accept() {
    settings.options[Opt::TimerRunning] = running ? 1 : 0;
    settings.options[Opt::TimerKeep] = keepTime ? 1 : 0;
}

}  // namespace zolv
