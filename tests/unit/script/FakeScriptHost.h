// FakeScriptHost.h: a recording host and a small alias table for the interpreter's tests.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/CommandInterpreter.h"
#include "script/ScriptHost.h"
#include "zolv/sim/SimClock.h"
#include "zolv/util/Ascii.h"

namespace zolv::test {

// An in-memory host and alias table stand in for the program around the interpreter. Calls that
// would change the outside world are recorded in vectors, counters or flags, and calls that ask
// for something are answered from public fields that a test fills in beforehand. Windows live in
// one vector and are looked up by id or name. The alias table searches raw lines and counts braces
// to skip the bodies of blocks.
struct FakeWindow {
    WindowId id;
    std::string name;
    WindowKind kind = WindowKind::Status;
    std::vector<ChannelMember> members;
};

// Holds one Print call; its integer argument is not kept, so tests cannot check it.
struct Printed {
    WindowId window;
    std::string text;
};

class FakeScriptHost : public ScriptHost {
public:
    FakeScriptHost() : clock(1767268800) {  // Thu 2026-01-01 12:00:00 UTC
        // This has to be the first window added, because StatusWindow() returns the one at index
        // 0.
        AddWindow("Status Window", WindowKind::Status);
    }

    WindowId AddWindow(std::string name, WindowKind kind, std::vector<ChannelMember> members = {}) {
        FakeWindow window;
        // Ids are the position plus one, so the status window is 1 and the next window 2. They
        // stay unique as long as windows are only appended.
        window.id = WindowId{windows.size() + 1};
        window.name = std::move(name);
        window.kind = kind;
        window.members = std::move(members);
        windows.push_back(window);
        return window.id;
    }
    // The pointer leads into the vector, so adding a window can invalidate it. An unknown id gives
    // null, which the name, kind and count lookups turn into an empty name, Unset and zero.
    const FakeWindow* Find(WindowId id) const {
        for (const FakeWindow& w : windows)
            if (w.id == id) return &w;
        return nullptr;
    }
    // Every line printed into a window, in order.
    std::vector<std::string> Lines(WindowId window) const {
        std::vector<std::string> out;
        for (const Printed& p : printed)
            if (p.window == window) out.push_back(p.text);
        return out;
    }
    std::vector<std::string> StatusLines() const { return Lines(StatusWindow()); }

    void Print(WindowId window, std::string_view text, int) override { printed.push_back({window, std::string(text)}); }
    // Both vectors grow together, so entry i of sentCounted belongs to line i of sent.
    void SendServerLine(std::string_view line, bool counted) override {
        sent.emplace_back(line);
        sentCounted.push_back(counted);
    }
    bool ServerConnected() const override { return connected; }
    std::string OwnNick() const override { return nick; }
    std::string ServerName() const override { return server; }
    int ServerPort() const override { return 6667; }
    void Beep() override { ++beeps; }
    void RequestExit() override { exitRequested = true; }
    WindowId StatusWindow() const override { return windows[0].id; }
    // Until a test sets active, the status window counts as the active one.
    WindowId ActiveWindow() const override { return active ? active : windows[0].id; }
    std::size_t WindowCount() const override { return windows.size(); }
    // An index past the end gives an empty id instead of reading outside the vector.
    WindowId WindowAt(std::size_t index) const override {
        return index < windows.size() ? windows[index].id : WindowId{};
    }
    WindowId FindWindow(std::string_view name) const override {
        for (const FakeWindow& w : windows)
            if (EqualsNoCase(w.name, name)) return w.id;
        return {};
    }
    std::string WindowName(WindowId window) const override {
        const FakeWindow* w = Find(window);
        return w ? w->name : std::string();
    }
    WindowKind KindOf(WindowId window) const override {
        const FakeWindow* w = Find(window);
        return w ? w->kind : WindowKind::Unset;
    }
    std::size_t MemberCount(WindowId channel) const override {
        const FakeWindow* w = Find(channel);
        return w ? w->members.size() : 0;
    }
    // The channel must exist and the index must be below MemberCount(); neither is checked here.
    ChannelMember Member(WindowId channel, std::size_t index) const override { return Find(channel)->members[index]; }
    char CommandChar() const override { return commandChar; }
    int MaxDepth() const override { return maxDepth; }
    void SetMaxDepth(int depth) override { maxDepth = depth; }
    std::string BaseDirectory() const override { return baseDirectory; }
    const Clock& GetClock() const override { return clock; }
    // The pick is predictable: low plus randomOffset, capped at high. With offset 1 the range 1 to
    // 3 gives 2, and with offset 5 it gives 3. The bounds are recorded so that a test can check
    // what range was asked for.
    int RandomInt(int low, int high) override {
        randomCalls.push_back({low, high});
        const int pick = low + randomOffset;
        return pick > high ? high : pick;
    }
    std::optional<std::string> AskText(std::string_view prompt) override {
        prompts.emplace_back(prompt);
        // Runs before an answer is taken, so a prompt raised by the nested run would use up the
        // front answer first.
        if (duringAsk) duringAsk();
        // An empty queue acts like a cancelled prompt, so a test that forgets an answer does not
        // block.
        if (answers.empty()) return std::nullopt;
        std::optional<std::string> answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool BreakChordHeld() const override { return breakHeld; }
    // Only the one command named in helpCommand has help, and the key is recorded only when that
    // command matches.
    bool OpenCommandHelp(std::string_view command, std::string_view key) override {
        if (!EqualsNoCase(command, helpCommand)) return false;
        helpOpened.emplace_back(key);
        return true;
    }
    // The pointer leads into the event field, so it holds only until a test resets that field.
    const RemoteEvent* CurrentRemoteEvent() const override { return event ? &*event : nullptr; }

    std::vector<FakeWindow> windows;
    std::vector<Printed> printed;
    std::vector<std::string> sent;
    std::vector<bool> sentCounted;
    bool connected = true;
    std::string nick = "alice";
    std::string server = "irc.test";
    char commandChar = '/';
    int maxDepth = 4;
    std::string baseDirectory = "/tmp/";
    sim::SimClock clock;
    int randomOffset = 0;
    std::vector<std::pair<int, int>> randomCalls;
    // A nullopt entry is a cancelled prompt, while an empty string is a prompt confirmed without
    // text.
    std::deque<std::optional<std::string>> answers;
    std::vector<std::string> prompts;
    std::function<void()> duringAsk;  // what the nested loop of a dialog runs
    bool breakHeld = false;
    int beeps = 0;
    bool exitRequested = false;
    std::string helpCommand;
    std::vector<std::string> helpOpened;
    std::optional<RemoteEvent> event;
    WindowId active;
    WindowId channelForFuzz;
};

// Alias lines as the alias list keeps them: the first line named by the word wins,
// and the lines of a block belong to the alias that opened it.
class FakeAliases : public AliasTable {
public:
    std::optional<std::size_t> FindAlias(std::string_view word) const override {
        // Depth of the open block; above zero, lines belong to an alias already passed and cannot
        // name one.
        int braces = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string_view line = lines[i];
            while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
            // Blank and comment lines are skipped before the depth is looked at, so braces in a
            // comment do not count.
            if (line.empty() || line.front() == ';') continue;
            const std::size_t space = line.find(' ');
            std::string_view name = line.substr(0, space);
            std::string_view rest = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
            if (braces > 0) {
                // The closing line is used up here as well, so a lone } is never compared as a
                // name.
                braces += Braces(line);
                continue;
            }
            // An alias may be written with or without the slash: /check and check are both found
            // as check.
            if (!name.empty() && name.front() == '/') name.remove_prefix(1);
            // The name is compared before its block is counted, so the index returned is that of
            // the line that opens the alias.
            if (EqualsNoCase(name, word)) return i;
            while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
            // Only a brace right after the name opens a block. A body closed on the same line adds
            // up to zero, and the next line is again a possible alias.
            if (!rest.empty() && rest.front() == '{') braces = Braces(rest);
        }
        return std::nullopt;
    }
    std::size_t LineCount() const override { return lines.size(); }
    std::string_view Line(std::size_t index) const override { return lines[index]; }

    // Gives opening minus closing braces, counting only those with a space or the text's end on
    // both sides. "} else {" gives 0, "if ($1 == a) {" gives 1, and the brace in "a{b" is plain
    // text.
    static int Braces(std::string_view text) {
        int count = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '{' && text[i] != '}') continue;
            if ((i == 0 || text[i - 1] == ' ') && (i + 1 == text.size() || text[i + 1] == ' '))
                count += text[i] == '{' ? 1 : -1;
        }
        return count;
    }

    std::vector<std::string> lines;
};

}  // namespace zolv::test
