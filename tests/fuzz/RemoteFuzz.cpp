// RemoteFuzz.cpp: arbitrary remote sections and users lists, fired by events
// with arbitrary texts, and the address matchers on arbitrary masks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../unit/script/FakeScriptHost.h"
#include "config/Settings.h"
#include "remote/AddressMask.h"
#include "remote/Remote.h"
#include "script/CommandInterpreter.h"

// The matchers run first, then a host, interpreter and Remote made anew for this input, so no
// script state carries over to the next. The lines after the first are loaded twice, as the list
// of the chosen section and as the users list, before an event is fired. The Events section gets
// each fixed name in kEvents; the other sections get the input's first line as the event name as
// well as its text. Beyond the matcher comparison no result is checked: the rest looks for
// crashes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zolv;
    if (size < 2) return 0;
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    // The first line is the event's text; the rest are the section's lines.
    std::vector<std::string> lines;
    std::string_view text;
    // The cap counts the event text as well, so at most 199 section lines are kept. "hi\nA\nB"
    // gives the text "hi" and the lines A and B.
    for (std::size_t n = 0; !input.empty() && n < 200; ++n) {
        const std::size_t end = input.find('\n');
        if (n == 0)
            text = input.substr(0, end);
        else
            lines.emplace_back(input.substr(0, end));
        if (end == std::string_view::npos) break;
        input.remove_prefix(end + 1);
    }

    // The matchers never fail on anything, and agree where one side is plain.
    const std::string_view mask = lines.empty() ? std::string_view{} : std::string_view(lines[0]);
    const bool wild = WildMatch(mask, text);
    // MaskMatch must give WildMatch's answer only when the text holds no wildcard of its own, so
    // other texts are not compared.
    if (text.find_first_of("*?") == std::string_view::npos && MaskMatch(mask, text) != wild) __builtin_trap();
    (void)BuildMask(text, data[0] % 6);

    test::FakeScriptHost host;
    host.baseDirectory = "/nonexistent-zolv-fuzz/";
    const WindowId channel = host.AddWindow("#c", WindowKind::Channel, {{"op", true, false, true}});
    CommandInterpreter interpreter(host);
    // Loaded lines can loop, so the budget bounds the work one input can cause.
    interpreter.SetStepBudget(20000);
    Settings settings;
    Remote remote(interpreter, settings);
    // The first byte is reused for several choices: 8 gives 2 for both the mask type and the
    // section, and sets the bit that selects "#c" below.
    const auto section = static_cast<RemoteSection>(data[0] % 3);
    remote.Assign(section == RemoteSection::Raw      ? RemoteList::Raw
                  : section == RemoteSection::Events ? RemoteList::Events
                                                     : RemoteList::Commands,
                  lines, false);
    remote.Assign(RemoteList::Users, lines, false);
    static constexpr std::string_view kEvents[] = {"ON TEXT", "ON JOIN",    "ON KICK",   "ON MODE", "ON NICK",
                                                   "ON QUIT", "ON SNOTICE", "ON ACTION", "LOOP"};
    const std::vector<ModeChange> changes = {{"op", ModeChange::Kind::OpTaken}, {"*!*@h", ModeChange::Kind::BanSet}};
    RemoteEventInput event;
    event.window = channel;
    event.nick = "op";
    event.address = "u@h.example.net";
    // Without that bit the target equals the nick, so the event is not aimed at the channel.
    event.channel = (data[0] & 8) ? "#c" : "op";
    event.second = "victim";
    event.text = text;
    event.modeChanges = &changes;
    event.pendingModeQuery = "#c";
    if (section == RemoteSection::Events) {
        for (const std::string_view name : kEvents) (void)remote.FireRemoteEvent(name, section, event);
    } else {
        (void)remote.FireRemoteEvent(text, section, event);
        (void)remote.FireRemoteEvent("322", section, event);
    }
    (void)remote.LevelText(text);
    return 0;
}
