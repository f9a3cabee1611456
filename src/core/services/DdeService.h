// DdeService.h: the program's service for other programs of the same user
// (its request topics and pokes), the client side with its paced queue, and
// the /dde, /ddeserver and /speak commands.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/Settings.h"
#include "script/CommandInterpreter.h"
#include "zolv/platform/Platform.h"

namespace zolv {

inline constexpr std::string_view kDdeVersionReply = "Zolv16 4.52";
inline constexpr std::string_view kTextDdeFailed = "*** DDE Server initiation failed";
inline constexpr std::string_view kTextDdeOff = "*** DDE Server is OFF";
// How long $dde waits for another program's answer.
inline constexpr std::chrono::milliseconds kDdeRequestTimeout{1000};

enum class DdeConnection { NotConnected, Connecting, Connected };

// What the service reads and does elsewhere; every hook may be empty.
struct DdeHooks {
    std::function<std::string()> nickname;
    std::function<DdeConnection()> connection;
    // Open channel windows in window order, and the active window's name.
    std::function<std::vector<std::string>()> channels;
    std::function<std::string()> activeWindowName;
    // A channel's nick list entries in list order; none for no such channel.
    std::function<std::optional<std::vector<std::string>>(std::string_view channel)> members;
    // Runs a command line in the active window when it is a channel or a
    // query, else in the status window.
    std::function<void(std::string_view line)> runInActiveWindow;
    // Runs a command line in the status window.
    std::function<void(std::string_view line)> runInStatus;
    // The channel to join once the coming connection is registered.
    std::function<void(std::string_view channel)> joinAfterConnect;
    std::function<void(std::string_view line)> sendServerLine;  // with its line end
    std::function<void()> raiseFrame;
    // Prints into the status window; `wide` wraps at the window width.
    std::function<void(std::string_view text, int colour, bool wide)> print;
};

class DdeService final : public IpcServerHandler {
public:
    DdeService(Platform& platform, Settings& settings);
    ~DdeService() override;
    DdeService(const DdeService&) = delete;
    DdeService& operator=(const DdeService&) = delete;

    void SetHooks(DdeHooks given) { hooks = std::move(given); }

    // Start-up: the server runs when its stored status is on; a name taken
    // leaves it off silently, any other failure says so.
    void Start();
    void Stop();
    // Registers `name` in place of the current one; false when it did not.
    // A name taken is reported, other failures are left to the caller.
    bool RegisterName(std::string_view name);
    bool Serving() const { return serving; }

    // IpcServerHandler.
    std::optional<std::string> Request(std::string_view topic, std::string_view item) override;
    bool Poke(std::string_view topic, std::string_view item, std::string_view data) override;

    // Client side: queued transactions, sent one at a time at the pace of
    // the DDE delay. `request`: a request whose answer is dropped.
    void Queue(std::string_view service, std::string_view topic, std::string_view item, std::string_view data,
               bool request);
    std::size_t QueueLength() const { return queue.size(); }
    // $dde: our own service is answered here, without the bus; another
    // program's is asked and waited for, at most kDdeRequestTimeout.
    std::optional<std::string> RequestNow(std::string_view service, std::string_view topic, std::string_view item);

    void Register(CommandInterpreter& interpreter);

private:
    struct Transaction {
        std::string service, topic, item, data;
        bool request = false;
    };
    void Step();
    void ArmTimer();
    void ConnectPoke(std::string_view data);
    int DdeCommand(CommandCall& call);
    int DdeServerCommand(CommandCall& call);
    int SpeakCommand(CommandCall& call);
    void Print(std::string_view text, int colour, bool wide = false);

    Platform& platform;
    Settings& settings;
    DdeHooks hooks;
    bool serving = false;
    std::deque<Transaction> queue;
    bool busy = false;
    TimerId timer;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace zolv
