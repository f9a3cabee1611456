// Timers.h: command timers (/timer, /timerN, /timers) and their step of the one-second tick.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/CommandInterpreter.h"
#include "script/ScriptHost.h"

namespace zolv {

// One timer. The command text carries the caller's parameters after ":$:".
struct CommandTimer {
    int number = 0;
    int delay = 1;        // seconds between runs
    int repetitions = 0;  // runs left; 0 without end; -1 halted
    int counter = 0;      // seconds since the last run; -1 while its command runs
    int hour = -1;        // start time of day, or -1
    int minute = -1;
    WindowId window;
    std::string command;
    bool gone = false;  // replaced or halted during a tick: freed when the tick ends
};

class CommandTimers {
public:
    CommandTimers(ScriptHost& host, CommandInterpreter& interpreter);

    // Every form of the command; the name is the command word ("timer", "timer3", "timers").
    int TimerCommand(const CommandCall& call);
    // Once per second while registered.
    void Tick();
    // Shut-down and "/timers off".
    void Clear();

    // The live timers in number order.
    std::vector<const CommandTimer*> Active() const;
    // One line of the listing: number, start time, repetitions, delay and command.
    std::string Description(const CommandTimer& timer) const;

private:
    CommandTimer* Find(int number);
    int LowestFreeNumber() const;
    void Remove(int number);
    int Set(const CommandCall& call, int number);
    int Halt(const CommandCall& call, int number);
    void Describe(WindowId window, int number);
    void List(WindowId window);
    void Print(WindowId window, std::string_view text);

    ScriptHost& host;
    CommandInterpreter& interpreter;
    std::vector<std::unique_ptr<CommandTimer>> timers;  // number order
    bool inTick = false;
};

// Registers "timer" (and with it every word that begins with "timer").
void RegisterTimerCommands(CommandInterpreter& interpreter, CommandTimers& timers);

}  // namespace zolv
