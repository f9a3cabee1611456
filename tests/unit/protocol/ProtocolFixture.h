// ProtocolFixture.h: a dispatcher on the sim platform with recording windows and server.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/Settings.h"
#include "protocol/Dispatcher.h"
#include "zolv/sim/SimPlatform.h"
#include "zolv/util/Ascii.h"

namespace zolv::test {

// One printed line, or a separator ("-" with colour -1).
struct Shown {
    std::string window;
    std::string text;
    int colour = 0;
    PrintOptions options;
};

// A closed window keeps its record in `list` with `open` cleared. Get, FindWindowByName and
// ChannelWindows pass over such records, so the methods built on them treat a closed id like an
// unknown one.
class FakeWindows final : public ProtocolWindows {
public:
    struct Window {
        WindowId id;
        std::string name;
        WindowKind kind = WindowKind::Unset;
        std::string title;
        bool open = true;
        bool inputEnabled = true;
        bool minimised = false;
        int raised = 0;
        std::unique_ptr<ChannelState> channel;
    };

    // Done in the body because Add uses `list` and `nextId`, which are declared after `status` and
    // would not exist yet in its initialiser. The status window therefore gets id 1.
    FakeWindows() { status = Add("Status Window"); }

    WindowId Add(std::string_view name, bool minimised = false) {
        auto w = std::make_unique<Window>();
        w->id = WindowId{++nextId};
        w->name.assign(name);
        w->minimised = minimised;
        // These comparisons heed case, unlike FindWindowByName. "#c" and "&c" become channels,
        // "bob" a query, and so does an empty name.
        if (name == "Status Window")
            w->kind = WindowKind::Status;
        else if (name == "Channels List")
            w->kind = WindowKind::ChannelsList;
        else if (!name.empty() && (name[0] == '#' || name[0] == '&'))
            w->kind = WindowKind::Channel;
        else
            w->kind = WindowKind::Query;
        if (w->kind == WindowKind::Channel) w->channel = std::make_unique<ChannelState>();
        const WindowId id = w->id;
        list.push_back(std::move(w));
        return id;
    }
    // The caller gets a borrowed pointer. It survives later Add calls because the list holds the
    // windows through unique_ptr, and a growing vector moves the pointers, not the windows.
    Window* Get(WindowId id) const {
        for (auto& w : list)
            if (w->id == id && w->open) return w.get();
        return nullptr;
    }
    Window* Named(std::string_view name) const { return Get(FindWindowByName(name)); }

    WindowId StatusWindow() const override { return status; }
    WindowId ActiveWindow() const override { return active ? active : status; }
    WindowId FindWindowByName(std::string_view name) const override {
        if (name.empty()) return {};
        for (auto& w : list)
            if (w->open && EqualsNoCase(w->name, name)) return w->id;
        return {};
    }
    WindowId OpenWindow(std::string_view name, bool minimised) override {
        // Lets a test play a window that cannot be opened: the caller gets an empty id and nothing
        // joins the list.
        if (failOpen) return {};
        return Add(name, minimised);
    }
    void CloseWindow(WindowId id) override {
        if (Window* w = Get(id)) w->open = false;
    }
    WindowKind KindOf(WindowId id) const override {
        const Window* w = Get(id);
        return w ? w->kind : WindowKind::Unset;
    }
    std::string NameOf(WindowId id) const override {
        const Window* w = Get(id);
        return w ? w->name : std::string();
    }
    void RenameWindow(WindowId id, std::string_view name) override {
        if (Window* w = Get(id)) w->name.assign(name), w->title.assign(name);
    }
    void SetTitle(WindowId id, std::string_view title) override {
        if (Window* w = Get(id)) w->title.assign(title);
    }
    // Null both for a closed or unknown id and for an open window that is not a channel, as Add
    // creates a ChannelState for channels alone.
    ChannelState* Channel(WindowId id) override {
        Window* w = Get(id);
        return w ? w->channel.get() : nullptr;
    }
    std::vector<WindowId> ChannelWindows() const override {
        std::vector<WindowId> out;
        for (auto& w : list)
            if (w->open && w->kind == WindowKind::Channel) out.push_back(w->id);
        return out;
    }
    void PrintText(WindowId id, std::string_view text, int colour, const PrintOptions& options) override {
        const Window* w = Get(id);
        // A failed ASSERT returns from this function, which keeps the null `w` from being read
        // below; the test is marked failed but its body runs on.
        ASSERT_NE(w, nullptr) << "print into a closed or unknown window: " << text;
        shown.push_back({w->name, std::string(text), colour, options});
        // Text in the status window allows the next separator; text elsewhere does not. Two
        // PrintSeparator calls in a row thus record one entry, and a status line between them
        // makes it two.
        if (id == status) separatorShown = false;
    }
    void PrintSeparator(WindowId id) override {
        if (id != status || separatorShown) return;
        separatorShown = true;
        shown.push_back({"Status Window", "-", -1, {}});
    }
    void BringToTop(WindowId id) override {
        if (Window* w = Get(id)) ++w->raised, w->minimised = false;
    }
    void SetInputEnabled(WindowId id, bool enabled) override {
        if (Window* w = Get(id)) w->inputEnabled = enabled;
    }
    void FocusInput(WindowId id) override { active = id; }

    WindowId status;
    WindowId active;
    bool failOpen = false;
    bool separatorShown = false;
    std::vector<Shown> shown;
    std::vector<std::unique_ptr<Window>> list;
    std::uint64_t nextId = 0;
};

class FakeServer final : public ProtocolServer {
public:
    void SendServerLine(std::string_view text, Counted) override { sent.emplace_back(text); }
    std::string OwnNick() const override { return nick; }
    bool Registering() const override { return registering; }
    std::string ServerName() const override { return "irc.test"; }
    void OnWelcome(std::string_view, std::string_view n) override {
        registering = false;
        nick.assign(n);
        ++welcomes;
    }
    void OnMotdDone() override { ++motdDone; }
    void OnNickRefused() override { ++refusals; }
    void SetNick(std::string_view n) override { nick.assign(n); }
    void UpdateStatusCaption() override { ++captions; }
    DnsLookup* Dns() override { return nullptr; }

    // Channel() below writes this same nick into its JOIN line; the two must agree for the join to
    // count as our own.
    std::string nick = "me";
    bool registering = false;
    int welcomes = 0, motdDone = 0, refusals = 0, captions = 0;
    std::vector<std::string> sent;
};

// Options as most tests want them: joins and modes in channels, addresses shown.
class ProtocolTest : public ::testing::Test {
protected:
    ProtocolTest() : settings(DefaultSettings()) {
        settings.baseDirectory = sim.BaseDirectory();
        settings.options[Opt::QuerySound] = settings.options[Opt::NoticeSound] = settings.options[Opt::InviteSound] =
            0;  // no sounds
        settings.options[Opt::SendRequestSound] = 0;
    }

    // Built on first use, so a test can still change settings or parts before the Dispatcher is
    // constructed; later calls return the same one.
    Dispatcher& D() {
        if (!dispatcher) dispatcher = std::make_unique<Dispatcher>(platform, settings, windows, server, parts);
        return *dispatcher;
    }
    void Recv(std::string_view line) { D().DispatchServerLine(line); }
    // Joins by dispatching a JOIN line, then wipes what the join printed and sent and resets the
    // mode query, so that the test's own checks start from empty records. The id comes back empty
    // if no open window has the name.
    WindowId Channel(std::string_view name) {
        Recv(":me!u@h JOIN " + std::string(name));
        windows.shown.clear();
        server.sent.clear();
        ChannelState* state = windows.Channel(windows.FindWindowByName(name));
        if (state) state->modeQuery = ModeQuery::None;
        return windows.FindWindowByName(name);
    }
    // The channel must have an open window, since the pointer is used unchecked.
    NickList& Nicks(std::string_view channel) { return windows.Channel(windows.FindWindowByName(channel))->nicks; }
    std::vector<std::string> Rows(std::string_view channel) {
        std::vector<std::string> rows;
        NickList& list = Nicks(channel);
        for (std::size_t i = 0; i < list.Size(); ++i) rows.push_back(list.MirrorText(i));
        return rows;
    }
    // "window|text|colour" per line; separators as "-".
    std::vector<std::string> Lines() const {
        // Text "hi" printed into #c in colour 3 becomes "#c|hi|3". A negative colour marks a
        // separator.
        std::vector<std::string> out;
        for (const Shown& s : windows.shown)
            out.push_back(s.colour < 0 ? "-" : s.window + "|" + s.text + "|" + std::to_string(s.colour));
        return out;
    }

    // Order matters: `platform` is made from `sim`, and `dispatcher` comes last so that it is
    // destroyed first, while the objects handed to it still exist.
    sim::SimPlatform sim;
    Platform platform = sim.platform();
    Settings settings;
    FakeWindows windows;
    FakeServer server;
    ProtocolParts parts;
    std::unique_ptr<Dispatcher> dispatcher;
};

}  // namespace zolv::test
