// NetFixture.h: the server connection on the simulated platform, with a stand-in dispatcher.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/Settings.h"
#include "net/ServerConnection.h"
#include "zolv/platform/Platform.h"
#include "zolv/sim/FakeCredentials.h"
#include "zolv/sim/FakeDesktop.h"
#include "zolv/sim/FakeIpc.h"
#include "zolv/sim/FakeNet.h"
#include "zolv/sim/FakeResolver.h"
#include "zolv/sim/RecordingUi.h"
#include "zolv/sim/ScriptedDialogs.h"
#include "zolv/sim/SimClock.h"
#include "zolv/sim/SimLoop.h"

namespace zolv::test {

using sim::Ipv4;
using sim::kLoopback;

// Common ground for the network tests: a ServerConnection runs on a simulated platform whose time
// and events move when a test runs or advances the loop. Its hooks are replaced by recorders, so
// output, commands and received lines end up in plain vectors and counters. Received lines go
// through Dispatch(), which calls back into the connection for the few replies that change its
// state. A test adjusts settings first, then uses Connect() or Register(), or calls StartConnect()
// itself when the server is not to accept.
inline constexpr std::uint32_t kLanAddress = Ipv4(192, 168, 1, 20);

struct Printed {
    WindowId window;
    std::string text;
    int colour = 0;
    // Simulated time of the print, which lets the retry tests check the spacing between attempts.
    std::int64_t atMs = 0;
};

class NetFixture : public testing::Test {
protected:
    // The order of these members matters. They are constructed from top to bottom: the loop needs
    // the clock, most of the fakes need the loop, and the platform is built from all of them. They
    // are destroyed in reverse, so the connection goes before anything it was given.
    sim::SimClock clock;
    sim::SimLoop loop{clock};
    sim::FakeNet net{loop};
    sim::FakeResolver resolver{loop};
    sim::RecordingUi ui;
    sim::ScriptedDialogs dialogs{loop};
    sim::FakeClipboard clipboard;
    sim::FakeSound sound{loop};
    sim::FakeIpc ipc{loop};
    sim::FakeLauncher launcher;
    sim::FakeHelp help;
    sim::FakeEnv env{"/tmp/zolv-net-test"};
    sim::FakeCredentials credentials{loop};
    // The loop is passed twice because it fills two of the platform's roles.
    Platform platform{clock,     loop,  loop, net,      resolver, ui,  dialogs,
                      clipboard, sound, ipc,  launcher, help,     env, credentials};
    Settings settings;
    const WindowId status{7};
    std::vector<Printed> printed;
    std::vector<std::string> dispatched;
    std::vector<std::pair<WindowId, std::string>> commands;
    int setupOpened = 0;
    int eventBeeps = 0;
    std::string pendingJoins;
    ServerConnection connection{platform, settings};

    NetFixture() {
        // A complete identity: with an empty nick, real name or e-mail address the connection
        // would open the setup instead of connecting.
        settings.user = "Alice Example";
        settings.email = "alice@example.org";
        settings.nick = "alice";
        settings.anick = "alice_";
        settings.servers.current.host = "irc.test";
        settings.servers.current.port = 6667;
        // No stored local address, so that connecting has to resolve the local host name, zolvhost
        // below.
        settings.localHost.clear();
        settings.localIp.clear();
        settings.longIp = 0;
        resolver.AddHost("irc.test", {kLoopback});
        resolver.AddHost("zolvhost", {kLanAddress});
        ChildSpec child;
        child.kind = WindowKind::Status;
        child.name = "Status Window";
        child.className = "status";
        child.title = "Status";
        child.hasInputLine = true;
        // The window has to exist before a test connects, because captions and the /nick prompt
        // are written to it.
        ui.CreateChild(status, child);

        ConnectionHooks& hooks = connection.Hooks();
        hooks.statusWindow = [this] { return status; };
        hooks.print = [this](WindowId window, std::string_view text, int colour) {
            // The text is copied, as the view need not outlive the call.
            printed.push_back({window, std::string(text), colour, loop.NowMs()});
        };
        hooks.serverLine = [this](std::string_view line) { Dispatch(line); };
        hooks.runCommand = [this](WindowId window, std::string_view line) {
            commands.emplace_back(window, std::string(line));
        };
        hooks.openSetup = [this] { ++setupOpened; };
        hooks.eventBeep = [this] { ++eventBeeps; };
        // Hands the list over and empties it, so the same joins can't be sent twice.
        hooks.takePendingJoins = [this] { return std::exchange(pendingJoins, std::string()); };
    }

    // The few replies that reach the connection, as the dispatcher hands them on.
    void Dispatch(std::string_view line) {
        dispatched.emplace_back(line);
        std::vector<std::string_view> words;
        std::size_t pos = 0;
        while (pos < line.size()) {
            const auto space = line.find(' ', pos);
            // Splits at single spaces, so two in a row give an empty word, while a space at the
            // very end gives none.
            words.push_back(line.substr(pos, space == std::string_view::npos ? line.npos : space - pos));
            if (space == std::string_view::npos) break;
            pos = space + 1;
        }
        // Lines without a prefix, such as "PING :x", are recorded above but trigger nothing.
        if (words.size() < 2 || words[0].empty() || words[0][0] != ':') return;
        const std::string_view sender = words[0].substr(1);
        const std::string_view command = words[1];
        // For ":irc.test 001 alice :Welcome" the sender is irc.test and words[2] is alice. The
        // length check keeps a 001 without a nick from reading past the end.
        if (command == "001" && words.size() > 2) connection.OnWelcome(sender, words[2]);
        if (command == "376" || command == "422") connection.OnMotdDone();
        if (command == "432" || command == "433") connection.OnNickRefused();
    }

    // Starts a first attempt that the server accepts; returns the server's end.
    sim::FakePeer* Connect() {
        // Overrides any answer set earlier, so tests for refused or waiting servers can't use this
        // helper.
        net.SetDefaultAnswer(sim::ConnectAnswer::Accept);
        connection.StartConnect(true);
        loop.RunPending();
        sim::FakePeer* peer = net.LastPeer();
        // An ASSERT can't be used in a function that returns a value, so the failure is recorded
        // and null goes back to the caller.
        EXPECT_NE(peer, nullptr);
        return peer;
    }

    // Connected and past the welcome and the message of the day.
    sim::FakePeer* Register() {
        sim::FakePeer* peer = Connect();
        if (!peer) return nullptr;
        peer->PushLine(":irc.test 001 alice :Welcome to the test net alice");
        peer->PushLine(":irc.test 376 alice :End of /MOTD command.");
        loop.RunPending();
        // Drops the registration lines, so a test then sees just what it causes itself.
        peer->ClearSent();
        return peer;
    }

    // The count is the number of retries after the first attempt; the time-out is in seconds.
    void SetRetry(int count, int timeout = 10) {
        settings.options[Opt::RetryConnect] = 1;
        settings.options[Opt::Retries] = count;
        settings.options[Opt::ConnectTimeout] = timeout;
    }

    std::vector<std::string> StatusTexts() const {
        std::vector<std::string> texts;
        for (const auto& p : printed)
            if (p.window == status) texts.push_back(p.text);
        return texts;
    }

    // Whole-text match over all windows and everything since printed was last cleared.
    bool Shown(std::string_view text) const {
        for (const auto& p : printed)
            if (p.text == text) return true;
        return false;
    }

    std::string Caption() const {
        const sim::SimWindow* window = ui.Window(status);
        return window ? window->title : std::string();
    }
};

}  // namespace zolv::test
