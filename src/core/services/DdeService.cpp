// DdeService.cpp: request topics, pokes, the client queue and the commands.
#include "services/DdeService.h"

#include <algorithm>
#include <chrono>

#include "zolv/util/Ascii.h"

namespace zolv {

namespace {

constexpr std::size_t kMaxChannel = 198;
// Counted in bytes; longer names given to /ddeserver on are cut, not refused.
constexpr std::size_t kMaxCommandName = 50;
constexpr int kColourEvent = 2;
constexpr int kColourWarning = 3;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view SkipBlanks(std::string_view text) {
    const std::size_t at = text.find_first_not_of(' ');
    return at == std::string_view::npos ? std::string_view{} : text.substr(at);
}

// A line poked from outside carries one line only.
std::string_view FirstLine(std::string_view text) { return text.substr(0, text.find_first_of("\r\n")); }

}  // namespace

DdeService::DdeService(Platform& platform, Settings& settings) : platform(platform), settings(settings) {}

// A transaction may finish after this object is gone. Its callback holds a weak pointer to
// `alive`, which expires with the members, and then leaves `busy` alone.
DdeService::~DdeService() {
    *alive = false;
    Stop();
    // The repeating timer's callback captures `this`, so it must not outlive the service.
    if (timer) platform.timers.Stop(timer);
}

// Without a print hook the text is dropped, so the hooks must be set before Start for its failure
// message to show.
void DdeService::Print(std::string_view text, int colour, bool wide) {
    if (hooks.print) hooks.print(text, colour, wide);
}

void DdeService::Start() {
    if (!settings.dde.serverStatus) return;
    switch (platform.ipc.Register(settings.dde.serviceName, *this)) {
        case IpcRegister::Registered:
            serving = true;
            break;
        case IpcRegister::NameTaken:
            break;
        case IpcRegister::NoBus:
            Print(kTextDdeFailed, 1);
            break;
    }
}

// Unregisters only what this object registered, so it can be called again, or after a failed
// start.
void DdeService::Stop() {
    if (serving) platform.ipc.Unregister();
    serving = false;
}

// The old registration goes first, so a failed attempt leaves no service running. The stored name
// is not touched here; DdeServerCommand changes it after success.
bool DdeService::RegisterName(std::string_view name) {
    Stop();
    switch (platform.ipc.Register(name, *this)) {
        case IpcRegister::Registered:
            serving = true;
            return true;
        case IpcRegister::NameTaken:
            Print("*** Warning: DDE name \"" + std::string(name) + "\" is being used by another application",
                  kColourWarning, true);
            return false;
        case IpcRegister::NoBus:
            return false;
    }
    return false;
}

// Also answers RequestNow for our own name. No value means an unknown topic or a USERS request
// that can't be met; an empty string is a real answer, such as CHANNELS with no channel open.
std::optional<std::string> DdeService::Request(std::string_view topic, std::string_view item) {
    const ServerEntry& server = settings.servers.current;
    if (EqualsNoCase(topic, "VERSION")) return std::string(kDdeVersionReply);
    if (EqualsNoCase(topic, "TROUT")) return std::string("WHOP! THWACK! SLAP!");
    // Paths are given as they are: on this system letter case tells files apart.
    if (EqualsNoCase(topic, "INIFILE")) return settings.settingsPath;
    if (EqualsNoCase(topic, "EXENAME")) return platform.env.ProgramPath();
    if (EqualsNoCase(topic, "NICKNAME")) return hooks.nickname ? hooks.nickname() : std::string{};
    if (EqualsNoCase(topic, "SERVERPORT")) return server.host + ":" + std::to_string(server.port);
    if (EqualsNoCase(topic, "SERVER")) return server.host;
    if (EqualsNoCase(topic, "PORT")) return std::to_string(server.port);
    if (EqualsNoCase(topic, "CONNECTED")) {
        switch (hooks.connection ? hooks.connection() : DdeConnection::NotConnected) {
            case DdeConnection::Connecting:
                return std::string("connecting");
            case DdeConnection::Connected:
                return std::string("connected");
            case DdeConnection::NotConnected:
                break;
        }
        return std::string("not connected");
    }
    if (EqualsNoCase(topic, "CHANNELS")) {
        std::string reply;
        const std::string active = hooks.activeWindowName ? hooks.activeWindowName() : std::string{};
        for (const std::string& channel : hooks.channels ? hooks.channels() : std::vector<std::string>{}) {
            if (!reply.empty()) reply += ' ';
            // The active window's channel gets a star: with #b active, "#a" and "#b" give "#a
            // *#b".
            if (EqualsNoCase(channel, active)) reply += '*';
            reply += channel;
        }
        return reply;
    }
    if (EqualsNoCase(topic, "USERS")) {
        if (item.empty() || (item[0] != '#' && item[0] != '&') || !hooks.members) return std::nullopt;
        const auto members = hooks.members(item);
        if (!members) return std::nullopt;
        // The channel name leads the reply, so an empty nick list still gives "#a" and not an
        // empty string.
        std::string reply(item);
        for (const std::string& member : *members) reply += " " + member;
        return reply;
    }
    return std::nullopt;
}

// The return value is true for every topic, so it doesn't tell whether a hook ran.
bool DdeService::Poke(std::string_view topic, std::string_view, std::string_view data) {
    if (EqualsNoCase(topic, "COMMAND")) {
        if (hooks.runInActiveWindow) hooks.runInActiveWindow(FirstLine(data));
    } else if (EqualsNoCase(topic, "CONNECT")) {
        ConnectPoke(FirstLine(data));
    }
    return true;
}

// Fields are told apart by their form, not their position, and an empty one keeps its default.
// ",7000,#a,1" keeps the current host, sets port 7000 and channel #a, and raises the frame.
void DdeService::ConnectPoke(std::string_view data) {
    std::string server = settings.servers.current.host;
    int port = 6667;
    std::string channel;
    bool raise = false;
    while (!data.empty()) {
        const std::size_t comma = data.find(',');
        const std::string_view field = SkipBlanks(data.substr(0, comma));
        data = comma == std::string_view::npos ? std::string_view{} : data.substr(comma + 1);
        if (field.empty()) continue;
        if (field[0] == '#') {
            channel = std::string(field.substr(0, kMaxChannel));
            // Blanks are cut when nothing else follows them: "#a  " becomes "#a", while "#a key"
            // stays whole so that the key goes out with the JOIN.
            const std::size_t blank = channel.find(' ');
            if (blank != std::string::npos && channel.find_first_not_of(' ', blank) == std::string::npos)
                channel.resize(blank);
        } else if (field == "1" || field == "0") {
            // Tested before the digit branch, which would otherwise take "1" as port 1.
            raise = field == "1";
        } else if (IsDigit(field[0])) {
            port = 0;
            // Stops at the first non-digit or once the value reaches 65536. The largest possible
            // result is 65535 * 10 + 9 = 655359, so a long run of digits can't overflow the int.
            for (std::size_t i = 0; i < field.size() && IsDigit(field[i]) && port < 65536; ++i)
                port = port * 10 + (field[i] - '0');
        } else if (server.find('.') != std::string::npos) {
            server = std::string(field);
        }
    }
    // Cuts at the first space, so no further word slips in ahead of the port in the /server line.
    // Without a space, find gives npos and min keeps the full size.
    server.resize(std::min(server.size(), server.find(' ')));
    const DdeConnection state = hooks.connection ? hooks.connection() : DdeConnection::NotConnected;
    // A link to the same host is reused, whatever port was given. While it is still connecting the
    // channel is left for later; once connected, the JOIN goes out at once.
    if (state != DdeConnection::NotConnected && EqualsNoCase(server, settings.servers.current.host)) {
        if (state == DdeConnection::Connecting) {
            if (hooks.joinAfterConnect) hooks.joinAfterConnect(channel);
        } else if (!channel.empty() && hooks.sendServerLine) {
            hooks.sendServerLine("JOIN " + channel + "\n");
        }
    } else {
        // Handed over before /server runs, so the channel is already known when the new connection
        // begins.
        if (hooks.joinAfterConnect) hooks.joinAfterConnect(channel);
        if (hooks.runInStatus)
            hooks.runInStatus(server.empty() ? std::string("/server")
                                             : "/server " + server + " " + std::to_string(port));
    }
    if (raise && hooks.raiseFrame) hooks.raiseFrame();
}

void DdeService::Queue(std::string_view service, std::string_view topic, std::string_view item, std::string_view data,
                       bool request) {
    // The views are copied, since the transaction may be sent long after the caller's text is
    // gone.
    queue.push_back({std::string(service), std::string(topic), std::string(item), std::string(data), request});
    // With a timer running, the new entry waits for a tick. Otherwise it is tried now: if A is
    // still in flight when B arrives, Step finds `busy` set and arms the timer, and a tick after A
    // finishes sends B.
    if (!timer) Step();
}

void DdeService::ArmTimer() {
    // One timer serves the whole queue. A changed delay takes effect when the next timer is
    // started.
    if (timer) return;
    const int delay = std::max(0, int(settings.options[Opt::DdeDelay]));
    timer = platform.timers.Start(std::chrono::milliseconds(delay), Repeat::Every, [this] { Step(); });
}

void DdeService::Step() {
    // The entry stays at the front while the previous transaction is unfinished; the timer brings
    // Step back to it.
    if (busy) {
        if (!queue.empty()) ArmTimer();
        return;
    }
    if (queue.empty()) {
        if (timer) platform.timers.Stop(timer);
        timer = {};
        return;
    }
    // Moved out before the pop, which destroys the front element.
    const Transaction next = std::move(queue.front());
    queue.pop_front();
    // A transaction lacking its service, topic or item is dropped unsent, without setting `busy`.
    if (!next.service.empty() && !next.topic.empty() && !next.item.empty()) {
        // Set before the call: a callback that ran inside it would clear the flag, and setting it
        // afterwards would block the queue for good.
        busy = true;
        std::weak_ptr<bool> life = alive;
        auto finished = [this, life] {
            if (!life.expired()) busy = false;
        };
        if (next.request) {
            // The answer is thrown away; the callback serves to release the queue.
            platform.ipc.Request(next.service, next.topic, next.item,
                                 [finished](std::optional<std::string>) { finished(); });
        } else {
            platform.ipc.Poke(next.service, next.topic, next.item, next.data, [finished](bool) { finished(); });
        }
    }
    // No timer is kept for an empty queue, even with a transaction in flight; Queue starts one
    // again if it is needed.
    if (queue.empty()) {
        if (timer) platform.timers.Stop(timer);
        timer = {};
    } else {
        ArmTimer();
    }
}

// Our own name is answered directly only while we serve. Otherwise even that name goes over the
// bus, as another program may hold it.
std::optional<std::string> DdeService::RequestNow(std::string_view service, std::string_view topic,
                                                  std::string_view item) {
    // Asking ourselves over the bus would wait on our own answer.
    if (serving && EqualsNoCase(service, settings.dde.serviceName)) return Request(topic, item);
    return platform.ipc.RequestAndWait(service, topic, item, kDdeRequestTimeout);
}

int DdeService::DdeCommand(CommandCall& call) {
    std::size_t first = 1;
    const bool request = call.Word(1) == "-r";
    if (request) first = 2;
    // The count includes the command word. A poke needs service and topic, so at least 3 words;
    // "-r" shifts them by one and makes the item compulsory, so at least 5.
    if (call.Count() < first + 2 || (request && call.Count() < first + 3)) {
        Print("* /dde: insufficient parameters", kColourEvent);
        return kRunCompleted;
    }
    // The stand-by item lets "/dde a b" through, since Step drops transactions with an empty item.
    const std::string_view item = call.Count() > first + 2 ? call.Word(first + 2) : std::string_view("ITEM");
    // In "/dde a b c d e" the data runs from "d" to the end. With "-r" it is queued too, but Step
    // doesn't send it.
    const std::string data = call.Count() > first + 3 ? call.Joined(first + 3) : std::string{};
    Queue(call.Word(first), call.Word(first + 1), item, data, request);
    return kRunCompleted;
}

int DdeService::DdeServerCommand(CommandCall& call) {
    const std::string_view word = call.Word(1);
    if (EqualsNoCase(word, "on")) {
        // An own copy, so that cutting it leaves the setting alone until registration succeeds.
        std::string name(call.Count() > 2 ? call.Word(2) : std::string_view(settings.dde.serviceName));
        name.resize(std::min(name.size(), kMaxCommandName));
        if (RegisterName(name)) {
            settings.dde.serviceName = name;
        } else if (!serving) {
            Print(kTextDdeFailed, 1);
        }
    } else if (EqualsNoCase(word, "off")) {
        Stop();
    }
    // Printed for every word, or none, so a plain /ddeserver shows the state and a failed "on"
    // ends with the OFF line.
    Print(serving ? "*** DDE Server is ON (" + settings.dde.serviceName + ")" : std::string(kTextDdeOff), 1);
    return kRunCompleted;
}

int DdeService::SpeakCommand(CommandCall& call) {
    if (call.Count() < 2) {
        Print("*** /speak: No text specified", 1);
        return kRunCompleted;
    }
    // No speech service answers on this desktop: the message cannot go out.
    platform.ui.Beep();
    Print("* /speak: Error sending DDE message", 1);
    return kRunCompleted;
}

// The handlers capture `this` and are not withdrawn by the destructor, so the service must outlive
// any use of these commands.
void DdeService::Register(CommandInterpreter& interpreter) {
    interpreter.RegisterCommand("dde", [this](CommandCall& call) { return DdeCommand(call); });
    interpreter.RegisterCommand("ddeserver", [this](CommandCall& call) { return DdeServerCommand(call); });
    interpreter.RegisterCommand("speak", [this](CommandCall& call) { return SpeakCommand(call); });
}

}  // namespace zolv
