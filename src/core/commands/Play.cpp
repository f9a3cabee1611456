// Play.cpp: the play queue: requests, their start, one line per tick of the play timer, their end.
#include "commands/Play.h"

#include "commands/CommandWords.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "config/ConfigFile.h"
#include "ui/WindowList.h"
#include "zolv/util/Ascii.h"
#include "zolv/util/Utf8.h"

namespace zolv {

namespace {

// Plays text files line by line into a window or to a nick, working through a queue whose front
// request is the one playing. PlayCommand parses the words into a request, then appends it or puts
// it in front, and StartFront opens the file and starts the repeating timer. Each tick enters
// PlayOneLine, which takes a line from NextLine and hands it to the interpreter. When no line is
// left, Finish drops the front request and calls StartFront again. The queue and the single timer
// id are shared by all of these, so the timer must be stopped before the front request is removed
// or replaced.
constexpr std::string_view kTextNotConnected = "*** Not connected to server";
constexpr int kColourEventText = 2;
constexpr int kDefaultDelayMs = 1000;
constexpr std::size_t kTargetLimit = 99;
constexpr std::size_t kTextLimit = 255;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Recognises a leading count line: digits and spaces, starting with a digit. "12 " passes, while
// an empty line, " 12" and "12 lines" do not.
bool IsNumberLine(std::string_view line) {
    if (line.empty()) return false;
    return std::all_of(line.begin(), line.end(), [](char c) { return IsDigit(c) || c == ' '; }) && IsDigit(line[0]);
}

// The number after a switch letter, and where the switches go on.
long long SwitchNumber(std::string_view switches, std::size_t& i) {
    // On entry i stands on the switch letter. In "-l12c" with i = 1, end stops at 4 and the digits
    // are "12".
    std::size_t end = i + 1;
    while (end < switches.size() && IsDigit(switches[end])) ++end;
    const long long value = WordNumber(switches.substr(i + 1, end - i - 1));
    // Leaves i on the last digit, because the ++i of the caller's loop then steps to the next
    // letter. In "-l12c" i becomes 3 and the loop goes on at "c". Without digits i stays on the
    // letter itself.
    i = end - 1;
    return value;
}

// Files are opened in binary mode, so a line from a CR LF file still carries its CR after getline.
// Lines are stripped here before they are compared or played.
void StripLineEnd(std::string& line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
}

}  // namespace

PlayQueue::PlayQueue(ScriptHost& scriptHost, CommandInterpreter& commandInterpreter, Timers& platformTimers,
                     ConfigFile& configFile)
    : host(scriptHost), interpreter(commandInterpreter), timers(platformTimers), config(configFile) {}

// The timer callback captures this, so it must not outlive the queue.
PlayQueue::~PlayQueue() { StopTimer(); }

void PlayQueue::Print(WindowId window, std::string_view text, int colour) {
    // A null window falls back to the status window, so callers can pass on whatever window they
    // hold.
    host.Print(window ? window : host.StatusWindow(), text, colour);
}

void PlayQueue::StopTimer() {
    if (timer) timers.Stop(timer);
    // Clearing the id makes a second call harmless; several paths stop the timer without knowing
    // whether it runs.
    timer = {};
}

std::optional<std::string> PlayQueue::PlayingTarget() const {
    // A request at the front counts as playing once StartFront has opened its file, so one that is
    // only queued is not reported.
    if (queue.empty() || !queue.front()->started) return std::nullopt;
    return queue.front()->target;
}

// Handles three forms: no words lists the queue, "stop" empties it, and anything else is parsed as
// a new request. Refusals return kRunStopped and leave the queue as it was, since the request
// joins the queue only after every check has passed.
int PlayQueue::PlayCommand(const CommandCall& call) {
    if (!host.ServerConnected()) {
        Print(host.StatusWindow(), kTextNotConnected, kColourInfo);
        return kRunStopped;
    }
    if (call.Count() < 2) {
        if (queue.empty()) {
            Print(call.window, "* Play list is empty", kColourInfo);
            StopTimer();
            return kRunCompleted;
        }
        Print(call.window, "* Play list:", kColourInfo);
        // Listed from the front, so the first entry is the one playing and the rest follow in
        // playing order.
        for (const auto& r : queue) {
            std::string text;
            switch (r->mode) {
                case PlayMode::RandomLine:
                    text = "* Random line from " + r->path + " to " + r->target;
                    break;
                case PlayMode::OneLine:
                    text = "* Line " + NumberText(r->line) + " from " + r->path + " to " + r->target;
                    break;
                case PlayMode::Topic:
                    text = "* Topic " + r->topic + " from " + r->path + " to " + r->target;
                    break;
                case PlayMode::WholeFile:
                    text = "* " + r->path + " (" + NumberText(static_cast<long long>(r->played)) + "/" +
                           NumberText(static_cast<long long>(r->size)) + ") to " + r->target;
                    break;
            }
            Print(call.window, text, kColourEventText);
        }
        Print(call.window, "* End of play list", kColourInfo);
        return kRunCompleted;
    }
    if (FindNoCase(call.Word(1), ".wav") != std::string::npos) {
        Print(call.window, "* /play: use /wavplay to play a wave file :)", kColourInfo);
        return kRunStopped;
    }
    if (EqualsNoCase(call.Word(1), "stop")) {
        StopTimer();
        queue.clear();
        Print(call.window, "* Play queue has been cleared", kColourInfo);
        return kRunCompleted;
    }

    auto request = std::make_unique<PlayRequest>();
    request->window = call.window;
    std::size_t at = 1;
    // -1 means that no limit was given, which keeps an explicit limit of 0 distinct from none.
    long long maxQueue = -1, maxPerTarget = -1;
    bool now = false;
    if (const std::string_view switches = call.Word(1); switches.front() == '-') {
        at = 2;
        // Letters may be combined in one word, as in "-cl5". When more than one of r, l and t is
        // given, the last one decides the mode. Unknown letters are skipped.
        for (std::size_t i = 1; i < switches.size(); ++i) {
            switch (AsciiLower(switches[i])) {
                case 'c':
                    request->commands = true;
                    break;
                case 'r':
                    request->mode = PlayMode::RandomLine;
                    break;
                case 'l':
                    request->mode = PlayMode::OneLine;
                    request->line = static_cast<int>(SwitchNumber(switches, i));
                    break;
                case 't': {
                    request->mode = PlayMode::Topic;
                    const std::string_view name = switches.substr(i + 1);
                    // The name is cut to 253 bytes so that the two brackets still fit within
                    // kTextLimit. The brackets are stored with it because StartFront compares this
                    // text with the start of each file line.
                    request->topic = "[" + std::string(name.substr(0, CutPoint(name, kTextLimit - 2))) + "]";
                    // The rest of the word belongs to the topic name, so the loop ends here. A "t"
                    // switch therefore has to come last: in "-tcq" the topic is "[cq]" and neither
                    // c nor q acts as a switch.
                    i = switches.size();
                    break;
                }
                case 'q':
                    maxQueue = SwitchNumber(switches, i);
                    break;
                case 'm':
                    maxPerTarget = SwitchNumber(switches, i);
                    break;
                case 'p':
                    now = true;
                    break;
                default:
                    break;
            }
        }
    }

    const std::string_view next = call.Word(at);
    // A word starting with # or & is taken as a channel even if it contains a dot, so "#a.b" is a
    // target and not a file.
    const bool channelWord = !next.empty() && (next.front() == '#' || next.front() == '&');
    const bool looksLikeFile = next.find('.') != std::string_view::npos || next.find('/') != std::string_view::npos ||
                               call.Word(at + 1).find(':') != std::string_view::npos;
    // Without a target word the window the command was given in becomes the target. "/play
    // notes.txt 500" plays into that window, while "/play #chan notes.txt 500" names its target.
    if (!channelWord && looksLikeFile) {
        const WindowKind kind = host.KindOf(call.window);
        const std::string name = host.WindowName(call.window);
        // The window's name serves as the target here, so the window must be a channel or query.
        // The shared message window is ruled out by name.
        if ((kind != WindowKind::Channel && kind != WindowKind::Query) || EqualsNoCase(name, kMessageWindowName)) {
            Print(call.window, "* Cannot play to this window", kColourInfo);
            return kRunStopped;
        }
        request->target = name;
    } else {
        request->target = std::string(next.substr(0, CutPoint(next, kTargetLimit)));
        // Steps past the target, so that from here on the word at `at` is the file in both forms.
        ++at;
    }
    // The two limits count for remote calls alone; a command given locally may queue past them.
    if (call.remote) {
        if (maxQueue >= 0 && static_cast<long long>(queue.size()) > maxQueue) {
            Print(call.window, "* Play queue at max. size of " + NumberText(maxQueue), kColourInfo);
            return kRunStopped;
        }
        if (maxPerTarget >= 0) {
            const auto same = std::count_if(queue.begin(), queue.end(),
                                            [&](const auto& r) { return EqualsNoCase(r->target, request->target); });
            if (same > maxPerTarget) {
                Print(call.window, "* User exceeded play request limit of " + NumberText(maxPerTarget), kColourInfo);
                return kRunStopped;
            }
        }
    }
    const std::string_view fileWord = call.Word(at);
    // Also catches a call that has switches and nothing else, where both words come back empty.
    if (fileWord.empty() || request->target.empty()) {
        Print(call.window, "* Invalid /play parameters", kColourInfo);
        return kRunStopped;
    }
    request->path = config.Expand(fileWord.substr(0, CutPoint(fileWord, kTextLimit)));
    const std::string_view delayWord = call.Word(at + 1);
    const long long delay = delayWord.empty() ? -1 : WordNumber(delayWord);
    // A missing or negative delay becomes 1000 ms and a large one is capped at one hour: 5000000
    // turns into 3600000. The cap is applied before the cast, so the value fits an int.
    request->delayMs = delay < 0 ? kDefaultDelayMs : static_cast<int>(std::min<long long>(delay, 3'600'000));
    // Line numbers start at 1. This also keeps the subtraction in StartFront from wrapping below
    // zero.
    if (request->mode == PlayMode::OneLine && request->line <= 0) request->line = 1;

    if (!queue.empty()) {
        // A queued request is not opened yet. A file that cannot be read is reported when its turn
        // comes, not here.
        if (!now) {
            Print(call.window,
                  "* Queued " + request->path + " to " + request->target + " with " + NumberText(request->delayMs) +
                      "ms delay",
                  kColourEventText);
            queue.push_back(std::move(request));
            return kRunCompleted;
        }
        Print(call.window, "* Pausing current play request...", kColourInfo);
        StopTimer();
        // The paused request keeps its open stream and its read position. It sits right behind the
        // new one, so it is the next to come to the front and continues where it left off.
        queue.front()->paused = true;
    }
    queue.push_front(std::move(request));
    StartFront();
    return kRunCompleted;
}

// Brings the first playable request to life: it resumes a paused one or opens a new one, and drops
// those that fail until one starts or the queue is empty. Callers stop the old timer first, since
// its id is overwritten here.
void PlayQueue::StartFront() {
    while (!queue.empty()) {
        PlayRequest& r = *queue.front();
        // The window the command came from may have closed while the request waited; messages then
        // go to the status window.
        const WindowId shown = host.KindOf(r.window) == WindowKind::Unset ? host.StatusWindow() : r.window;
        const std::string delayText = " with " + NumberText(r.delayMs) + "ms delay";
        if (r.paused) {
            r.paused = false;
            Print(shown, "* Resuming " + r.path + " to " + r.target + delayText, kColourInfo);
        } else {
            r.file = std::make_unique<std::ifstream>(r.path, std::ios::binary);
            std::error_code ec;
            // The stream test alone is not enough, because on some systems a directory can be
            // opened as a stream.
            if (!*r.file || !std::filesystem::is_regular_file(r.path, ec)) {
                Print(shown, "* Play unable to access " + r.path, kColourInfo);
                queue.pop_front();
                continue;
            }
            r.size = std::filesystem::file_size(r.path, ec);
            const WindowId target = host.FindWindow(r.target);
            // Remembers whether the target had a window at the start. PlayOneLine uses this to
            // tell a window that was closed during play from a nick that never had one.
            r.targetWindow = target && target != host.StatusWindow();
            std::string line;
            if (r.mode == PlayMode::Topic) {
                bool found = false;
                // Reads up to and including the heading, so the stream is left at the topic's
                // first line for NextLine. The heading matches by its start, in any letter case.
                while (std::getline(*r.file, line)) {
                    r.played += line.size() + 1;
                    StripLineEnd(line);
                    if (StartsWithNoCase(line, r.topic)) {
                        found = true;
                        break;
                    }
                }
                if (!found) {
                    Print(shown, "* Requested topic " + r.topic + " not found in " + r.path, kColourInfo);
                    queue.pop_front();
                    continue;
                }
            } else if (r.mode == PlayMode::RandomLine || r.mode == PlayMode::OneLine) {
                std::vector<std::string> lines;
                while (std::getline(*r.file, line)) {
                    StripLineEnd(line);
                    lines.push_back(std::move(line));
                }
                const bool counted = !lines.empty() && IsNumberLine(lines.front());
                if (r.mode == PlayMode::RandomLine) {
                    std::vector<std::size_t> candidates;
                    // Lines of fewer than two characters are not drawn, which keeps blank lines
                    // out of the choice. Their indexes are skipped but the lines stay in place.
                    for (std::size_t i = counted ? 1 : 0; i < lines.size(); ++i)
                        if (lines[i].size() > 1) candidates.push_back(i);
                    long long count = static_cast<long long>(candidates.size());
                    // A count line of its own may say how many lines to draw from.
                    if (counted) count = std::min<long long>(count, WordNumber(lines.front()));
                    // RandomInt counts from 1, hence the - 1. With a count line of "3" and five
                    // candidates, one of the first three is drawn. If nothing qualifies, single
                    // stays empty and the first tick finishes the request.
                    if (count > 0) r.single = lines[candidates[std::size_t(host.RandomInt(1, int(count)) - 1)]];
                } else {
                    const std::size_t index = std::size_t(r.line) - 1 + (counted ? 1 : 0);
                    if (index < lines.size()) r.single = lines[index];
                }
                r.played = r.size;
            }
            r.started = true;
            Print(shown,
                  r.mode == PlayMode::Topic
                      ? "* Playing topic " + r.topic + " from " + r.path + " to " + r.target + delayText
                      : "* Playing " + r.path + " to " + r.target + delayText,
                  kColourEventText);
        }
        // The first line is played after one delay, not at once. A delay of 0 is raised to 1 ms.
        timer =
            timers.Start(std::chrono::milliseconds(std::max(1, r.delayMs)), Repeat::Every, [this] { PlayOneLine(); });
        return;
    }
    // Reached when the queue has run dry, so no timer is left ticking over an empty queue.
    StopTimer();
}

// Returns the next line without its line end, or nullopt when the request is over. An empty string
// is a real line and not the end.
std::optional<std::string> PlayQueue::NextLine(PlayRequest& r) {
    if (r.mode == PlayMode::RandomLine || r.mode == PlayMode::OneLine) {
        std::optional<std::string> line = std::move(r.single);
        // A moved-from optional still holds a value, so it has to be reset; otherwise the next
        // tick would get a line again instead of the end.
        r.single.reset();
        return line;
    }
    std::string line;
    if (!r.file || !std::getline(*r.file, line)) return std::nullopt;
    // Adds one for the newline that getline consumed. This is done before stripping, so a CR is
    // counted too and the progress follows file bytes.
    r.played += line.size() + 1;
    StripLineEnd(line);
    // In topic mode the next bracketed heading ends the playback and is not itself played.
    if (r.mode == PlayMode::Topic && !line.empty() && line.front() == '[' && line.find(']') != std::string::npos)
        return std::nullopt;
    return line;
}

void PlayQueue::PlayOneLine() {
    // The command run below may lead back here before it returns; such a tick is dropped and no
    // line is read for it.
    if (inLine || queue.empty()) return;
    PlayRequest& r = *queue.front();
    const WindowId target = host.FindWindow(r.target);
    const bool intoWindow = target && target != host.StatusWindow();
    // A target window that was open at the start and is now gone ends the playback. Without this
    // check the lines would turn into /msg calls to the same name.
    if (r.targetWindow && !intoWindow) {
        Finish(true);
        return;
    }
    std::optional<std::string> line = NextLine(r);
    if (!line) {
        Finish(false);
        return;
    }
    // An empty line costs its tick: the pace of the file stays as written.
    if (line->empty()) return;
    // The command may clear the queue or drop this request, which frees r. Nothing after the call
    // touches r.
    const std::string target_name = r.target;
    inLine = true;
    if (intoWindow) {
        interpreter.RunCommandLine(target, *line, r.commands ? RunMode::Script : RunMode::PlainText);
    } else {
        // With no window for the target the line is sent through /msg from the status window. With
        // the c switch the line itself is the command.
        interpreter.RunCommandLine(host.StatusWindow(), r.commands ? *line : "/msg " + target_name + " " + *line,
                                   RunMode::Script);
    }
    inLine = false;
}

// Ends the front request and moves on to the next one.
void PlayQueue::Finish(bool stopped) {
    StopTimer();
    if (queue.empty()) return;
    const PlayRequest& r = *queue.front();
    const WindowId shown = host.KindOf(r.window) == WindowKind::Unset ? host.StatusWindow() : r.window;
    // Printed before the pop, because r refers to the request that pop_front frees.
    Print(shown, "* Playback of " + r.path + (stopped ? " stopped" : " complete"), kColourEventText);
    queue.pop_front();
    StartFront();
}

void PlayQueue::Stop() {
    StopTimer();
    queue.clear();
}

void PlayQueue::DropTarget(std::string_view target) {
    if (queue.empty()) return;
    // Looked up before the erase, which may free the front request. If the front survives, its
    // timer and position are left alone and only waiting requests disappear.
    const bool front = EqualsNoCase(queue.front()->target, target);
    std::erase_if(queue, [&](const auto& r) { return EqualsNoCase(r->target, target); });
    if (front) {
        StopTimer();
        StartFront();
    }
}

void RegisterPlayCommand(CommandInterpreter& interpreter, PlayQueue& queue) {
    interpreter.RegisterCommand("play", [&queue](CommandCall& call) { return queue.PlayCommand(call); });
}

}  // namespace zolv
