// TimerDialogModel.h: the Timer dialog: the online timer's switches and time, and the command timers.
#pragma once

#include <string>
#include <vector>

namespace zolv {

class CommandTimers;
struct Settings;

class TimerDialogModel {
public:
    TimerDialogModel(Settings& settings, const CommandTimers& timers);

    // Reads the fields from the settings; the dialog calls it as it opens.
    void Open();
    bool running = false;   // the online timer counts while connected
    bool keepTime = false;  // kept from one connection to the next until reset
    // The online time as "hh:mm:ss", current at each call.
    std::string OnlineTimeText() const;
    // Sets the online time to zero at once.
    void Reset();
    // One line per command timer, as /timers lists them.
    std::vector<std::string> TimerLines() const;
    // OK: the switches go to the settings (the caller saves the options).
    void Accept();

private:
    Settings& settings;
    const CommandTimers& timers;
};

}  // namespace zolv
