// Scenario.h: the whole core on the simulated platform, driven by raw server
// lines and virtual time; every check lists what was shown and sent on failure.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "shell/CommandLine.h"
#include "shell/Zolv.h"
#include "zolv/sim/Addresses.h"
#include "zolv/sim/SimPlatform.h"

namespace zolv::test {

// Runs the core against simulated network, resolver, windows and clock, so that a test can play
// both user and server. A test constructs a Scenario, may adjust `sim`, then calls Start or
// Register before it feeds in lines with Recv or Type. Both let the queued work finish before they
// return, so the checks can follow at once. The checks read the lines the last peer received and
// the text kept by the simulated windows.
inline constexpr std::string_view kIdentity =
    "[Zolv]\nuser=Alice Example\nemail=alice@example.test\nnick=alice\nanick=alice_\n"
    "host=TestSERVER:irc.test:6667\n";

class Scenario {
public:
    // `ini` is written as the settings file before the core starts.
    explicit Scenario(std::string_view ini = kIdentity, std::vector<std::string> arguments = {}) {
        sim.resolver.AddHost("irc.test", {sim::Ipv4(127, 0, 0, 1)});
        sim.resolver.AddHost("zolvhost", {sim::Ipv4(127, 0, 0, 1)});
        sim.net.SetDefaultAnswer(sim::ConnectAnswer::Accept);
        // The temporary stream is destroyed at the end of this statement, which closes the file
        // before the core is built on the next line.
        std::ofstream(SettingsPath(), std::ios::binary) << ini;
        core = std::make_unique<Zolv>(sim.platform(), ParseCommandLine(arguments));
    }

    std::string SettingsPath() const { return sim.BaseDirectory() + "zolv.ini"; }
    std::string SettingsText() const {
        std::ifstream in(SettingsPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Kept apart from the constructor so that a test can still change hosts, connect answers or
    // files before the core runs.
    void Start() {
        core->Start();
        sim.RunPending();
    }
    // Starts, connects and registers as "alice".
    void Register() {
        Start();
        core->RunMenuCommand(kCmdConnect);
        Settle();
        // A failed ASSERT leaves only this function; the calling test goes on.
        ASSERT_NE(Server(), nullptr) << sim.ui.Dump();
        Recv(":irc.test 001 alice :Welcome to the test network alice");
        Recv(":irc.test 376 alice :End of MOTD command");
    }

    // Null while there is no connection: SentLines turns that into an empty list, but Recv needs a
    // peer to exist.
    sim::FakePeer* Server() { return sim.net.LastPeer(); }
    void Recv(std::string_view line) {
        Server()->PushLine(line);
        Settle();
    }
    // The zero step handles what is due at the current virtual time without moving the clock; the
    // second pass runs whatever that queued.
    void Settle() {
        sim.RunPending();
        sim.AdvanceMs(0);
        sim.RunPending();
    }
    void Advance(std::chrono::milliseconds duration) {
        sim.Advance(duration);
        sim.RunPending();
    }
    void Type(std::string_view window, std::string_view line) {
        const WindowRecord* record = core->Windows().FindWindowByName(window);
        // An unknown window name does not stop the line: it is typed with a default WindowId.
        core->TypeLine(record ? record->id : WindowId{}, line, false);
        Settle();
    }

    std::vector<std::string> SentLines() { return Server() ? Server()->SentLines() : std::vector<std::string>{}; }

    testing::AssertionResult Sent(std::string_view line) {
        for (const std::string& sent : SentLines())
            if (sent == line) return testing::AssertionSuccess();
        auto failure = testing::AssertionFailure() << "not sent: " << line << "\nsent:\n";
        for (const std::string& sent : SentLines()) failure << "  " << sent << "\n";
        return failure;
    }
    // Matches by prefix, where Sent compares the whole line.
    int CountSent(std::string_view prefix) {
        int n = 0;
        for (const std::string& sent : SentLines()) n += sent.starts_with(prefix) ? 1 : 0;
        return n;
    }

    testing::AssertionResult Shown(std::string_view window, std::string_view text) {
        if (const sim::SimWindow* w = sim.ui.Find(window))
            for (const auto& line : w->printed)
                if (line.text == text) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "not shown in " << window << ": " << text << "\n" << sim.ui.Dump();
    }
    testing::AssertionResult Shown(std::string_view window, std::string_view text, int colour) {
        if (const sim::SimWindow* w = sim.ui.Find(window))
            for (const auto& line : w->printed)
                if (line.text == text && line.colour == colour) return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "not shown in " << window << " with colour " << colour << ": " << text << "\n"
               << sim.ui.Dump();
    }
    // Counts prints of `text` into any window, closed ones included.
    int CountPrinted(std::string_view text) {
        int n = 0;
        // The "]: " in front anchors the match at the start of the printed text: an entry ending
        // in "]: hi" counts for "hi", one ending in "]: oh hi" does not.
        for (const std::string& entry : sim.ui.Log())
            n += entry.starts_with("TextPrinted ") && entry.ends_with(std::string("]: ") + std::string(text)) ? 1 : 0;
        return n;
    }
    int CountShown(std::string_view window, std::string_view text) {
        int n = 0;
        if (const sim::SimWindow* w = sim.ui.Find(window))
            for (const auto& line : w->printed) n += line.text == text ? 1 : 0;
        return n;
    }

    // Must stay declared before `core`: members are destroyed in reverse order, so the platform
    // outlives the core built on it.
    sim::SimPlatform sim;
    std::unique_ptr<Zolv> core;
};

}  // namespace zolv::test
