// CapabilityEvents.cpp: AWAY, CHGHOST and other people's INVITEs, which servers send only with the capability on.
#include "protocol/Dispatcher.h"

namespace zolv {

namespace {

constexpr int kColourInfo = 1;

}  // namespace

// away-notify: someone on a shared channel went away or came back. The line
// itself stays quiet; it carries the sender's address, which stays current.
void Dispatcher::OnAway() {
    const std::string_view nick = message.Word(0);
    if (Option(Opt::AddressList) && message.HasSenderAddress()) parts.addresses->Add(nick, message.SenderAddress());
}

// chghost: ":nick!old@host CHGHOST <user> <host>" - the same person under a new address.
void Dispatcher::OnChghost() {
    const std::string_view nick = message.Word(0);
    const std::string_view user = message.Word(2);
    const std::string_view host = message.Word(3);
    if (nick.empty() || user.empty() || host.empty()) return;
    if (!Option(Opt::AddressList)) return;
    // The list keeps the first address it saw for a nick: the old one goes first.
    parts.addresses->Drop(nick);
    parts.addresses->Add(nick, std::string(user) + "@" + std::string(host));
}

// invite-notify: someone invited another member of one of our channels.
void Dispatcher::OnInviteNotify() {
    const std::string inviter(message.Word(0));
    const std::string invited(message.Word(2));
    const std::string channel(message.Word(3));
    WindowId window;
    if (invited.empty() || !ChannelOf(channel, &window)) return;
    Emit(window, Stamp("*** " + inviter + " invited " + invited + " into the channel"), kColourInfo, false);
}

}  // namespace zolv
