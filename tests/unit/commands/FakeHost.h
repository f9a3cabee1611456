// FakeHost.h: a recording ScriptHost, MessagingHost and DCC chat list for the command and alias tests.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "commands/Messaging.h"
#include "script/ScriptHost.h"
#include "zolv/sim/SimClock.h"
#include "zolv/util/Ascii.h"

namespace zolv::testing {

// One printed line: window name, text, colour and continuation indent
// (-1 for prints through the interpreter's own path).
struct Printed {
    std::string window;
    std::string text;
    int colour = 0;
    int indent = 0;
    friend bool operator==(const Printed&, const Printed&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Printed& p) {
        return out << "{" << p.window << " | " << p.text << " | c" << p.colour << " i" << p.indent << "}";
    }
};

// One line given to SendServerLine, kept exactly as passed, so expected values must include the
// trailing newline.
struct Sent {
    std::string line;
    bool counted = false;
    friend bool operator==(const Sent&, const Sent&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Sent& s) {
        return out << "{" << s.line << (s.counted ? " counted" : "") << "}";
    }
};

struct FakeWindow {
    WindowId id;
    std::string name;
    WindowKind kind = WindowKind::Query;
    std::vector<ChannelMember> members;
    std::string selectedEntry;
};

// Records what the code under test does and answers its questions from plain public fields that a
// test can set. One object stands in for three interfaces, so a chat made by AddChat shows up both
// in the window list and in the session list.
class FakeHost : public ScriptHost, public MessagingHost, public DccChatLink {
public:
    // StatusWindow and the fallback of ActiveWindow take the first window, so the list must not be
    // empty and this window must stay in front.
    FakeHost() { AddWindow("Status Window", WindowKind::Status); }

    // --- set-up ---
    WindowId AddWindow(std::string name, WindowKind kind) {
        FakeWindow window;
        // Ids start at 1, because lastId is raised before use. That leaves the default WindowId
        // free to mean no window.
        window.id = WindowId{++lastId};
        window.name = std::move(name);
        window.kind = kind;
        windows.push_back(window);
        return window.id;
    }
    WindowId AddChannel(std::string name, std::vector<ChannelMember> members = {}) {
        const WindowId id = AddWindow(std::move(name), WindowKind::Channel);
        Window(id)->members = std::move(members);
        return id;
    }
    // A chat window "Chat <nick>" and its session.
    WindowId AddChat(std::string nick, bool isConnected, bool withWindow = true) {
        ChatSession session;
        // The id is the position plus one, so the first session is 1. Send and FiringSession
        // subtract the one again, which means sessions may be added but not removed or reordered
        // during a test.
        session.id = sessions.size() + 1;
        session.nick = nick;
        session.connected = isConnected;
        if (withWindow) session.window = AddWindow("Chat " + nick, WindowKind::Query);
        sessions.push_back(session);
        // Without a window this is the default WindowId, the same value a failed search returns.
        return session.window;
    }
    // The pointer leads into the windows vector, and adding a window may move its elements. Use it
    // at once, and look the window up again after AddWindow, AddChat or OpenQueryWindow.
    FakeWindow* Window(WindowId id) {
        for (auto& w : windows)
            if (w.id == id) return &w;
        return nullptr;
    }
    const FakeWindow* Window(WindowId id) const {
        for (const auto& w : windows)
            if (w.id == id) return &w;
        return nullptr;
    }
    WindowId Named(std::string_view name) const { return FindWindow(name); }
    // Empties the four record lists and nothing else: windows, sessions, flags and the beeps
    // counter carry over to the next step of a test.
    void Clear() {
        printed.clear();
        sent.clear();
        chatSent.clear();
        raised.clear();
    }

    // --- ScriptHost ---
    void Print(WindowId window, std::string_view text, int colour) override {
        printed.push_back({NameOf(window), std::string(text), colour, -1});
    }
    void SendServerLine(std::string_view line, bool counted) override { sent.push_back({std::string(line), counted}); }
    bool ServerConnected() const override { return registered; }
    std::string OwnNick() const override { return nick; }
    std::string ServerName() const override { return "irc.test"; }
    int ServerPort() const override { return 6667; }
    void Beep() override { ++beeps; }
    void RequestExit() override {}
    WindowId StatusWindow() const override { return windows.front().id; }
    // Until a test sets active, the status window counts as the active one.
    WindowId ActiveWindow() const override { return active ? active : windows.front().id; }
    std::size_t WindowCount() const override { return windows.size(); }
    WindowId WindowAt(std::size_t index) const override {
        return index < windows.size() ? windows[index].id : WindowId{};
    }
    // Case is ignored, and of two windows with the same name the one added first is found.
    WindowId FindWindow(std::string_view name) const override {
        for (const auto& w : windows)
            if (EqualsNoCase(w.name, name)) return w.id;
        return {};
    }
    std::string WindowName(WindowId window) const override {
        const FakeWindow* w = Window(window);
        return w ? w->name : std::string();
    }
    WindowKind KindOf(WindowId window) const override {
        const FakeWindow* w = Window(window);
        return w ? w->kind : WindowKind::Unset;
    }
    std::size_t MemberCount(WindowId channel) const override {
        const FakeWindow* w = Window(channel);
        return w ? w->members.size() : 0;
    }
    // Unlike MemberCount, this does no checking: the channel must exist and the index must be
    // below MemberCount.
    ChannelMember Member(WindowId channel, std::size_t index) const override { return Window(channel)->members[index]; }
    char CommandChar() const override { return '/'; }
    int MaxDepth() const override { return maxDepth; }
    void SetMaxDepth(int depth) override { maxDepth = depth; }
    std::string BaseDirectory() const override { return "/tmp/"; }
    const Clock& GetClock() const override { return clock; }
    // Takes the lower bound each time, so a script that uses random numbers gives a fixed result.
    int RandomInt(int low, int) override { return low; }
    std::optional<std::string> AskText(std::string_view) override { return std::nullopt; }
    bool BreakChordHeld() const override { return false; }
    std::string LastMessageSender() const override { return lastSender; }
    std::string SelectedListEntry(WindowId window) const override {
        const FakeWindow* w = Window(window);
        return w ? w->selectedEntry : std::string();
    }

    // --- MessagingHost ---
    bool Registered() const override { return registered; }
    void Echo(WindowId window, std::string_view text, int colour, int indent) override {
        printed.push_back({NameOf(window), std::string(text), colour, indent});
    }
    bool Away() const override { return away; }
    void SetAway(bool value) override { away = value; }
    void SetQuitting() override { quitting = true; }
    // Adds a window even if one of that name exists already. With failQueryOpen set it adds
    // nothing and returns the empty id.
    WindowId OpenQueryWindow(std::string_view name) override {
        if (failQueryOpen) return {};
        return AddWindow(std::string(name), WindowKind::Query);
    }
    void RaiseWindow(WindowId window) override { raised.push_back(NameOf(window)); }
    DccChatLink* Chats() override { return dccAvailable ? this : nullptr; }

    // --- DccChatLink ---
    std::optional<ChatSession> SessionOfWindow(WindowId window) const override {
        for (const auto& s : sessions)
            if (s.window == window) return s;
        return std::nullopt;
    }
    // Sessions are searched in the order they were added. With connectedOnly, one that is not
    // connected is passed over and the search goes on, so a later connected session with the same
    // nick is still found.
    std::optional<ChatSession> FindByNick(std::string_view partner, bool connectedOnly) const override {
        for (const auto& s : sessions)
            if (EqualsNoCase(s.nick, partner) && (s.connected || !connectedOnly)) return s;
        return std::nullopt;
    }
    std::optional<ChatSession> FiringSession() const override {
        if (firingSession == 0) return std::nullopt;
        // The value is used without a check, so it must be the id of an existing session: 1 reads
        // sessions[0].
        return sessions[firingSession - 1];
    }
    // session must be an id that AddChat assigned. The record keeps the partner's nick in place of
    // the id, so expected lines can name the nick.
    void Send(std::uint64_t session, std::string_view line) override {
        chatSent.push_back({sessions[session - 1].nick, std::string(line)});
    }

    // An unknown window is recorded as a question mark, while WindowName gives an empty string for
    // it.
    std::string NameOf(WindowId window) const {
        const FakeWindow* w = Window(window);
        return w ? w->name : "?";
    }

    // --- state and records ---
    std::vector<FakeWindow> windows;
    std::vector<ChatSession> sessions;
    std::uint64_t lastId = 0;
    WindowId active;
    bool registered = true;
    std::string nick = "me";
    bool away = false;
    bool quitting = false;
    bool failQueryOpen = false;
    bool dccAvailable = true;
    std::uint64_t firingSession = 0;  // 1-based index into sessions
    int maxDepth = 4;
    int beeps = 0;
    std::string lastSender;
    sim::SimClock clock;

    std::vector<Printed> printed;
    std::vector<Sent> sent;
    struct ChatLine {
        std::string nick;
        std::string line;
        friend bool operator==(const ChatLine&, const ChatLine&) = default;
        friend std::ostream& operator<<(std::ostream& out, const ChatLine& c) {
            return out << "{=" << c.nick << " " << c.line << "}";
        }
    };
    std::vector<ChatLine> chatSent;
    std::vector<std::string> raised;
};

}  // namespace zolv::testing
