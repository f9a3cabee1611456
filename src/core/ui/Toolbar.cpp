// Toolbar.cpp: the toolbar's slot table, the indicators that change it, and its tooltips.
#include "ui/Toolbar.h"

#include <iterator>

namespace zolv {

namespace {

// Builds the toolbar from a fixed table of slots, keeps its buttons in step with the connection,
// remote, finger, notify and URL indicators, and supplies tooltips, menu command numbers and the
// About jokes. The constructor copies the table into the button array, which Apply then changes
// from a fresh set of indicators and compares with its earlier state, so the caller learns which
// slots to redraw. Tooltips are read from the table and not from the buttons, so they need no
// Toolbar object.
struct SlotDefinition {
    int command;  // 0: separator
    std::uint8_t start;
    std::string_view tooltip;
};

constexpr std::uint8_t kOn = ToolbarButton::Enabled;
constexpr std::uint8_t kOff = 0;
constexpr std::uint8_t kHidden = ToolbarButton::Hidden;

// A row's position is its slot, and a button in slot n sends 1125 + n: slot 11 sends 1136. The
// hidden rows keep image numbers such as 12 to 14 out of use by visible buttons, since Apply lends
// those images to the slot before them. Moving a row breaks the slot constants in the header.
constexpr SlotDefinition kSlotDefinitions[Toolbar::kSlots] = {
    {1125, kOn, "Connect to IRC server"},
    {1126, kOff, "Disconnect from IRC server"},
    {0, kOff, {}},
    {1128, kOn, "Setup information"},
    {1129, kOn, "General options"},
    {0, kOff, {}},
    {1131, kOff, "Channels folder"},
    {1132, kOff, "List channels"},
    {0, kOff, {}},
    {1134, kOn, "Alias definitions"},
    {1135, kOn, "Popup menus"},
    {1136, kOn, "Remote control"},
    {1137, kHidden, {}},
    {1138, kHidden, {}},
    {1139, kHidden, {}},
    {0, kOff, {}},
    {1141, kOn, "Finger an address"},
    {1142, kHidden, {}},
    {1143, kOn, "Online timer"},
    {0, kOff, {}},
    {1145, kOff, "DCC Send a file to someone"},
    {1146, kOff, "DCC Chat with someone"},
    {1147, kOn, "DCC Options"},
    {0, kOff, {}},
    {1149, kOff, "Notify List"},
    {1150, kHidden, {}},
    {1151, kOn, "URL List"},
    {1152, kHidden, {}},
    {0, kOff, {}},
    {1154, kOn, "Tile windows"},
    {1155, kOn, "Cascade windows"},
    {1156, kOn, "Arrange icons"},
    {0, kOff, {}},
    {1158, kOn, "Help!"},
    {1159, kOn, "About Zolv"},
};

constexpr std::string_view kTextWhereAmI = "Where am I?";
constexpr std::string_view kTextCancelFinger = "Cancel Finger";
constexpr std::string_view kTextJokeEnd = "woowoo!";
// Index into kJokes of the line holding "%s"; NextJoke replaces the placeholder at this index and
// nowhere else.
constexpr std::size_t kGreetingJoke = 27;

constexpr std::string_view kJokes[] = {
    "Ouch!",
    "That tickles.",
    "Left button, please.",
    "Still here.",
    "Nothing to see here.",
    "Try the other button.",
    "Are you bored?",
    "I am a button, not a toy.",
    "Please stop.",
    "Pretty please?",
    "Fine, keep going.",
    "Clicks counted: many.",
    "My paint is wearing off.",
    "Have you tried /help?",
    "The channels miss you.",
    "Somebody is talking to you, maybe.",
    "Lag is not my fault.",
    "Netsplits are not my fault either.",
    "Zolv says hello.",
    "Hello again.",
    "Is this a test?",
    "This is only a test.",
    "Right clicks are free today.",
    "Keep calm and chat on.",
    "Beep boop.",
    "Almost there...",
    "A little further...",
    "Greetings %s!",
    "Did you expect a prize?",
    "The prize is more clicking.",
    "Three more.",
    "Two more.",
    "One more.",
};
// Catches a line added or dropped, but not a reordering, which would also need kGreetingJoke
// changed.
static_assert(std::size(kJokes) == 33);

// The operators work on int, so the result is cast back to the eight bits of a state.
std::uint8_t WithFlag(std::uint8_t state, std::uint8_t flag, bool on) {
    return on ? std::uint8_t(state | flag) : std::uint8_t(state & ~flag);
}

}  // namespace

Toolbar::Toolbar() {
    for (int slot = 0; slot < kSlots; ++slot) {
        const SlotDefinition& definition = kSlotDefinitions[slot];
        ToolbarButton& button = buttons[std::size_t(slot)];
        // The image starts equal to the slot number; Apply later overrides it for the slots that
        // follow an indicator.
        button.image = slot;
        button.command = definition.command;
        button.state = definition.start;
        button.style = definition.command == 0 ? std::uint8_t(ToolbarButton::Separator) : std::uint8_t(0);
        button.tooltip = std::string(definition.tooltip);
    }
}

int Toolbar::IndexOfCommand(int command) const {
    // Separators all carry command 0, so a search for it would return slot 2, the first of them.
    if (command == 0) return -1;
    for (int slot = 0; slot < kSlots; ++slot)
        if (buttons[std::size_t(slot)].command == command) return slot;
    return -1;
}

// The new state is worked out first and stored if it differs, so setting a flag that is already
// set reports false.
bool Toolbar::SetFlag(int command, ToolbarButton::State flag, bool on) {
    const int slot = IndexOfCommand(command);
    if (slot < 0) return false;
    ToolbarButton& button = buttons[std::size_t(slot)];
    const std::uint8_t state = WithFlag(button.state, flag, on);
    if (state == button.state) return false;
    button.state = state;
    return true;
}

std::vector<int> Toolbar::Apply(const ToolbarIndicators& indicators) {
    // A full copy, taken before the first change, is what the slots are compared with at the end.
    const auto before = buttons;
    // Any state other than Disconnected counts as busy, so Disconnect is already enabled while a
    // connection is being made.
    const bool idle = indicators.connection == ConnectionState::Disconnected;
    // Registration needs a live connection: a stale flag after a drop must
    // not leave the server buttons enabled.
    const bool registered = !idle && indicators.registered;
    SetFlag(1125, ToolbarButton::Enabled, idle);
    SetFlag(1126, ToolbarButton::Enabled, !idle);
    for (int command : {1131, 1145, 1146, 1149}) SetFlag(command, ToolbarButton::Enabled, registered);
    // The list button has one more condition than the other server buttons: it stays disabled
    // while a channels list is arriving.
    SetFlag(1132, ToolbarButton::Enabled, registered && !indicators.channelsListArriving);

    // Four cases share one button: image 11 for neither, 12 for both, 13 for events alone and 14
    // for commands alone.
    int remoteImage = kRemoteSlot;
    if (indicators.remoteEvents && indicators.remoteCommands) {
        remoteImage = 12;
    } else if (indicators.remoteEvents) {
        remoteImage = 13;
    } else if (indicators.remoteCommands) {
        remoteImage = 14;
    }
    buttons[kRemoteSlot].image = remoteImage;
    fingerRunning = indicators.fingerRunning;
    buttons[kFingerSlot].image = fingerRunning ? kFingerSlot + 1 : kFingerSlot;
    buttons[kFingerSlot].tooltip = std::string(TooltipText(kFingerSlot, fingerRunning));
    buttons[kNotifySlot].image = indicators.notifyLit ? kNotifySlot + 1 : kNotifySlot;
    buttons[kUrlSlot].image = indicators.urlLit ? kUrlSlot + 1 : kUrlSlot;

    std::vector<int> changed;
    // Comparing whole buttons catches flags, images and tooltips alike, and a repeated call with
    // the same indicators returns an empty list.
    for (int slot = 0; slot < kSlots; ++slot)
        if (!(buttons[std::size_t(slot)] == before[std::size_t(slot)])) changed.push_back(slot);
    return changed;
}

std::string_view Toolbar::TooltipText(int slot, bool fingerRunning) {
    if (slot == kFingerSlot && fingerRunning) return kTextCancelFinger;
    // The range is tested before the table is indexed. Separators and hidden slots have empty
    // tooltips and get the fallback too.
    if (slot < 0 || slot >= kSlots || kSlotDefinitions[slot].tooltip.empty()) return kTextWhereAmI;
    return kSlotDefinitions[slot].tooltip;
}

std::string Toolbar::NextJoke(std::string_view nick) {
    // Calls 1 to 33 return the jokes, call 34 returns the closing text and resets the counter, and
    // call 35 starts again with "Ouch!".
    if (std::size_t(jokeCounter) >= std::size(kJokes)) {
        jokeCounter = 0;
        return std::string(kTextJokeEnd);
    }
    const std::size_t index = std::size_t(jokeCounter++);
    std::string text(kJokes[index]);
    if (index == kGreetingJoke) {
        const std::string_view name = nick.empty() ? std::string_view("User") : nick;
        text.replace(text.find("%s"), 2, name);
    }
    return text;
}

// The menu numbers don't follow the button order, as 1149 gives 117 but 1151 gives 116, so they
// are listed and not calculated. Connect and Disconnect share 101, and Apply enables one of the
// two at a time.
int ToolbarMenuCommand(int toolbarCommand) {
    switch (toolbarCommand) {
        case 1125:
        case 1126:
            return 101;
        case 1128:
            return 102;
        case 1129:
            return 103;
        case 1131:
            return 105;
        case 1132:
            return Toolbar::kListParameters;
        case 1134:
            return 107;
        case 1135:
            return 108;
        case 1136:
            return 109;
        case 1141:
            return 111;
        case 1143:
            return 112;
        case 1145:
            return 113;
        case 1146:
            return 114;
        case 1147:
            return 115;
        case 1149:
            return 117;
        case 1151:
            return 116;
        case 1154:
            return 118;
        case 1155:
            return 119;
        case 1156:
            return 120;
        case 1158:
            return 122;
        case 1159:
            return 123;
        default:
            return 0;
    }
}

}  // namespace zolv
