// ServerLineFuzz.cpp: arbitrary server bytes through line assembly and dispatch.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/Settings.h"
#include "net/LineAssembler.h"
#include "protocol/Dispatcher.h"
#include "zolv/sim/SimPlatform.h"
#include "zolv/util/Ascii.h"

namespace {

using namespace zolv;

// A small window model: a status window, channels that open on our own JOIN
// and close on our PART or KICK, queries on demand. Printing into a window
// that is not open aborts, so the fuzzer finds output that escapes the rules.
class FuzzWindows final : public ProtocolWindows {
public:
    // Only windows opened through OpenWindow are stored here. The status window has no entry, so
    // the methods below treat its id separately. The channel pointer is set for channel windows
    // and stays null for the other kinds.
    struct Window {
        std::string name;
        WindowKind kind;
        std::unique_ptr<ChannelState> channel;
    };
    WindowId StatusWindow() const override { return WindowId{1}; }
    WindowId ActiveWindow() const override { return active; }
    // The status name is tested first, since that window is not in the map. The rest is a linear
    // search ignoring case that gives the lowest matching id, or a default id when nothing
    // matches.
    WindowId FindWindowByName(std::string_view name) const override {
        if (EqualsNoCase(name, "Status Window")) return WindowId{1};
        for (const auto& [id, w] : open)
            if (EqualsNoCase(w.name, name)) return WindowId{id};
        return {};
    }
    WindowId OpenWindow(std::string_view name, bool) override {
        // The cap bounds the work of one input: with 65 windows open, the next call returns a
        // default id and stores nothing, so callers also meet a failed open.
        if (open.size() > 64) return {};
        // The counter starts at 1 and is raised before use, so the first window gets id 2. Id 1
        // stays with the status window, and the id of a closed window is not given out again.
        const std::uint64_t id = ++next;
        Window w{std::string(name), WindowKind::Query, nullptr};
        if (name == "Channels List") w.kind = WindowKind::ChannelsList;
        // The channel state is created together with the kind, and ChannelWindows relies on that
        // pointer to tell channels from queries.
        if (!name.empty() && (name[0] == '#' || name[0] == '&')) {
            w.kind = WindowKind::Channel;
            w.channel = std::make_unique<ChannelState>();
        }
        open.emplace(id, std::move(w));
        active = WindowId{id};
        return WindowId{id};
    }
    void CloseWindow(WindowId id) override {
        // Erasing an id that is not in the map does nothing, so closing the status window or
        // closing a window twice is harmless.
        open.erase(id.value);
        if (active == id) active = WindowId{1};
    }
    WindowKind KindOf(WindowId id) const override {
        if (id == WindowId{1}) return WindowKind::Status;
        auto it = open.find(id.value);
        return it == open.end() ? WindowKind::Unset : it->second.kind;
    }
    std::string NameOf(WindowId id) const override {
        auto it = open.find(id.value);
        return it == open.end() ? std::string() : it->second.name;
    }
    void RenameWindow(WindowId id, std::string_view name) override {
        if (auto it = open.find(id.value); it != open.end()) it->second.name.assign(name);
    }
    void SetTitle(WindowId, std::string_view) override {}
    // Gives null for an unknown id and also for an open window that is not a channel. The state is
    // held through a pointer in a map node, so its address holds until that window is closed.
    ChannelState* Channel(WindowId id) override {
        auto it = open.find(id.value);
        return it == open.end() ? nullptr : it->second.channel.get();
    }
    std::vector<WindowId> ChannelWindows() const override {
        // The ids are copied out, so a caller can open or close windows while it walks the result.
        std::vector<WindowId> out;
        for (const auto& [id, w] : open)
            if (w.channel) out.push_back(WindowId{id});
        return out;
    }
    void PrintText(WindowId id, std::string_view text, int, const PrintOptions&) override {
        if (id != WindowId{1} && !open.count(id.value)) __builtin_trap();
        if (text.empty()) __builtin_trap();
    }
    void PrintSeparator(WindowId) override {}
    void BringToTop(WindowId) override {}
    void SetInputEnabled(WindowId, bool) override {}
    void FocusInput(WindowId) override {}

    std::map<std::uint64_t, Window> open;
    std::uint64_t next = 1;
    WindowId active{1};
};

class FuzzServer final : public ProtocolServer {
public:
    void SendServerLine(std::string_view text, Counted) override {
        // A line without its ending newline would run into the next one on the wire, so it counts
        // as a crash, as does an empty line.
        if (text.empty() || text.back() != '\n') __builtin_trap();
    }
    // The nick is fixed: SetNick is ignored, so a nick change in the input does not alter what
    // this returns.
    std::string OwnNick() const override { return "me"; }
    bool Registering() const override { return false; }
    std::string ServerName() const override { return "irc.test"; }
    void OnWelcome(std::string_view, std::string_view) override {}
    void OnMotdDone() override {}
    void OnNickRefused() override {}
    void SetNick(std::string_view) override {}
    void UpdateStatusCaption() override {}
    DnsLookup* Dns() override { return nullptr; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Both statics are built on the first input and shared by later ones, so their state carries
    // over between runs. The simulator comes first because the platform is obtained from it.
    static sim::SimPlatform sim;
    static Platform platform = sim.platform();
    if (size > 8192) return 0;  // a few lines are enough; keep each input fast
    Settings settings = DefaultSettings();
    settings.baseDirectory = sim.BaseDirectory();
    // The first byte picks some options, so both sides of the switches run.
    if (size > 0) {
        // Each bit sets one option: 0x25 turns on ShowAddresses, MessageWindow and ShowJoins and
        // turns off the other five. The byte is not removed from the input, so it is also the
        // first character fed to the assembler.
        const std::uint8_t flags = data[0];
        settings.options[Opt::ShowAddresses] = flags & 1;
        settings.options[Opt::RejoinOnKick] = (flags >> 1) & 1;
        settings.options[Opt::MessageWindow] = (flags >> 2) & 1;
        settings.options[Opt::AltJoinPartFormat] = (flags >> 3) & 1;
        settings.options[Opt::RemoteEvents] = (flags >> 4) & 1;
        settings.options[Opt::ShowJoins] = (flags >> 5) & 1;
        settings.options[Opt::ShowModes] = (flags >> 6) & 1;
        settings.options[Opt::TimestampEvents] = (flags >> 7) & 1;
        settings.options[Opt::QuerySound] = settings.options[Opt::NoticeSound] = settings.options[Opt::InviteSound] =
            settings.options[Opt::SendRequestSound] = 0;
    }
    FuzzWindows windows;
    FuzzServer server;
    Dispatcher dispatcher(platform, settings, windows, server);
    LineAssembler assembler;
    assembler.Feed(std::string_view(reinterpret_cast<const char*>(data), size), [&](std::string_view line) {
        dispatcher.DispatchServerLine(line);
        return true;
    });
    // The ticks run while the windows are still open, so anything printed or sent by timed work
    // passes through the same traps.
    for (int i = 0; i < 12; ++i) dispatcher.OnSecondTick();
    // Every nick list stays consistent with its mirror.
    for (WindowId id : windows.ChannelWindows()) {
        // The pointer needs no null test, since ChannelWindows lists only windows that have a
        // channel state.
        const NickList& nicks = windows.Channel(id)->nicks;
        // Looking up a nick must lead back to its own position. A nick held at both 2 and 5 traps
        // too, because the lookup can name only one of them.
        for (std::size_t i = 0; i < nicks.Size(); ++i)
            if (nicks.IndexOf(nicks.At(i).nick) != i) __builtin_trap();
    }
    return 0;
}
