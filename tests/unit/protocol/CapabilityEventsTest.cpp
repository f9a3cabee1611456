// CapabilityEventsTest.cpp: tagged lines, server-time, multi-prefix NAMES, AWAY, CHGHOST and invite-notify.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ProtocolFixture.h"
#include "protocol/Formats.h"

namespace zolv::test {
namespace {

using Lines_ = std::vector<std::string>;

class Addresses final : public AddressList {
public:
    // As the real list: a nick already known keeps its address.
    void Add(std::string_view nick, std::string_view userHost) override {
        known.emplace(std::string(nick), std::string(userHost));
    }
    // Renaming does nothing here: an entry stays under the nick it was added with.
    void Rename(std::string_view, std::string_view) override {}
    void Drop(std::string_view nick) override { known.erase(std::string(nick)); }
    std::optional<std::string> Find(std::string_view nick) const override {
        auto it = known.find(std::string(nick));
        if (it == known.end()) return std::nullopt;
        // The answer puts the nick as the caller spelled it before the stored part: bob with b@h
        // gives bob!b@h.
        return std::string(nick) + "!" + it->second;
    }
    std::map<std::string, std::string> known;
};

class CapabilityEvents : public ProtocolTest {
protected:
    CapabilityEvents() {
        // The fixture passes a pointer to its own member, so the tests see in addresses exactly
        // what the protocol code stored.
        parts.addresses = &addresses;
        settings.options[Opt::AddressList] = 1;  // the internal address list
    }
    Addresses addresses;
};

TEST_F(CapabilityEvents, TagsAreInvisibleToTheHandlers) {
    Channel("#c");
    Recv(":s 353 me = #c :me bob");
    Recv(":s 366 me #c :End");
    // Drops what the NAMES setup printed; the expectation below compares the whole list.
    windows.shown.clear();
    Recv("@msgid=abc;+draft/reply=x :bob!b@h PRIVMSG #c :hello there");
    Recv("@a=b PING :token");
    EXPECT_EQ(Lines(), (Lines_{"#c|<bob> hello there|0", "Status Window|PING? PONG!|2", "-"}));
    // The tag is not echoed: the answer carries the token alone.
    EXPECT_EQ(server.sent, (Lines_{"PONG :token\n"}));
    // A line of tags alone is nothing to show.
    windows.shown.clear();
    Recv("@time=2024-01-02T03:04:05Z");
    EXPECT_TRUE(windows.shown.empty());
}

TEST_F(CapabilityEvents, ServerTimeDatesTheLineItCameWith) {
    settings.options[Opt::TimestampEvents] = 1;  // time stamps
    Channel("#c");
    const std::string then = TimeStamp(platform.clock.ToLocal(1704164645));  // 2024-01-02 03:04:05 UTC
    const std::string now = TimeStamp(platform.clock.ToLocal(platform.clock.Now()));
    // If both stamps were equal, the test could not tell a time taken from the tag from one taken
    // from the clock.
    ASSERT_NE(then, now);
    // The fraction .123 does not alter the stamp, which is expected to equal that of the whole
    // second.
    Recv("@time=2024-01-02T03:04:05.123Z :cat!c@h JOIN #c");
    // This line follows a tagged one on purpose: the tagged time must not carry over to the next
    // line.
    Recv(":dog!d@h JOIN #c");                // no tag: the clock's own time
    Recv("@time=garbage :eel!e@h JOIN #c");  // a broken tag: likewise
    EXPECT_EQ(Lines(),
              (Lines_{"#c|" + then + "*** cat (c@h) has joined #c|2", "#c|" + now + "*** dog (d@h) has joined #c|2",
                      "#c|" + now + "*** eel (e@h) has joined #c|2"}));
}

TEST_F(CapabilityEvents, MultiPrefixNamesRankByTheHighestPrefix) {
    Channel("#c");
    // Names come with no prefix, one or two. There are only three ranks to map to: ~, & and @ give
    // Operator, % and + give Voiced, none gives Regular.
    Recv(":s 353 me = #c :@+op %half +v ~owner &admin +%hv plain @+");
    Recv(":s 366 me #c :End");
    EXPECT_EQ(Nicks("#c").Query("op"), NickRank::Operator);
    EXPECT_EQ(Nicks("#c").Query("owner"), NickRank::Operator);
    EXPECT_EQ(Nicks("#c").Query("admin"), NickRank::Operator);
    EXPECT_EQ(Nicks("#c").Query("half"), NickRank::Voiced);
    EXPECT_EQ(Nicks("#c").Query("hv"), NickRank::Voiced);
    EXPECT_EQ(Nicks("#c").Query("v"), NickRank::Voiced);
    EXPECT_EQ(Nicks("#c").Query("plain"), NickRank::Regular);
    // Stripping a single prefix from @+op would leave a nick called +op.
    EXPECT_FALSE(Nicks("#c").Contains("+op"));
    EXPECT_EQ(Nicks("#c").Size(), 7u);  // the bare "@+" names nobody
}

TEST_F(CapabilityEvents, AwayAndChghostKeepAddressesCurrentQuietly) {
    Channel("#c");
    Recv(":bob!b@old.host JOIN #c");
    windows.shown.clear();
    Recv(":bob!b@old.host AWAY :gone fishing");
    Recv(":bob!b@old.host AWAY");
    EXPECT_EQ(addresses.known["bob"], "b@old.host");
    Recv(":bob!b@old.host CHGHOST newuser new.host");
    EXPECT_EQ(addresses.known["bob"], "newuser@new.host");
    Recv(":bob!newuser@new.host CHGHOST onlyuser");  // malformed: nothing changes
    EXPECT_EQ(addresses.known["bob"], "newuser@new.host");
    Recv(":bob!newuser@new.host ACCOUNT bobsacct");
    // AWAY, CHGHOST and ACCOUNT update state at most; neither a line on screen nor a reply to the
    // server may come of them.
    EXPECT_TRUE(windows.shown.empty());
    EXPECT_TRUE(server.sent.empty());
}

TEST_F(CapabilityEvents, InviteOfSomeoneElseIsToldInTheChannel) {
    settings.options[Opt::InvitesInActive] = 0;  // invitations in the status window
    Channel("#c");
    Recv(":ann!a@h INVITE bob #c");
    Recv(":ann!a@h INVITE bob #elsewhere");  // a channel we are not on: nothing
    // The inviter's address is left out here, while an invitation to the own nick below shows it
    // as (a@h).
    EXPECT_EQ(Lines(), (Lines_{"#c|*** ann invited bob into the channel|1"}));
    windows.shown.clear();
    Recv(":ann!a@h INVITE me :#new");
    EXPECT_EQ(Lines(), (Lines_{"-", "Status Window|*** ann (a@h) invites you to join #new|2", "-"}));
}

}  // namespace
}  // namespace zolv::test
