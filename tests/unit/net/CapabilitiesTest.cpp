// CapabilitiesTest.cpp: CAP negotiation, SASL and TLS as the server connection drives them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NetFixture.h"
#include "net/Capabilities.h"

namespace zolv::test {
namespace {

using Strings = std::vector<std::string>;

// These tests run a server connection against a simulated peer: a test pushes server lines, runs
// the loop, then compares what the client sent, showed and passed on. Settings have to be in place
// before Connect(), because registration goes out during that call. Caps switches negotiation on,
// Sasl carries it as far as the AUTHENTICATE step, and TlsConnect starts from NetFixture with a
// TLS entry instead. Notices to the user end up in printed, while dispatched holds the lines
// handed on to the dispatcher, so an empty dispatched means the negotiation kept its traffic to
// itself.
class Caps : public NetFixture {
protected:
    // Capability negotiation on for the test server.
    void Negotiate(SaslMechanism sasl = SaslMechanism::None, std::string account = {}) {
        // The key has to equal the host that NetFixture puts in settings.servers.current; under
        // another name the entry would not belong to the server being connected to.
        ServerSecurity& security = settings.security["irc.test"];
        security.capabilities = true;
        security.sasl = sasl;
        // The default arguments overwrite too: a plain Negotiate() after an earlier call sets the
        // mechanism back to None and the account back to empty.
        security.account = std::move(account);
    }
    // Compares whole lines, so a line passed on in a changed form counts as not dispatched.
    bool Dispatched(std::string_view line) const {
        for (const auto& d : dispatched)
            if (d == line) return true;
        return false;
    }
};

TEST_F(Caps, PlainEntryWithoutCapabilitiesSendsNoCap) {
    sim::FakePeer* peer = Connect();
    ASSERT_NE(peer, nullptr);
    // With no password set there is no PASS line. The user name is the part of the fixture's
    // e-mail address before the @, and the host name is the resolver's local one.
    EXPECT_EQ(peer->Sent(),
              "NICK alice\r\n"
              "USER alice \"zolvhost\" \"irc.test\" :Alice Example\r\n");
    // Off means negotiation never started. A server that rejects CAP leads to Done instead, as
    // ServerWithoutCapRegistersAsBefore checks.
    EXPECT_EQ(connection.Capabilities().CurrentPhase(), CapNegotiation::Phase::Off);
}

TEST_F(Caps, CapLsGoesFirstAndTheRegistrationBytesFollowUnchanged) {
    Negotiate();
    settings.servers.current.password = "s3cret";
    sim::FakePeer* peer = Connect();
    // Comparing the whole byte stream pins the order as well: CAP LS has to precede NICK and USER,
    // or a server could complete registration before it knows that a negotiation is wanted.
    EXPECT_EQ(peer->Sent(),
              "CAP LS 302\r\n"
              "PASS s3cret\r\n"
              "NICK alice\r\n"
              "USER alice \"zolvhost\" \"irc.test\" :Alice Example\r\n");
}

TEST_F(Caps, RequestsWhatTheServerOffers) {
    // Requests come out in alphabetical order, not in the order of the offer: "server-time
    // multi-prefix" is requested as "multi-prefix server-time". Unknown names such as foo and
    // draft/x are skipped, and sasl is left out because Negotiate() sets no mechanism. When
    // nothing is left to request, CAP END follows at once, since no ACK would arrive to trigger
    // it.
    const struct {
        const char* name;
        std::vector<std::string> offer;  // LS lines, "*" marks a continued one
        Strings sent;                    // after the registration lines
    } cases[] = {
        {"nothing offered", {":irc.test CAP * LS :"}, {"CAP END"}},
        {"no list at all", {":irc.test CAP * LS"}, {"CAP END"}},
        {"nothing wanted", {":irc.test CAP * LS :foo bar=baz"}, {"CAP END"}},
        {"some", {":irc.test CAP * LS :foo server-time multi-prefix"}, {"CAP REQ :multi-prefix server-time"}},
        {"all, over two lines",
         {":irc.test CAP * LS * :multi-prefix away-notify account-notify extended-join sasl=PLAIN",
          ":irc.test CAP * LS :server-time message-tags chghost invite-notify cap-notify draft/x"},
         {"CAP REQ :account-notify away-notify cap-notify chghost extended-join invite-notify message-tags "
          "multi-prefix server-time"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Negotiate();
        sim::FakePeer* peer = Connect();
        // Drops CAP LS, NICK and USER, so that the comparison below sees just the reaction to the
        // offer.
        peer->TakeSentLines();
        for (const auto& line : c.offer) peer->PushLine(line);
        loop.RunPending();
        EXPECT_EQ(peer->TakeSentLines(), c.sent);
        // The streamed front() is evaluated only when the expectation fails, which is when the
        // vector has an element to show.
        EXPECT_TRUE(dispatched.empty()) << dispatched.front();
        // The next round's Connect() needs an idle connection, and it gets a new peer with an
        // empty record.
        connection.RequestDisconnect();
        dispatched.clear();
    }
}

TEST_F(Caps, AcknowledgedCapabilitiesAreEnabledAndEndTheNegotiation) {
    Negotiate();
    sim::FakePeer* peer = Connect();
    peer->PushLine(":irc.test CAP * LS :multi-prefix server-time");
    loop.RunPending();
    peer->TakeSentLines();
    peer->PushLine(":irc.test CAP alice ACK :multi-prefix server-time");
    loop.RunPending();
    // CAP END waits for the ACK; sent right after the request, it would let the server finish
    // registration before the capabilities are settled.
    EXPECT_EQ(peer->TakeSentLines(), (Strings{"CAP END"}));
    EXPECT_TRUE(Shown("*** Capabilities: multi-prefix server-time"));
    EXPECT_TRUE(connection.Capabilities().Enabled("server-time"));
    EXPECT_TRUE(connection.Capabilities().Enabled("multi-prefix"));
    EXPECT_FALSE(connection.Capabilities().Enabled("away-notify"));

    // Later changes: DEL drops one, NEW asks for a wanted one.
    peer->PushLine(":irc.test CAP alice DEL :server-time");
    // foo is not a wanted capability, so the request that follows names away-notify alone.
    peer->PushLine(":irc.test CAP alice NEW :away-notify foo");
    loop.RunPending();
    EXPECT_FALSE(connection.Capabilities().Enabled("server-time"));
    EXPECT_EQ(peer->TakeSentLines(), (Strings{"CAP REQ :away-notify"}));
    peer->PushLine(":irc.test CAP alice ACK :away-notify");
    loop.RunPending();
    EXPECT_TRUE(connection.Capabilities().Enabled("away-notify"));
    // The negotiation has already ended, so this late ACK enables the capability without a second
    // CAP END.
    EXPECT_TRUE(peer->TakeSentLines().empty());
}

TEST_F(Caps, RefusedRequestStillEndsTheNegotiation) {
    Negotiate();
    sim::FakePeer* peer = Connect();
    peer->PushLine(":irc.test CAP * LS :multi-prefix");
    // Both lines are queued before the loop runs, but they are handled in order, so the NAK meets
    // a request that has already been made.
    peer->PushLine(":irc.test CAP * NAK :multi-prefix");
    loop.RunPending();
    EXPECT_EQ(peer->SentLines().back(), "CAP END");
    EXPECT_FALSE(connection.Capabilities().Enabled("multi-prefix"));
}

TEST_F(Caps, ServerWithoutCapRegistersAsBefore) {
    Negotiate();
    sim::FakePeer* peer = Connect();
    peer->PushLine(":irc.test 421 * CAP :Unknown command");
    peer->PushLine(":irc.test 001 alice :Welcome");
    loop.RunPending();
    EXPECT_TRUE(connection.Registered());
    EXPECT_EQ(connection.Capabilities().CurrentPhase(), CapNegotiation::Phase::Done);
    // The user typed no CAP command, so the error reply to it is swallowed rather than passed on
    // for display.
    EXPECT_FALSE(Dispatched(":irc.test 421 * CAP :Unknown command"));
    // Nothing more is sent later, not even when the time-out would have run.
    loop.Advance(kCapabilityTimeout + std::chrono::seconds(1));
    // The three lines are CAP LS 302, NICK and USER. A fourth would be a CAP END to a server that
    // has just said it doesn't know CAP.
    EXPECT_EQ(peer->SentLines().size(), 3u);
}

TEST_F(Caps, ServerThatNeverAnswersIsToldCapEnd) {
    Negotiate();
    sim::FakePeer* peer = Connect();
    // An ordinary notice is no answer to CAP LS and must not stop the time-out.
    peer->PushLine(":irc.test NOTICE * :*** Looking up your hostname");
    loop.RunPending();
    peer->TakeSentLines();
    // Stops one second short of the limit; the next step of two seconds then ends one second past
    // it, so the pair brackets the moment at which CAP END is sent.
    loop.Advance(kCapabilityTimeout - std::chrono::seconds(1));
    EXPECT_TRUE(peer->TakeSentLines().empty());
    loop.Advance(std::chrono::seconds(2));
    EXPECT_EQ(peer->TakeSentLines(), (Strings{"CAP END"}));
    EXPECT_TRUE(Shown("*** The server did not finish capability negotiation in time; registering without it"));
}

TEST_F(Caps, CapLinesOfTenKilobytesAndOddFormsDoNotBreakIt) {
    Negotiate();
    sim::FakePeer* peer = Connect();
    // The "*" before the colon marks the list as continued, so no request may go out until the
    // last part has come.
    std::string big = ":irc.test CAP * LS * :";
    // The first entry, "x-cap-0=" with twenty v's and a space, is 29 bytes. Entries are added
    // until the line reaches at least 10,000 bytes, and none of them is a wanted capability.
    for (int i = 0; big.size() < 10'000; ++i) big += "x-cap-" + std::to_string(i) + "=" + std::string(20, 'v') + " ";
    peer->PushLine(big);
    peer->PushLine("CAP * LS :multi-prefix");            // no prefix, the last part
    peer->PushLine(":irc.test CAP * ACK multi-prefix");  // a list without its colon
    loop.RunPending();
    const Strings lines = peer->SentLines();
    // Guards the index below: size() - 2 is unsigned and would wrap round on a shorter list.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "CAP REQ :multi-prefix");
    EXPECT_EQ(lines.back(), "CAP END");
    EXPECT_TRUE(connection.Capabilities().Enabled("multi-prefix"));
}

// Adds the steps up to the mechanism request. A test that needs a password sets it before
// UpToAuthenticate(), because PLAIN without one is not even asked for.
class Sasl : public Caps {
protected:
    // Connected, sasl offered and acknowledged; the lines sent so far taken.
    sim::FakePeer* UpToAuthenticate(SaslMechanism mechanism, std::string account = {}) {
        Negotiate(mechanism, std::move(account));
        sim::FakePeer* peer = Connect();
        // The value after "sasl=" lists the mechanisms the server accepts; both tested ones are in
        // it, so the choice rests on the settings alone.
        peer->PushLine(":irc.test CAP * LS :sasl=PLAIN,EXTERNAL");
        loop.RunPending();
        // Takes the registration lines and the CAP REQ. What the client sends after the ACK, the
        // AUTHENTICATE line with the mechanism, is left for the test to read.
        peer->TakeSentLines();
        peer->PushLine(":irc.test CAP alice ACK :sasl");
        loop.RunPending();
        return peer;
    }
};

TEST_F(Sasl, PlainSendsAccountAndPasswordNotPass) {
    settings.servers.current.password = "hunter2";
    sim::FakePeer* peer = UpToAuthenticate(SaslMechanism::Plain, "alice-acct");
    const Strings first = peer->SentLines();
    EXPECT_EQ(std::count(first.begin(), first.end(), "PASS hunter2"), 0);
    EXPECT_EQ(peer->TakeSentLines(), (Strings{"AUTHENTICATE PLAIN"}));
    // "+" is the server's go-ahead with an empty challenge. The client answers with the account, a
    // NUL, the account again, a NUL and the password: 10 + 1 + 10 + 1 + 7 = 29 bytes, which make
    // 40 base64 characters including one "=".
    peer->PushLine("AUTHENTICATE +");
    loop.RunPending();
    // "alice-acct\0alice-acct\0hunter2"
    EXPECT_EQ(peer->TakeSentLines(), (Strings{"AUTHENTICATE YWxpY2UtYWNjdABhbGljZS1hY2N0AGh1bnRlcjI="}));
    peer->PushLine(":irc.test 900 alice alice!a@h alice-acct :You are now logged in as alice-acct");
    peer->PushLine(":irc.test 903 alice :SASL authentication successful");
    loop.RunPending();
    // Up to here no CAP END was sent; it is held back until the server gives the result, so that
    // the login takes effect before registration completes.
    EXPECT_EQ(peer->TakeSentLines(), (Strings{"CAP END"}));
    EXPECT_TRUE(connection.Capabilities().LoggedIn());
    EXPECT_TRUE(Shown("*** You are now logged in as alice-acct"));
    EXPECT_TRUE(Shown("*** SASL authentication successful"));
    // The AUTHENTICATE line and the 900 and 903 replies are all consumed by the negotiation.
    EXPECT_TRUE(dispatched.empty());
}

// EXTERNAL takes the identity from outside the exchange, such as a client certificate, so there is
// no password to set. An empty response can't be sent as an empty argument; "+" stands for it.
TEST_F(Sasl, ExternalSendsAnEmptyResponse) {
    sim::FakePeer* peer = UpToAuthenticate(SaslMechanism::External);
    EXPECT_EQ(peer->TakeSentLines(), (Strings{"AUTHENTICATE EXTERNAL"}));
    peer->PushLine("AUTHENTICATE +");
    loop.RunPending();
    EXPECT_EQ(peer->TakeSentLines(), (Strings{"AUTHENTICATE +"}));
}

TEST_F(Sasl, FailuresEndTheNegotiationAndSaySo) {
    // The shown text depends on the numeric, not on the server's own wording, which is why the
    // replies below can all say "whatever".
    const struct {
        const char* numeric;
        const char* shown;
    } cases[] = {
        {"904", "*** SASL authentication failed: wrong account name or password"},
        {"905", "*** SASL authentication failed: the message was too long"},
        {"906", "*** SASL authentication aborted"},
        {"907", "*** Already logged in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.numeric);
        settings.servers.current.password = "pw";
        sim::FakePeer* peer = UpToAuthenticate(SaslMechanism::Plain);
        peer->PushLine("AUTHENTICATE +");
        // The numeric is queued behind the "+", so it is handled after the client has sent its
        // response.
        peer->PushLine(std::string(":irc.test ") + c.numeric + " alice :whatever");
        loop.RunPending();
        EXPECT_EQ(peer->SentLines().back(), "CAP END");
        EXPECT_TRUE(Shown(c.shown));
        connection.RequestDisconnect();
        // Shown() searches everything printed so far, so notices from one numeric must not stay
        // for the next.
        printed.clear();
    }
}

TEST_F(Sasl, MechanismListAndUnofferedSasl) {
    settings.servers.current.password = "pw";
    Negotiate(SaslMechanism::Plain);
    sim::FakePeer* peer = Connect();
    // The server has SASL but not the chosen mechanism. Only sasl drops out of the request;
    // multi-prefix is still asked for.
    peer->PushLine(":irc.test CAP * LS :sasl=EXTERNAL multi-prefix");
    loop.RunPending();
    EXPECT_EQ(peer->SentLines().back(), "CAP REQ :multi-prefix");
    EXPECT_TRUE(
        Shown("*** SASL: the server does not offer PLAIN (it offers EXTERNAL); registering without logging in"));
    connection.RequestDisconnect();

    // The settings still ask for PLAIN. printed is not cleared, but the notice expected below
    // differs from the first one, so the earlier line can't satisfy it.
    peer = Connect();
    peer->PushLine(":irc.test CAP * LS :server-time");
    loop.RunPending();
    EXPECT_EQ(peer->SentLines().back(), "CAP REQ :server-time");
    EXPECT_TRUE(Shown("*** SASL: the server does not offer it; registering without logging in"));
}

// The offer is a bare "sasl" without a mechanism list, so the missing password is what stops the
// login. With nothing left to request, the negotiation ends at once.
TEST_F(Sasl, PlainWithoutPasswordDoesNotAsk) {
    Negotiate(SaslMechanism::Plain);
    sim::FakePeer* peer = Connect();
    peer->PushLine(":irc.test CAP * LS :sasl");
    loop.RunPending();
    EXPECT_EQ(peer->SentLines().back(), "CAP END");
    EXPECT_TRUE(Shown("*** SASL PLAIN needs the server's password; registering without logging in"));
}

TEST_F(Sasl, ServerThatStallsMidExchangeIsAbortedNotWaitedFor) {
    settings.servers.current.password = "pw";
    sim::FakePeer* peer = UpToAuthenticate(SaslMechanism::Plain);
    peer->TakeSentLines();
    loop.Advance(kCapabilityTimeout + std::chrono::seconds(1));
    // "AUTHENTICATE *" aborts the exchange. CAP END goes out together with it, without waiting for
    // the server to confirm the abort, since this server has stopped answering.
    EXPECT_EQ(peer->TakeSentLines(), (Strings{"AUTHENTICATE *", "CAP END"}));
}

TEST_F(Sasl, LongPayloadGoesInPiecesAndEndsWithPlusOnAFullPiece) {
    // Account twice, two NULs and the password: 902 bytes are 1204 in
    // base64, three full pieces and a rest; 900 bytes fill exactly three.
    const struct {
        // 300 gives 300 + 1 + 300 + 1 + 300 = 902 bytes; 298 gives 900.
        std::size_t passwordLength;
        // A piece shorter than 400 tells the server that the response is complete. After a last
        // piece of exactly 400 it would wait for more, so a "+" has to follow.
        Strings sizes;  // the argument lengths
    } cases[] = {{300, {"400", "400", "400", "4"}}, {298, {"400", "400", "400", "+"}}};
    for (const auto& c : cases) {
        settings.servers.current.password = std::string(c.passwordLength, 'p');
        sim::FakePeer* peer = UpToAuthenticate(SaslMechanism::Plain, std::string(300, 'a'));
        peer->TakeSentLines();
        peer->PushLine("AUTHENTICATE +");
        loop.RunPending();
        Strings sizes;
        for (const auto& line : peer->TakeSentLines()) {
            const std::string argument = line.substr(std::string("AUTHENTICATE ").size());
            // The closing "+" is kept as itself, so that it can't be confused with a piece one
            // character long.
            sizes.push_back(argument == "+" ? "+" : std::to_string(argument.size()));
        }
        EXPECT_EQ(sizes, c.sizes);
        connection.RequestDisconnect();
    }
}

// One left-over byte is padded with "==", two with "=", and a multiple of three needs none.
TEST(Base64, EncodesWithPadding) {
    EXPECT_EQ(Base64(""), "");
    EXPECT_EQ(Base64("f"), "Zg==");
    EXPECT_EQ(Base64("fo"), "Zm8=");
    EXPECT_EQ(Base64("foo"), "Zm9v");
    // The explicit length keeps the leading NUL, at which a plain C string would end. The 0xff
    // byte shows that bytes are taken as unsigned: 00 FF splits into the values 0, 15 and 60,
    // which are A, P and 8.
    EXPECT_EQ(Base64(std::string("\0\xff", 2)), "AP8=");
}

// The simulated handshake has its own answer, apart from the accepted TCP connection, and has to
// be set before ConnectTls(), because Connect() already runs the loop.
class TlsConnect : public NetFixture {
protected:
    sim::FakePeer* ConnectTls() {
        settings.servers.current.tls = true;
        settings.servers.current.port = 6697;
        return Connect();
    }
};

TEST_F(TlsConnect, RegistersOnlyOnceTheSessionIsUp) {
    // Wait leaves the handshake open until the test calls CompleteTls() or FailTls(), which makes
    // the state in between observable.
    net.SetTlsAnswer(sim::TlsAnswer::Wait);
    ServerSecurity& security = settings.security["irc.test"];
    security.caFile = "/etc/zolv/ca.pem";
    security.clientCertFile = "/home/alice/cert.pem";
    sim::FakePeer* peer = ConnectTls();
    ASSERT_EQ(peer->TlsPhase(), sim::FakePeer::Tls::Handshaking);
    EXPECT_EQ(peer->TlsAsked().hostName, "irc.test");
    EXPECT_EQ(peer->TlsAsked().caFile, "/etc/zolv/ca.pem");
    EXPECT_EQ(peer->TlsAsked().clientCertFile, "/home/alice/cert.pem");
    // Nothing may be written before the session is up, or the password and nick would travel
    // unencrypted.
    EXPECT_EQ(peer->Sent(), "");
    peer->CompleteTls();
    loop.RunPending();
    // A TLS entry negotiates capabilities without being told to.
    EXPECT_EQ(peer->SentLines(),
              (Strings{"CAP LS 302", "NICK alice", "USER alice \"zolvhost\" \"irc.test\" :Alice Example"}));
    EXPECT_TRUE(connection.Tls().secured);
    EXPECT_TRUE(Shown("*** TLS connection established (TLSv1.3, TLS_AES_256_GCM_SHA384)"));
}

TEST_F(TlsConnect, FailureShowsTheReasonAndTheFingerprint) {
    net.SetTlsAnswer(sim::TlsAnswer::Wait);
    sim::FakePeer* peer = ConnectTls();
    peer->FailTls("certificate expired");
    loop.RunPending();
    EXPECT_TRUE(Shown("*** TLS failed: certificate expired"));
    EXPECT_TRUE(Shown("*** The server's certificate has the SHA-256 fingerprint " +
                      std::string(sim::FakePeer::kFakeFingerprint)));
    EXPECT_TRUE(Shown("*** Unable to connect to IRC server"));
    EXPECT_FALSE(connection.Connecting());
    EXPECT_TRUE(peer->ClosedByClient());
    // A failed handshake must not fall back to registering in plain text.
    EXPECT_EQ(peer->Sent(), "");
}

TEST_F(TlsConnect, StalledHandshakeIsGivenUp) {
    net.SetTlsAnswer(sim::TlsAnswer::Wait);
    sim::FakePeer* peer = ConnectTls();
    // The peer neither completes nor fails the handshake, so the time-out alone has to close the
    // socket and end the attempt.
    loop.Advance(kTlsHandshakeTimeout + std::chrono::seconds(1));
    EXPECT_TRUE(Shown("*** TLS failed: the server did not finish the handshake"));
    EXPECT_TRUE(peer->ClosedByClient());
    EXPECT_FALSE(connection.Connecting());
}

TEST_F(TlsConnect, PeerClosingMidHandshakeEndsTheAttempt) {
    net.SetTlsAnswer(sim::TlsAnswer::Wait);
    sim::FakePeer* peer = ConnectTls();
    // The empty second argument stands for a peer that left before showing a certificate.
    peer->FailTls("the server closed the connection during the handshake", "");
    loop.RunPending();
    EXPECT_TRUE(Shown("*** TLS failed: the server closed the connection during the handshake"));
    // Shown() compares whole texts, so this catches a fingerprint notice printed with nothing
    // after it.
    EXPECT_FALSE(Shown("*** The server's certificate has the SHA-256 fingerprint "));
    EXPECT_FALSE(connection.Connecting());
}

}  // namespace
}  // namespace zolv::test
