// Numerics.cpp: numeric replies: registration, WHOIS, NAMES, topics, modes, lists and errors.
#include "protocol/Dispatcher.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>

#include "net/DnsLookup.h"
#include "protocol/Formats.h"
#include "zolv/util/Ascii.h"
#include "zolv/util/Utf8.h"

namespace zolv {

namespace {

constexpr int kColourError = 3;
constexpr std::size_t kMaxUserInfoField = 150;
constexpr std::size_t kMaxUserInfoChannels = 250;
// The limit for the topic kept in ChannelState, whose header promises at most 246 bytes. The topic
// line printed for 332 comes from the message itself and is not cut by it.
constexpr std::size_t kMaxTopic = 246;

// The limit counts bytes, not characters. With a limit of 246, a text of 246 bytes comes back
// whole, and one of 247 is shortened to the position CutPoint gives.
std::string Cut(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    return std::string(text.substr(0, CutPoint(text, limit)));
}

// Shown channels wait for at most this many others, or this long.
constexpr std::size_t kChannelRowBatch = 2000;
constexpr std::chrono::milliseconds kChannelRowDelay{100};

}  // namespace

// The texts are just stored here. They take effect when ChannelsListStart or ApplyChannelFilter
// builds channelFilter from them, so a change during a listing leaves that listing's filter as it
// was.
void Dispatcher::SetChannelsListFilter(std::string_view match, std::string_view hide) {
    matchText.assign(match);
    hideText.assign(hide);
}

// The whole record is reset first, so that no field, nor channelsSeen, survives from an earlier
// query. The nick set here is what HandleWhois compares replies with to collect them instead of
// printing.
void Dispatcher::CollectUserInfo(std::string_view nick) {
    userInfo = {};
    userInfo.nick.assign(nick);
}

// P: from the word before the trailing one, or the whole line without one.
void Dispatcher::PrintFromBeforeTrailing(std::size_t wordsBefore) {
    const std::size_t trailing = message.TrailingIndex();
    if (trailing == 0) {
        PrintFrom(0);
        return;
    }
    // With the trailing word at 4 and wordsBefore 1, printing starts at word 3. With the trailing
    // word at 1 and wordsBefore 2 it starts at 0, as the unsigned subtraction would wrap.
    PrintFrom(trailing >= wordsBefore ? static_cast<long>(trailing - wordsBefore) : 0);
}

// Words count from the sender at 0, so the nick addressed is word 2 and the first argument word 3.
// A case sets separators, options and text in `out` first and calls a print helper last, because
// the helper prints with what is set by then. Where o.text alone makes the line, PrintFrom gets
// -1.
void Dispatcher::HandleNumericReply(int number, std::size_t trailingIndex) {
    (void)trailingIndex;  // the message carries it
    Output& o = out;
    auto T = [&] { PrintFrom(message.HasTrailing() ? static_cast<long>(message.TrailingIndex()) : -1); };
    // Keeps the word that says what the text is about: in a 403 the channel is word 3 and the text
    // word 4, so the line starts with the channel.
    auto P = [&] { PrintFromBeforeTrailing(1); };
    auto both = [&] { o.separatorBefore = o.separatorAfter = true; };

    // These replies may belong to the user info collector, a hook or the /dns look-up, so
    // HandleWhois decides who gets them. Its result is not needed here, as none of these numbers
    // has a case below.
    if (number == 301 || number == 311 || number == 312 || number == 313 || number == 317 || number == 318 ||
        number == 319 || number == 401) {
        HandleWhois(number);
        return;
    }
    // No return here: after the notify list has read the 005, the default case still prints it.
    if (number == 5) parts.notify->OnIsupport(message);
    // A false result means the notify list did not consume the reply, which then goes on to the
    // default case and is printed.
    if (number >= 730 && number <= 734 && parts.notify->HandleMonitorReply(number, message)) return;
    switch (number) {
        case 1:
            server.OnWelcome(message.Word(0), message.Word(2));
            o.separatorBefore = true;
            T();
            return;
        case 2:
        case 3:
        case 257:
        case 258:
        case 372:
        case 377:
        case 412:
        case 431:
            T();
            return;
        case 4:
            PrintFrom(3);
            return;
        case 206:
            o.options.wrapToWidth = true;
            PrintFrom(3);
            return;
        case 211:
        case 212:
        case 213:
        case 214:
        case 215:
        case 216:
        case 218:
        case 241:
        case 242:
        case 243:
        case 244:
            // The flag marks a run of statistics lines: the first puts a separator before the run,
            // the following ones print without, and 219 closes the run and clears the flag.
            if (!statsActive) {
                statsActive = true;
                o.separatorBefore = true;
            }
            PrintFrom(3);
            return;
        case 219:
            statsActive = false;
            o.separatorAfter = true;
            P();
            return;
        case 221:
            // Modes reported for another nick leave the caption alone, but the line is printed in
            // either case. A word 3 of "+i" is kept as "[+i]".
            if (EqualsNoCase(message.Word(2), server.OwnNick())) {
                ownModes = "[" + std::string(message.Word(3)) + "]";
                server.UpdateStatusCaption();
            }
            both();
            PrintFrom(2);
            return;
        case 250:
        case 391:
            both();
            T();
            return;
        case 251:
        case 256:
        case 265:
            o.separatorBefore = true;
            T();
            return;
        case 255:
        case 259:
        case 266:
            o.separatorAfter = true;
            T();
            return;
        case 303:
            // An ISON the user sent himself: the own nick and the list.
            if (parts.notify->HandleIsonReply(message)) return;
            both();
            PrintFrom(2);
            return;
        case 305:
        case 306:
            awayState = number == 306;
            both();
            P();
            return;
        case 421:
            both();
            P();
            return;
        case 314:
            o.separatorBefore = true;
            PrintFrom(3);
            return;
        case 315:
            whoListActive = false;
            o.separatorAfter = true;
            P();
            return;
        case 321:
            ChannelsListStart();
            return;
        case 322:
            ChannelsListEntry();
            return;
        case 323:
            ChannelsListEnd();
            return;
        case 324:
            HandleChannelModes();
            return;
        // Prints nothing, whether or not the URL in word 4 goes to the catcher.
        case 328:
            if (Option(Opt::UrlCatcher) && hooks.catchUrl && message.HasWord(4)) hooks.catchUrl(message.Word(4));
            return;
        // The creation time of a channel is swallowed here, since the default case would print it.
        case 329:
            return;
        case 332: {
            WindowId window;
            // Without an open window for the channel there is no state to update, as after a TOPIC
            // query about a channel the user is not in; the topic is still printed.
            if (ChannelState* state = ChannelOf(message.Word(3), &window)) {
                state->topic = Cut(message.Word(4), kMaxTopic);
                windows.SetTitle(window, ChannelTitle(windows.NameOf(window), state->modes, state->topic));
            }
            o.separatorBefore = true;
            o.options.wrapToWidth = true;
            P();
            // Leaves the group open, without a separator after the topic. A 333 that follows adds
            // just the closing separator, while a 353 or 366 starts a group of its own; each of
            // them clears the flag.
            topicShown = true;
            return;
        }
        case 333: {
            // A missing time, or one of 1000 or less such as 0, is not taken for a date, and the
            // line is dropped. topicShown then stays set for the 353 or 366 that may follow.
            if (!message.HasWord(5) || LeadingNumber(message.Word(5)) < 1001) return;
            const LocalTime when = platform.clock.ToLocal(LeadingNumber(message.Word(5)));
            o.text = std::string(message.Word(3)) + " topic set by " + std::string(message.Word(4)) + " on " +
                     SignOnTimeText(when);
            o.separatorAfter = true;
            if (topicShown)
                topicShown = false;
            else
                o.separatorBefore = true;
            PrintFrom(-1);
            return;
        }
        case 263:
            // A server too busy for LIST answers this instead of a listing;
            // the list is then not arriving, and its button comes back.
            if (channelsListActive && EqualsNoCase(message.Word(3), "LIST")) {
                channelsListActive = false;
                CloseChannelsFile();
                if (hooks.enableListButton) hooks.enableListButton();
            }
            P();
            return;
        case 334:
            // Unlike 263, this looks at no command word: a 334 during a listing ends it, closes
            // the file and tells the list button's hook.
            if (channelsListActive) {
                channelsListActive = false;
                CloseChannelsFile();
                if (hooks.enableListButton) hooks.enableListButton();
            }
            PrintFrom(3);
            return;
        case 341:
            both();
            o.text = std::string(message.Word(3)) + " has been invited to " + std::string(message.Word(4));
            PrintFrom(-1);
            return;
        case 351:
            both();
            PrintFromBeforeTrailing(2);
            return;
        // 443 needs two words before its text, the nick and the channel, to say who is already on
        // which channel.
        case 443:
            PrintFromBeforeTrailing(2);
            return;
        case 352: {
            if (!whoListActive) {
                whoListActive = true;
                o.separatorBefore = true;
            }
            o.options.wrapToWidth = true;
            o.text = std::string(message.Word(3)) + " " + std::string(message.Word(7)) + " " +
                     std::string(message.Word(8)) + " " + std::string(message.Word(4)) + "@" +
                     std::string(message.Word(5)) + " :";
            PrintFrom(9);
            return;
        }
        case 353: {
            // The channel is the word before the trailing nick list.
            const std::size_t trailing = message.TrailingIndex();
            // Guards the subtraction below: with no trailing word the index is 0, and 0 - 1 would
            // wrap to a huge unsigned index.
            if (trailing >= 1) {
                const std::string_view channel = message.Word(trailing - 1);
                if (ChannelState* state = ChannelOf(channel)) {
                    NickList& nicks = state->nicks;
                    nicks.BeginUpdate();
                    // A long nick list arrives in several 353 replies. The first one for a channel
                    // empties the old list and notes the name; the next ones for the same channel
                    // find it noted and add to the list.
                    if (!EqualsNoCase(namesChannel, channel)) {
                        nicks.Clear();
                        namesChannel.assign(channel);
                    }
                    AddNamesWords(nicks, message.Word(trailing));
                    nicks.EndUpdate();
                }
                // Continuation lines are indented past the channel name and one blank: 6 for
                // "#chat", and 25, the most PrintOptions allows, for names of 24 bytes or more.
                o.options.indent = static_cast<int>(std::min<std::size_t>(channel.size() + 1, 25));
            }
            // The names start a group with their own separator, so the 366 that ends them must not
            // add another one before itself.
            topicShown = false;
            o.separatorBefore = true;
            o.options.wrapToWidth = true;
            P();
            return;
        }
        case 366:
            // Once the name is forgotten, the next 353 for the same channel counts as a first one
            // and rebuilds the nick list instead of adding to it.
            namesChannel.clear();
            if (topicShown) {
                topicShown = false;
                o.separatorBefore = true;
            }
            o.separatorAfter = true;
            P();
            return;
        case 364:
            // The first 364 of a run drops the links of the previous one, which are kept after
            // 365. Entries are gathered for the showLinks hook and not printed one by one.
            if (!linksActive) {
                linksActive = true;
                links.clear();
                windows.PrintSeparator(windows.StatusWindow());
                windows.PrintText(windows.StatusWindow(), "Retrieving links...", 0, {});
            }
            links.push_back(std::string(message.Word(3)) + "," + std::string(message.Word(4)) + "," +
                            std::string(message.Word(5)));
            return;
        case 365:
            // Without any 364 the server sent no links: never show the last list again.
            if (!linksActive) links.clear();
            if (hooks.showLinks) hooks.showLinks(links);
            linksActive = false;
            windows.PrintText(windows.StatusWindow(), "End of /LINKS", 0, {});
            windows.PrintSeparator(windows.StatusWindow());
            return;
        case 367:
            // While the hook wants this channel's bans, the masks are gathered without printing.
            // The 368 then hands them to Channel Central and empties banList, so the next query
            // does not start with old masks.
            if (hooks.banListWanted && hooks.banListWanted(message.Word(3))) {
                banList.emplace_back(message.Word(4));
                return;
            }
            PrintFrom(3);
            return;
        case 368:
            if (hooks.banListWanted && hooks.banListWanted(message.Word(3))) {
                if (hooks.openChannelCentral) hooks.openChannelCentral(message.Word(3), banList);
                banList.clear();
                return;
            }
            o.separatorAfter = true;
            P();
            return;
        case 369:
        case 394:
            o.separatorAfter = true;
            P();
            return;
        case 371:
            if (!infoActive) {
                infoActive = true;
                o.separatorBefore = true;
            }
            PrintFrom(3);
            return;
        case 374:
            infoActive = false;
            o.separatorAfter = true;
            T();
            return;
        case 375:
            both();
            T();
            return;
        case 376:
        case 422:
            // 422 says there is no MOTD, so it has to trigger the same steps as the end of one;
            // otherwise they would not run on such a server. It also stands alone, hence both
            // separators, where 376 closes what 375 began.
            server.OnMotdDone();
            if (hooks.motdDone) hooks.motdDone();
            if (number == 376)
                o.separatorAfter = true;
            else
                both();
            T();
            return;
        case 392:
            o.separatorBefore = true;
            PrintFrom(0);
            return;
        case 403:
        case 404:
            if (hooks.dropPlayEntries) hooks.dropPlayEntries(message.Word(3));
            both();
            P();
            return;
        case 405:
        case 471:
        case 473:
        case 474:
        case 475:
            HandleJoinFailure(number);
            return;
        case 432:
        case 433:
            // Only during registration does a refusal pick the other nick;
            // afterwards it answers the user's own NICK command.
            if (server.Registering()) server.OnNickRefused();
            both();
            P();
            return;
        case 436:
            o.colour = kColourError;
            both();
            o.text = "Nickname collision!";
            PrintFrom(-1);
            return;
        default:
            P();
            return;
    }
}

// The order decides who gets a reply: 401 comes first, then silent collection for the nick given
// to CollectUserInfo, then the hooks and the /dns look-up, and printing last. True means the
// number was dealt with, even if nothing was printed.
bool Dispatcher::HandleWhois(int number) {
    Output& o = out;
    const std::string_view nick = message.Word(3);
    const bool dialogOpen = hooks.userInfoDialogOpen && hooks.userInfoDialogOpen();
    // Collecting stops while the dialog is open: replies for the same nick then take the ordinary
    // path and are printed unless a hook or the look-up claims them.
    const bool silent = !dialogOpen && !userInfo.nick.empty() && EqualsNoCase(nick, userInfo.nick);
    DnsLookup* dns = server.Dns();

    if (number == 401) {
        // A 401 also answers a message sent to an absent nick, so the notify list hears of it
        // whoever caused it.
        parts.notify->NickGone(nick);
        if (hooks.dropPlayEntries) hooks.dropPlayEntries(nick);
        if (!userInfo.nick.empty() && EqualsNoCase(nick, userInfo.nick)) {
            if (dialogOpen) {
                if (hooks.userInfoStatus) hooks.userInfoStatus("No such user on IRC");
                return true;
            }
            // Clearing the record ends the collection, so later WHOIS replies for this nick are
            // printed again.
            userInfo = {};
            o.separatorBefore = true;
            PrintFromBeforeTrailing(1);
            return true;
        }
        if (dns) dns->OnNoSuchNick(nick);
        if (hooks.noSuchNick) hooks.noSuchNick(nick);
        o.separatorBefore = true;
        PrintFromBeforeTrailing(1);
        return true;
    }

    if (silent) {
        switch (number) {
            case 311:
                userInfo.address = std::string(message.Word(4)) + "@" + std::string(message.Word(5));
                // Word 6 of a 311 is a fixed "*", which is why the real name is word 7.
                userInfo.realName = Cut(message.Word(7), kMaxUserInfoField);
                break;
            case 312:
                userInfo.server = std::string(message.Word(4)) + " " + std::string(message.Word(5));
                break;
            case 313:
                userInfo.operatorLine = Cut(message.Word(4), kMaxUserInfoField);
                break;
            case 317:
                userInfo.idle = Cut(message.Word(4), kMaxUserInfoField);
                break;
            case 319:
                // A user on many channels gets several 319 replies. The first fills the field, cut
                // to 250 bytes at most, and the others are dropped.
                if (!userInfo.channelsSeen) {
                    userInfo.channels = Cut(message.Word(4), kMaxUserInfoChannels);
                    userInfo.channelsSeen = true;
                }
                break;
            case 301:
                userInfo.awayMessage = Cut(message.Word(4), kMaxUserInfoField);
                break;
            case 318:
                whoisActive = false;
                // The record is not cleared after the hand-over: its nick is what a later 401 is
                // compared with while the dialog is open.
                if (hooks.openUserInfo) hooks.openUserInfo(userInfo);
                break;
        }
        return true;
    }

    // A claimed nick has its 312, 313, 317, 319 and 301 swallowed below. 311 and 318 do not test
    // this, because they are offered to the claimants themselves.
    const bool held = (hooks.holdsWhois && hooks.holdsWhois(nick)) || (dns && dns->TakesWhoisFor(nick));
    o.options.wrapToWidth = true;
    switch (number) {
        case 311: {
            // The hook is asked before the look-up, and the first to accept ends the handling.
            // Just an unclaimed 311 marks a printed WHOIS as running and reports the nick as seen.
            if (hooks.offerWhoisUser && hooks.offerWhoisUser(message)) return true;
            if (dns && dns->OfferWhoisUser(nick, message.Word(4), message.Word(5))) return true;
            whoisActive = true;
            parts.notify->NickSeen(nick);
            o.separatorBefore = true;
            o.text = std::string(nick) + " is " + std::string(message.Word(4)) + "@" + std::string(message.Word(5));
            PrintFrom(6);
            return true;
        }
        case 312:
            if (held) return true;
            o.text = std::string(nick) + " using " + std::string(message.Word(4));
            if (!message.Word(5).empty()) o.text += " " + std::string(message.Word(5));
            PrintFrom(-1);
            return true;
        case 313:
            if (held) return true;
            PrintFromBeforeTrailing(1);
            return true;
        case 317: {
            if (held) return true;
            const long idle = LeadingNumber(message.Word(4));
            // A negative number is taken as 0 first, since converting it to the unsigned type
            // would give an enormous idle time.
            o.text = std::string(nick) + " has been idle " + IdleTimeText(idle > 0 ? std::uint64_t(idle) : 0);
            const std::string_view signOn = message.Word(5);
            // Some servers leave out the sign-on time, and word 5 is then the closing text
            // "seconds idle". The digit test keeps that text from being read as a time.
            if (!signOn.empty() && signOn[0] >= '0' && signOn[0] <= '9')
                o.text += ", signed on " + SignOnTimeText(platform.clock.ToLocal(LeadingNumber(signOn)));
            PrintFrom(-1);
            return true;
        }
        case 319:
            if (held) return true;
            o.text = std::string(nick) + " on " + std::string(message.Word(4));
            PrintFrom(-1);
            return true;
        case 301:
            if (held) return true;
            // Within a WHOIS the away line belongs to the group 311 opened and gets no separators.
            // As the answer to a message sent to an away user it stands alone and gets both.
            if (whoisActive) {
                whoisActive = false;
            } else {
                o.separatorBefore = o.separatorAfter = true;
            }
            o.text = std::string(nick) + " is away:";
            PrintFrom(4);
            return true;
        case 318:
            // The end is offered to the hook and then to the look-up, so that a claimed WHOIS
            // finishes without a line on the screen.
            if (hooks.endWhois && hooks.endWhois(nick)) return true;
            if (dns && dns->OnWhoisEnd(nick)) return true;
            whoisActive = false;
            o.separatorAfter = true;
            PrintFromBeforeTrailing(1);
            return true;
    }
    return false;
}

void Dispatcher::HandleChannelModes() {
    WindowId window;
    ChannelState* state = ChannelOf(message.Word(3), &window);
    if (state) {
        state->modes = ChannelModeText(message.Word(4), message.Word(5), message.Word(6));
        windows.SetTitle(window, ChannelTitle(windows.NameOf(window), state->modes, state->topic));
        // A 324 the program asked for itself updates the title and is not printed. With no query
        // outstanding, the reply is printed as the answer to the user's own MODE.
        if (state->modeQuery != ModeQuery::None) {
            // The reply may be older than the last change, so the modes are asked for once more.
            // However many changes came while waiting, one further query covers them, and its 324
            // returns the state to None.
            if (state->modeQuery == ModeQuery::ChangedAgain) {
                server.SendServerLine("MODE " + std::string(message.Word(3)) + "\n", Counted::No);
                state->modeQuery = ModeQuery::Outstanding;
            } else {
                state->modeQuery = ModeQuery::None;
            }
            return;
        }
    }
    out.separatorBefore = out.separatorAfter = true;
    PrintFrom(3);
}

void Dispatcher::HandleJoinFailure(int number) {
    const std::string channel(message.Word(3));
    WindowId window;
    ChannelState* state = ChannelOf(channel, &window);
    if (state && state->rejoining) {
        // parted must be set before the close, which would otherwise send a PART. The window owns
        // the state and frees it, so `state` must not be used after CloseWindow.
        state->parted = true;
        windows.CloseWindow(window);
        out.text = channel + " unable to rejoin channel ";
    } else {
        out.text = channel + " can't join channel ";
    }
    switch (number) {
        case 405:
            out.text += "(server says you're on too many!)";
            break;
        case 471:
            out.text += "(it's full)";
            break;
        case 473:
            out.text += "(it's invite only)";
            break;
        case 474:
            out.text += "(you're banned!)";
            break;
        case 475:
            out.text += "(requires the correct key)";
            break;
    }
    // A failed join also ends the memory of an invitation to that channel.
    if (!lastInvited.empty() && EqualsNoCase(lastInvited, channel)) lastInvited.clear();
    out.separatorBefore = out.separatorAfter = true;
    PrintFrom(-1);
}

// --- Channels list ---------------------------------------------------------

void Dispatcher::NotifyChannelsList(ListChange change) {
    if (channelsWindow) platform.ui.ListChanged(channelsWindow, change);
}

// May be called with no file open. Setting the pointer to null keeps a second call, such as 323
// after 334, from closing the same file twice.
void Dispatcher::CloseChannelsFile() {
    if (channelsFile) std::fclose(channelsFile);
    channelsFile = nullptr;
}

// Makes the window ready with both row lists empty, reusing an open one. The interface is not
// told, so the callers send a Reset themselves. On failure the error is printed and the rows are
// left as they were.
bool Dispatcher::PrepareChannelsListWindow() {
    WindowId window = windows.FindWindowByName(kChannelsListWindow);
    if (!window) {
        window = windows.OpenWindow(kChannelsListWindow, false);
        if (window) windows.BringToTop(window);
    }
    if (!window) {
        Emit(windows.StatusWindow(), "*** ERROR: Unable to open Channels List Window!", kColourError, true);
        return false;
    }
    channelsWindow = window;
    channelRows.clear();
    pendingRows.clear();
    // A delayed flush from the previous listing must not fire into the new one.
    if (pendingTimer) platform.timers.Stop(pendingTimer);
    pendingTimer = {};
    return true;
}

void Dispatcher::ChannelsListRequested() {
    channelsListActive = true;
    if (hooks.enableListButton) hooks.enableListButton();
    const WindowId window = windows.FindWindowByName(kChannelsListWindow);
    // Does not open a window: if none is there, ChannelsListStart opens it when the 321 arrives.
    // The flag is set by now in any case, which keeps ApplyChannelFilter out while the reply is
    // awaited.
    if (!window || windows.KindOf(window) != WindowKind::ChannelsList) return;
    channelsWindow = window;
    channelRows.clear();
    pendingRows.clear();
    if (pendingTimer) platform.timers.Stop(pendingTimer);
    pendingTimer = {};
    channelSaved.clear();
    NotifyChannelsList({ListChange::Kind::Reset, 0, 0});
    windows.SetTitle(window, "0/0 Channels");
    windows.BringToTop(window);
}

void Dispatcher::ChannelsListStart() {
    if (!PrepareChannelsListWindow()) return;
    const WindowId window = channelsWindow;
    channelSaved.clear();
    NotifyChannelsList({ListChange::Kind::Reset, 0, 0});
    windows.SetTitle(window, "0/0 Channels");
    out.separatorBefore = true;
    out.text = "Listing channels";
    PrintFrom(-1);

    CloseChannelsFile();
    const std::string path = settings.baseDirectory + std::string(kChannelsFileName);
    // Mode "w" discards the previously saved list. If the file cannot be opened the pointer is
    // null, and the listing goes on in memory and in the window.
    channelsFile = std::fopen(path.c_str(), "w");
    // The saved list always starts with its header, file or not: the final
    // caption and a later re-filtering take its first entry as the header.
    const std::string head = server.ServerName() + " " + FullTimeText(platform.clock.ToLocal(platform.clock.Now()));
    if (channelsFile) std::fprintf(channelsFile, "%s\n", head.c_str());
    channelSaved.push_back(head);
    channelsShown = channelsTotal = 0;
    // Built once per listing, so all its entries are judged by the same settings and texts.
    channelFilter = ChannelFilter::From(settings, matchText, hideText);
    channelsListActive = true;
}

void Dispatcher::ChannelsListEntry() {
    // The user may close the window during a listing. KindOf then gives Unset for the old id, and
    // the remaining entries are ignored.
    if (!channelsWindow || windows.KindOf(channelsWindow) != WindowKind::ChannelsList) return;
    const std::size_t trailing = message.TrailingIndex();
    // Channel and user count are found by counting back from the trailing topic, so at least two
    // words must precede it. This also covers an index of 0, which means there is no trailing
    // word.
    if (trailing < 2) return;
    const std::string channel(message.Word(trailing - 2));
    const std::string users(message.Word(trailing - 1));
    const std::string topic(message.Word(trailing));
    // A bare "#", a name over 25 bytes or one with another prefix is skipped before counting, so
    // it does not appear in the total either.
    if (channel.size() <= 1 || channel.size() > 25 || (channel[0] != '#' && channel[0] != '&')) return;

    const FilterResult result = FilterChannelEntry(channelFilter, channel, users, topic);
    const bool show = result == FilterResult::Shown;
    // Two kinds of row reach the file: those shown, and those hidden but still to be saved.
    // channelSaved takes every row that gets this far, so a later filter can bring hidden ones
    // back.
    const bool write = result != FilterResult::HiddenNotSaved;
    // Tabs separate the fields, as in " #chat\t42\tHello", or " #chat\t42" without a topic.
    // ApplyChannelFilter feeds these rows to ParseChannelRow, so the two must agree on the format.
    const std::string row = topic.empty() ? " " + channel + "\t" + users : " " + channel + "\t" + users + "\t" + topic;
    channelSaved.push_back(row);
    ++channelsTotal;
    if (show) {
        pendingRows.push_back({row});
        ++channelsShown;
        // A full batch is shown at once. Otherwise the first waiting row starts the timer and
        // later ones do not restart it, so a steady stream of entries cannot put off the display.
        if (pendingRows.size() >= kChannelRowBatch) {
            FlushChannelRows();
        } else if (!pendingTimer) {
            // A server that pauses mid-listing still gets its rows shown.
            pendingTimer = platform.timers.Start(kChannelRowDelay, Repeat::Once, [this] {
                // The one-shot timer has already fired, so its id is dropped before
                // FlushChannelRows would try to stop it.
                pendingTimer = {};
                FlushChannelRows();
            });
        }
    }
    if (write && channelsFile) {
        if (topic.empty())
            std::fprintf(channelsFile, "%s %s\n", channel.c_str(), users.c_str());
        else
            std::fprintf(channelsFile, "%s %s %s\n", channel.c_str(), users.c_str(), topic.c_str());
    }
    // The caption changes at every tenth entry counted, hidden ones included, to spare the window
    // an update per row. ChannelsListEnd sets the final figures.
    if (channelsTotal % 10 == 0)
        windows.SetTitle(channelsWindow,
                         std::to_string(channelsShown) + "/" + std::to_string(channelsTotal) + " Channels");
}

void Dispatcher::FlushChannelRows() {
    if (pendingTimer) platform.timers.Stop(pendingTimer);
    pendingTimer = {};
    if (pendingRows.empty()) return;
    const auto less = [](const ChannelsListRow& a, const ChannelsListRow& b) {
        return CompareNoCase(a.text, b.text) < 0;
    };
    const std::size_t before = channelRows.size();
    const bool sorted = !Option(Opt::ListNoSort);
    // Sorting the new rows alone is enough, because channelRows is already in order from earlier
    // flushes.
    if (sorted) std::stable_sort(pendingRows.begin(), pendingRows.end(), less);
    // Appended at the end unless some new row sorts before an old one.
    const bool append = !sorted || before == 0 || !less(pendingRows.front(), channelRows.back());
    // With old rows #b and #d, a new #e is simply appended and reported as Inserted at 2. New rows
    // #c and #e are added at the end too, but #c sorts before #d, so the merge below puts them in
    // place.
    channelRows.insert(channelRows.end(), std::make_move_iterator(pendingRows.begin()),
                       std::make_move_iterator(pendingRows.end()));
    // Moving the strings out leaves the number of elements unchanged, so the count is still right
    // until the clear.
    const int count = static_cast<int>(pendingRows.size());
    pendingRows.clear();
    if (append) {
        NotifyChannelsList({ListChange::Kind::Inserted, static_cast<int>(before), count});
        return;
    }
    // Equal rows keep their order of arrival, older ones first.
    std::inplace_merge(channelRows.begin(), channelRows.begin() + static_cast<std::ptrdiff_t>(before),
                       channelRows.end(), less);
    // Merged rows are scattered over the list, so no single inserted range could describe the
    // change.
    NotifyChannelsList({ListChange::Kind::Reset, 0, 0});
}

// The first saved entry is the header with the server name and time, giving for example "120/500
// Channels on" followed by that header.
std::string Dispatcher::ChannelsListCaption() const {
    std::string caption = std::to_string(channelsShown) + "/" + std::to_string(channelsTotal) + " Channels";
    if (!channelSaved.empty()) caption += " on " + channelSaved.front();
    return caption;
}

void Dispatcher::ApplyChannelFilter(std::vector<std::string> saved) {
    // The window is prepared last because that empties the rows: a call refused for a running
    // listing or an empty list leaves the displayed rows alone.
    if (channelsListActive || saved.empty() || !PrepareChannelsListWindow()) return;
    const WindowId window = channelsWindow;
    channelSaved = std::move(saved);
    channelFilter = ChannelFilter::From(settings, matchText, hideText);
    channelsShown = channelsTotal = 0;
    // Starts at 1 because entry 0 is the header. Entries ParseChannelRow cannot read are passed
    // over without being counted.
    for (std::size_t i = 1; i < channelSaved.size(); ++i) {
        const auto entry = ParseChannelRow(channelSaved[i]);
        if (!entry) continue;
        ++channelsTotal;
        if (FilterChannelEntry(channelFilter, entry->channel, entry->users, entry->topic) != FilterResult::Shown)
            continue;
        channelRows.push_back({channelSaved[i]});
        ++channelsShown;
    }
    if (!Option(Opt::ListNoSort))
        std::stable_sort(
            channelRows.begin(), channelRows.end(),
            [](const ChannelsListRow& a, const ChannelsListRow& b) { return CompareNoCase(a.text, b.text) < 0; });
    NotifyChannelsList({ListChange::Kind::Reset, 0, 0});
    windows.SetTitle(window, ChannelsListCaption());
}

void Dispatcher::ChannelsListEnd() {
    // Shows the rows still waiting and stops their timer, so the list is complete when the final
    // caption is set.
    FlushChannelRows();
    CloseChannelsFile();
    if (channelsWindow && windows.KindOf(channelsWindow) == WindowKind::ChannelsList) {
        windows.SetTitle(channelsWindow, ChannelsListCaption());
    }
    // Cleared whether or not the window is still open, so that filtering works again and the
    // button's hook is told after the flag has changed.
    channelsListActive = false;
    if (hooks.enableListButton) hooks.enableListButton();
    platform.ui.Beep();
    out.separatorAfter = true;
    PrintFrom(message.HasTrailing() ? static_cast<long>(message.TrailingIndex()) : -1);
}

}  // namespace zolv
