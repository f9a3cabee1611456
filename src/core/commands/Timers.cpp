// Timers.cpp: command timers: setting, halting, describing, listing, and the tick that runs them.
#include "commands/Timers.h"

#include "commands/CommandWords.h"

#include <algorithm>

#include "zolv/util/Ascii.h"
#include "zolv/util/Utf8.h"

namespace zolv {

namespace {

// Keeps numbered timers that run a command line after a delay, optionally starting at a clock time
// and ending after a number of runs. TimerCommand reads the number from the command word and
// passes on to Set, Halt, Describe or List. Tick counts each timer up and runs the due ones
// through the interpreter. Those commands may change the list while Tick walks it, so removal
// during a tick only marks a timer as gone, and Tick erases the marked ones at its end. The list
// is kept in number order.
constexpr std::string_view kTextNotConnected = "*** Not connected to server";
constexpr std::string_view kTextInvalidNumber = "* /timer: Invalid timer number";
constexpr std::string_view kTextInsufficient = "* /timer: insufficient parameters";
constexpr std::string_view kTextInvalidParameters = "* /timer: Invalid parameters";
constexpr std::string_view kTextInvalidTime = "* /timer: Invalid time specified";
constexpr std::string_view kTextAllHalted = "* All timers halted";
constexpr std::string_view kTextNoTimers = "* No active timers";
constexpr std::string_view kTextActiveTimers = "* Active timers:";
// Separates the command from its parameters inside the one stored string. Set joins them with it,
// Tick splits them again, and Description cuts the text there.
constexpr std::string_view kParametersMark = ":$:";
// Split so that no reader takes it for a call of the C library's clock.
constexpr std::string_view kRepetitionsText =
    " time"
    "(s) ";
constexpr std::size_t kCommandLimit = 700;  // the command and its parameters stay below this

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string TimerName(int number) { return "* Timer" + NumberText(number); }

}  // namespace

CommandTimers::CommandTimers(ScriptHost& scriptHost, CommandInterpreter& commandInterpreter)
    : host(scriptHost), interpreter(commandInterpreter) {}

void CommandTimers::Print(WindowId window, std::string_view text) {
    host.Print(window ? window : host.StatusWindow(), text, kColourInfo);
}

// Timers marked as gone are passed over, so a number can be halted and set again within one tick.
CommandTimer* CommandTimers::Find(int number) {
    for (auto& timer : timers)
        if (!timer->gone && timer->number == number) return timer.get();
    return nullptr;
}

std::vector<const CommandTimer*> CommandTimers::Active() const {
    std::vector<const CommandTimer*> out;
    for (const auto& timer : timers)
        if (!timer->gone) out.push_back(timer.get());
    return out;
}

// With timers 1, 2 and 4 the counter reaches 3, meets 4 and stops, so the result is 3. An empty
// list gives 1.
int CommandTimers::LowestFreeNumber() const {
    int number = 1;
    // The list is in number order: the first gap is the lowest free number.
    for (const auto& timer : timers) {
        // A timer marked as gone no longer holds its number, even though it is still in the list.
        if (timer->gone || timer->number < number) continue;
        if (timer->number > number) break;
        ++number;
    }
    return number;
}

void CommandTimers::Remove(int number) {
    for (auto it = timers.begin(); it != timers.end(); ++it) {
        if ((*it)->gone || (*it)->number != number) continue;
        // The tick holds pointers to the timers it walks: one removed from
        // inside a tick is freed when the tick ends.
        if (inTick) {
            (*it)->gone = true;
        } else {
            timers.erase(it);
        }
        // Leaving at once matters: the erase has invalidated the iterator, and a number has at
        // most one live timer.
        return;
    }
}

// Inside a tick the timers are just marked, for the same reason as in Remove.
void CommandTimers::Clear() {
    if (inTick) {
        for (auto& timer : timers) timer->gone = true;
        return;
    }
    timers.clear();
}

int CommandTimers::TimerCommand(const CommandCall& call) {
    if (!host.ServerConnected()) {
        Print(host.StatusWindow(), kTextNotConnected);
        return kRunStopped;
    }
    const std::string_view word = call.Word(0);
    // The word "timer" has five letters, and what follows tells the forms apart: "timer12" gives
    // "12", "timers" gives "s" and "timer" gives nothing.
    const std::string_view suffix = word.size() > 5 ? word.substr(5) : std::string_view{};
    int number = 0;
    if (suffix.empty()) {
        // "/timer" alone lists; with words it takes the lowest free number.
        if (call.Count() < 2) {
            List(call.window);
            return kRunCompleted;
        }
        number = LowestFreeNumber();
    } else if (IsDigit(suffix.front())) {
        const long long parsed = WordNumber(suffix);
        // Numbers start at 1, so "timer0" is refused.
        if (parsed <= 0) {
            Print(call.window, kTextInvalidNumber);
            return kRunStopped;
        }
        number = static_cast<int>(parsed);
    } else {
        // "/timers": off halts every timer, anything else lists.
        if (EqualsNoCase(call.Word(1), "off")) {
            Clear();
            Print(call.window, kTextAllHalted);
        } else {
            List(call.window);
        }
        return kRunCompleted;
    }

    const std::string_view first = call.Word(1);
    if (EqualsNoCase(first, "off")) return Halt(call, number);
    // A full setting has at least four words, as in "timer3 0 10 command": the name, the
    // repetitions, the delay and the command.
    if (call.Count() >= 4) return Set(call, number);
    Describe(call.window, number);
    return kRunCompleted;
}

// Reads an optional start time, the repetitions, the delay and the command, then puts the new
// timer in place of an old one with the same number. Each check comes before Remove, so a refused
// call leaves the old timer as it was.
int CommandTimers::Set(const CommandCall& call, int number) {
    std::size_t at = 1;
    int hour = -1, minute = -1;
    const std::string_view first = call.Word(1);
    // A colon in the first word marks a start time, which shifts the other words by one and so
    // needs a fifth word.
    if (const std::size_t colon = first.find(':'); colon != std::string_view::npos) {
        if (call.Count() < 5) {
            Print(call.window, kTextInsufficient);
            return kRunStopped;
        }
        const std::string_view hourText = first.substr(0, colon), minuteText = first.substr(colon + 1);
        const long long h = WordNumber(hourText), m = WordNumber(minuteText);
        // Both halves must begin with a digit, so "12:" and ":30" are refused instead of being
        // read as some number.
        const bool numeric =
            !hourText.empty() && IsDigit(hourText.front()) && !minuteText.empty() && IsDigit(minuteText.front());
        // Checked before anything changes: a bad time leaves the old timer running.
        if (!numeric || h < 0 || h > 23 || m < 0 || m > 59) {
            Print(call.window, kTextInvalidTime);
            return kRunStopped;
        }
        hour = static_cast<int>(h);
        minute = static_cast<int>(m);
        at = 2;
    }
    const long long repetitions = WordNumber(call.Word(at));
    const long long delay = WordNumber(call.Word(at + 1));
    if (delay <= 0) {
        Print(call.window, kTextInvalidParameters);
        return kRunStopped;
    }
    Remove(number);

    auto timer = std::make_unique<CommandTimer>();
    timer->number = number;
    timer->delay = static_cast<int>(delay);
    // 0 stands for no limit, and negative input is treated the same way. The value -1 is reserved:
    // Tick and Halt use it to mark a timer that has to end.
    timer->repetitions = repetitions < 0 ? 0 : static_cast<int>(repetitions);
    timer->hour = hour;
    timer->minute = minute;
    timer->window = call.window;
    timer->command = call.Joined(at + 2);
    // Cut to at most 699 bytes. This also keeps the room computed below from wrapping under zero.
    timer->command.resize(CutPoint(timer->command, kCommandLimit - 1));
    // The caller's parameters ride along, as far as the whole stays below the limit.
    std::string parameters;
    // Copies the parameters word by word, so that leading blanks vanish and runs of spaces become
    // one.
    for (std::string_view rest = call.parameters; !rest.empty();) {
        const std::size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        const std::size_t end = std::min(rest.find(' '), rest.size());
        if (!parameters.empty()) parameters += ' ';
        parameters += rest.substr(0, end);
        rest.remove_prefix(end);
    }
    if (!parameters.empty()) {
        std::string tail = std::string(kParametersMark) + parameters;
        // With a command of 690 bytes there is room for 9: the three of the mark and six of
        // parameters.
        const std::size_t room = kCommandLimit - 1 - timer->command.size();
        tail.resize(CutPoint(tail, std::min(room, tail.size())));
        // A tail cut down to the mark or less carries no parameter, so it is left off.
        if (tail.size() > kParametersMark.size()) timer->command += tail;
    }

    // Inserts before the first higher number, which keeps the order LowestFreeNumber relies on.
    // During a tick this is possible because the walk holds pointers to the timers themselves, and
    // those do not move when the vector grows.
    const auto place = std::find_if(timers.begin(), timers.end(), [&](const auto& t) { return t->number > number; });
    timers.insert(place, std::move(timer));
    Print(call.window, TimerName(number) + " activated");
    return kRunCompleted;
}

// Stops one timer. A counter of -1 means that its command is running right now, a state that Tick
// sets around the call.
int CommandTimers::Halt(const CommandCall& call, int number) {
    CommandTimer* timer = Find(number);
    if (!timer) {
        Print(call.window, TimerName(number) + " is not active");
        return kRunCompleted;
    }
    // Its own command halts it: the run ends first, and the tick says so.
    if (timer->counter == -1) {
        // Makes Tick end the timer after the run, just as it does after the last repetition.
        timer->repetitions = -1;
        return kRunCompleted;
    }
    Remove(number);
    Print(call.window, TimerName(number) + " halted");
    return kRunCompleted;
}

std::string CommandTimers::Description(const CommandTimer& timer) const {
    std::string text = TimerName(timer.number) + " ";
    // The time is shown while the timer still waits for it; once it has been reached, Tick resets
    // the hour and this part disappears.
    if (timer.hour >= 0) text += NumberText(timer.hour) + ":" + NumberText(timer.minute) + " ";
    if (timer.repetitions > 0) text += NumberText(timer.repetitions) + std::string(kRepetitionsText);
    text += NumberText(timer.delay) + "s delay ";
    // Without a mark find returns npos and the whole command is shown; otherwise the parameters
    // are left out.
    text += std::string_view(timer.command).substr(0, timer.command.find(kParametersMark));
    return text;
}

void CommandTimers::Describe(WindowId window, int number) {
    const CommandTimer* timer = Find(number);
    Print(window, timer ? Description(*timer) : TimerName(number) + " is not active");
}

void CommandTimers::List(WindowId window) {
    const auto active = Active();
    if (active.empty()) {
        Print(window, kTextNoTimers);
        return;
    }
    Print(window, kTextActiveTimers);
    for (const CommandTimer* timer : active) Print(window, Description(*timer));
}

// Moves every live timer on by one step and runs those that are due. Delays are counted in calls
// of this method, so its pace sets the length of a delay.
void CommandTimers::Tick() {
    // A command may lead back into Tick; the nested call returns, so no timer is counted twice.
    if (inTick || timers.empty()) return;
    inTick = true;
    // A snapshot of the timers as they stand now. Timers set by a command during this tick are not
    // in it and begin to count on the next one.
    std::vector<CommandTimer*> walk;
    walk.reserve(timers.size());
    for (auto& timer : timers) walk.push_back(timer.get());
    // The clock is read at most once per tick, and only if some timer waits for a start time.
    std::optional<LocalTime> now;
    for (CommandTimer* timer : walk) {
        if (timer->gone) continue;
        if (timer->hour >= 0) {
            if (!now) now = host.GetClock().ToLocal(host.GetClock().Now());
            // The start is accepted in the given minute or the one after: 14:30 matches 14:30 and
            // 14:31. For minute 59 the hour test leaves just that minute. A timer that misses its
            // span keeps waiting for the same time on a later day.
            if (now->hour != timer->hour || now->minute < timer->minute || now->minute > timer->minute + 1) continue;
            // From here on it is an ordinary delay timer, and its first count falls in this same
            // tick.
            timer->hour = timer->minute = -1;
        }
        // Counting up from 0, a delay of 5 fires on the fifth tick.
        if (++timer->counter < timer->delay) continue;

        const std::string_view text(timer->command);
        const std::size_t mark = text.find(kParametersMark);
        // Copied out, so the command line does not depend on the stored string while the
        // interpreter runs it.
        const std::string command(text.substr(0, mark));
        const std::string parameters(mark == std::string_view::npos ? std::string_view{}
                                                                    : text.substr(mark + kParametersMark.size()));
        // Counted down before the run: 3 goes to 2, then 1, and on the third run to 0, which
        // becomes -1 for the last one. A timer without a limit stays at 0 and skips this.
        if (timer->repetitions > 0 && --timer->repetitions < 1) timer->repetitions = -1;
        // A window closed since the timer was set: the status window takes over.
        if (host.KindOf(timer->window) == WindowKind::Unset) timer->window = host.StatusWindow();
        // Tells Halt that this timer is in the middle of its own run.
        timer->counter = -1;
        interpreter.RunCommandLine(timer->window, command, RunMode::Script, parameters);
        // The command may have replaced or cleared this very timer.
        if (timer->gone) continue;
        if (timer->repetitions == -1) {
            // Checked again, because the command may have closed the window.
            if (host.KindOf(timer->window) == WindowKind::Unset) timer->window = host.StatusWindow();
            Print(timer->window, TimerName(timer->number) + " halted");
            timer->gone = true;
        }
        // Ends the running state and starts the delay afresh, so a pause follows each run.
        timer->counter = 0;
    }
    // Done while inTick is still set and after the last use of the walk pointers, which would
    // dangle for the erased timers.
    std::erase_if(timers, [](const auto& timer) { return timer->gone; });
    inTick = false;
}

// One handler serves the plain and the numbered forms, since TimerCommand looks at the command
// word itself.
void RegisterTimerCommands(CommandInterpreter& interpreter, CommandTimers& timers) {
    interpreter.RegisterCommand("timer", [&timers](CommandCall& call) { return timers.TimerCommand(call); });
}

}  // namespace zolv
