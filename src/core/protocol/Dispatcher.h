// Dispatcher.h: routes each assembled server line to its handler and keeps the state the replies feed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/Settings.h"
#include "protocol/Ctcp.h"
#include "protocol/Notify.h"
#include "protocol/ProtocolWindows.h"
#include "protocol/ServerMessage.h"
#include "remote/AddressList.h"
#include "remote/IgnoreList.h"
#include "remote/OpLists.h"
#include "remote/RemoteEvents.h"
#include "ui/ChannelsListFilter.h"
#include "zolv/platform/Platform.h"

namespace zolv {

inline constexpr std::string_view kRawLogName = "raw.log";
inline constexpr std::string_view kChannelsFileName = "channels.txt";
inline constexpr std::string_view kChannelsListWindow = "Channels List";
inline constexpr std::string_view kMessageWindow = "Message Window";

// The event sounds the handlers play.
enum class EventSound { Query, Notice, Invite, Send };

// The subsystems the handlers call into; each may be left null, and a null
// one behaves as an empty list ("show as usual", "not ignored").
struct ProtocolParts {
    RemoteEvents* remote = nullptr;
    IgnoreList* ignore = nullptr;
    AddressList* addresses = nullptr;
    OpLists* opLists = nullptr;
    CtcpHandler* ctcp = nullptr;
    NotifyList* notify = nullptr;
};

// What the user information dialog collects from a silent WHOIS.
struct UserInfo {
    std::string nick;  // empty: nothing is being collected
    std::string realName;
    std::string address;  // user@host
    std::string server;
    std::string operatorLine;
    std::string awayMessage;
    std::string idle;
    std::string channels;
    bool channelsSeen = false;
};

// One entry of a channel LIST as the channels list window shows it.
struct ChannelsListRow {
    std::string text;  // " %s\t%s\t%s" or " %s\t%s"
};

// Hooks to windows and dialogs that other parts own. Every hook may be empty.
struct ProtocolHooks {
    // Plays an event sound; without it the mode of the sound option decides
    // between the event beep and the wave file.
    std::function<void(EventSound sound)> playSound;
    // The event beep: a sequence of beeps; without it a single beep.
    std::function<void()> eventBeep;
    // The user information dialog: whether it is open, opening it with the
    // collected fields (after 318), and its status line (401 while open).
    std::function<bool()> userInfoDialogOpen;
    std::function<void(const UserInfo& info)> openUserInfo;
    std::function<void(std::string_view text)> userInfoStatus;
    // The channel central dialog waiting for a ban list (367/368).
    std::function<bool(std::string_view channel)> banListWanted;
    std::function<void(std::string_view channel, const std::vector<std::string>& bans)> openChannelCentral;
    // The pending WHOIS requests of the ban and user-list commands and of
    // /finger. Offer311 returns true when a request takes the reply; Holds
    // tells whether replies for the nick are consumed; End318 returns true
    // when it ended or started a look-up for the nick; NoSuchNick cancels.
    std::function<bool(const ServerMessage& message)> offerWhoisUser;
    std::function<bool(std::string_view nick)> holdsWhois;
    std::function<bool(std::string_view nick)> endWhois;
    std::function<void(std::string_view nick)> noSuchNick;
    // /play entries addressed to a nick or channel are dropped (401, 403, 404).
    std::function<void(std::string_view target)> dropPlayEntries;
    // The URL catcher (328), the links window (365) and the toolbar's list button.
    std::function<void(std::string_view url)> catchUrl;
    std::function<void(const std::vector<std::string>& links)> showLinks;
    std::function<void()> enableListButton;
    // Registration on 376/422 beyond the connection's own steps.
    std::function<void()> motdDone;
};

class Dispatcher {
public:
    Dispatcher(Platform& platform, Settings& settings, ProtocolWindows& windows, ProtocolServer& server,
               ProtocolParts parts = {}, ProtocolHooks hooks = {});
    ~Dispatcher();
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    void SetHooks(ProtocolHooks hooks) { this->hooks = std::move(hooks); }
    const ProtocolHooks& Hooks() const { return hooks; }
    void SetParts(ProtocolParts parts);
    // The remote lists the handlers fire (an empty one when none is wired).
    RemoteEvents& Remote() { return *parts.remote; }
    AddressList& Addresses() { return *parts.addresses; }
    // An event sound as its option says (beeps, the wave file or nothing).
    void PlayEventSound(EventSound sound) { PlaySound(sound); }

    // One assembled line, without its line end.
    void DispatchServerLine(std::string_view line);
    // The numeric handler; the message is the line being dispatched.
    void HandleNumericReply(int number, std::size_t trailingIndex);

    // The debug command: "on" starts raw logging, anything else stops it,
    // nothing only reports.
    void DebugCommand(std::string_view parameter);
    bool RawLogging() const { return rawLogging; }
    // Appends a received line to the raw log while raw logging is on. Only
    // what the server sent is written, so a SASL payload (PLAIN's account and
    // password in base64) never is: the server's side of that exchange is
    // "AUTHENTICATE +" and numerics.
    void LogRawLine(std::string_view line) {
        if (rawLogging) WriteRawLog(line);
    }

    // Operator status now (delayBase 0) or after 4 to 10 seconds (7).
    void QueueAutoOp(int delayBase, std::string_view channel, std::string_view nick);
    void CancelAutoOps(std::string_view nick);
    // Operator status after exactly `seconds`, if the nick still lacks it then.
    void ScheduleOp(int seconds, std::string_view channel, std::string_view nick) {
        autoOps.push_back({std::string(channel), std::string(nick), seconds});
    }
    // The one-second tick: counts the delayed auto-ops down.
    void OnSecondTick();
    std::size_t QueuedAutoOps() const { return autoOps.size(); }

    // A new connection starts: per-connection state is dropped.
    void ResetForConnect();
    // The connection is established: no NAMES list is being received.
    void OnEstablished() { namesChannel.clear(); }

    // Whether the current line's sender is ignored for `kind`.
    bool IgnoredSender(std::string_view kind) const;

    // Read by other parts.
    const std::deque<std::string>& LastPrivateSenders() const { return lastSenders; }
    const std::string& LastInvitedChannel() const { return lastInvited; }
    const std::string& UserModeText() const { return ownModes; }
    bool Away() const { return awayState; }
    // /away marks the state at once; the server's 305 or 306 confirms it.
    void SetAway(bool away) { awayState = away; }
    const ServerMessage& CurrentMessage() const { return message; }
    // The silent WHOIS for the user information dialog.
    void CollectUserInfo(std::string_view nick);
    const UserInfo& CollectedUserInfo() const { return userInfo; }
    void ClearUserInfo() { userInfo = {}; }
    void ClearBanList() { banList.clear(); }
    // The channels list being received or last received, and its window.
    bool ChannelsListActive() const { return channelsListActive; }
    // A LIST request is going out: the list counts as arriving from now on
    // (the toolbar's list button goes off), and an open list window is
    // emptied for the reply and brought forward.
    void ChannelsListRequested();
    const std::vector<ChannelsListRow>& ChannelsListRows() const { return channelRows; }
    const std::vector<std::string>& ChannelsListSaved() const { return channelSaved; }
    const std::vector<std::string>& Links() const { return links; }
    // The filter words of the next channel LIST (the match text and the hide
    // text as the list parameters hold them, split at spaces).
    // The match and hide texts (plain) the next listing and ApplyChannelFilter use.
    void SetChannelsListFilter(std::string_view match, std::string_view hide);
    // Filters the entries again (the first is the header) and shows those
    // that pass, opening the list window when it is closed; nothing while a
    // listing arrives.
    void ApplyChannelFilter(std::vector<std::string> saved);
    const std::string& ChannelsListMatch() const { return matchText; }

private:
    struct Output {
        WindowId window;
        std::string text;
        int colour = 0;
        bool separatorBefore = false;
        bool separatorAfter = false;
        PrintOptions options;
    };
    struct AutoOp {
        std::string channel;
        std::string nick;
        int countdown = 0;
    };

    // Options by caption.
    bool Option(Opt option) const;
    bool EventsOn() const { return Option(Opt::RemoteEvents); }
    bool TimestampOn() const { return Option(Opt::TimestampEvents); }

    std::string Stamp(std::string text) const;
    void PrintFrom(long k);
    void Emit(WindowId window, std::string_view text, int colour, bool separators, PrintOptions options = {});
    bool Fire(std::string_view name, RemoteEventInput input);
    void PlaySound(EventSound sound);
    void WriteRawLog(std::string_view line);
    bool IsOwnNick(std::string_view nick, bool exact) const;
    ChannelState* ChannelOf(std::string_view name, WindowId* window = nullptr);
    void DropAddressUnlessShared(std::string_view nick);

    // Answers a PING, echoing word `parameter` (its token) when present.
    void Ping(std::size_t parameter);
    void OnInvite();
    void OnJoin();
    void OnKick();
    void OnKill();
    void OnMode();
    void OnNick();
    void OnNotice();
    void OnPart();
    void OnPrivmsg();
    void OnQuit();
    void OnTopic();
    // Replies that only servers with the matching capability send.
    void OnAway();
    void OnChghost();
    void OnInviteNotify();
    void RememberSender(std::string_view nick);

    // Numerics.
    bool HandleWhois(int number);
    void HandleChannelModes();
    void HandleJoinFailure(int number);
    void ChannelsListStart();
    void ChannelsListEntry();
    void ChannelsListEnd();
    std::string ChannelsListCaption() const;
    // Finds or opens the list window and empties its rows; false (and the
    // error in the status window) when it cannot be opened.
    bool PrepareChannelsListWindow();
    void CloseChannelsFile();
    void NotifyChannelsList(ListChange change);
    // Shown entries reach the list in batches: sorted among themselves, then
    // merged, so a listing of many thousands costs one pass per batch.
    void FlushChannelRows();
    void PrintFromBeforeTrailing(std::size_t wordsBefore);

    Platform& platform;
    Settings& settings;
    ProtocolWindows& windows;
    ProtocolServer& server;
    ProtocolParts parts;
    ProtocolHooks hooks;
    NullRemoteEvents nullRemote;
    NullIgnoreList nullIgnore;
    NullAddressList nullAddresses;
    NullOpLists nullOpLists;
    NullCtcpHandler nullCtcp;
    NullNotifyList nullNotify;

    ServerMessage message;
    // The time the server stamped the current line with (server-time), in
    // seconds since 1970; none for a line without one.
    std::optional<std::int64_t> lineTime;
    Output out;
    bool rawLogging = false;
    std::deque<AutoOp> autoOps;
    std::uint64_t randomState;
    std::deque<std::string> lastSenders;
    std::string lastInvited;
    std::string ownModes = "[+]";
    std::string namesChannel;

    // Reply blocks and per-connection state of the numerics.
    bool whoisActive = false;
    bool whoListActive = false;
    bool statsActive = false;
    bool infoActive = false;
    bool linksActive = false;
    bool topicShown = false;
    bool awayState = false;
    bool channelsListActive = false;
    UserInfo userInfo;
    std::vector<std::string> links;
    std::vector<std::string> banList;
    WindowId channelsWindow;
    std::vector<ChannelsListRow> channelRows;
    std::vector<ChannelsListRow> pendingRows;
    TimerId pendingTimer;
    std::vector<std::string> channelSaved;
    std::string matchText;
    std::string hideText;
    ChannelFilter channelFilter;
    std::FILE* channelsFile = nullptr;
    int channelsShown = 0;
    int channelsTotal = 0;
};

}  // namespace zolv
