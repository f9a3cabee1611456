// DccTest.cpp: chats, sends and gets against peers the test plays.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "DccOffers.h"
#include "Scenario.h"
#include "zolv/sim/RecordingCanvas.h"

namespace zolv::test {
namespace {

// DCC offers carry the address as one decimal number: 192 * 2^24 + 168 * 2^16 + 1 * 2^8 + 1 =
// 3232235777. The offers below spell the same digits out in their text, so a change here has to be
// made there too.
constexpr std::uint32_t kBobAddress = 3232235777u;  // 192.168.1.1
// Both directions use this endpoint: as the remote side when the test connects to a port we
// offered, and as the key for finding our own connection after an offer naming port 5000. Offers
// with another port need their own Endpoint.
const Endpoint kBob{kBobAddress, 5000};

// Builds the four-byte big-endian count a DCC receiver sends back. The cast keeps the low 32 bits,
// so 1000 (0x3E8) gives 00 00 03 E8, and 2^32 + 500 gives the same bytes as 500. The braced list
// keeps zero bytes, which a C string would end at.
std::string Ack(std::uint64_t count) {
    const auto v = std::uint32_t(count);
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// A file that cannot be opened reads as an empty string, so a missing download shows up as a
// failed comparison with the expected content. Binary mode keeps the bytes as they are on disk.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The letters run a, h, o, v, c and so on, repeating after 26 bytes because 7 and 26 share no
// factor. The cuts used below (500, 512, 1000, 1500) are not multiples of 26, so a block that is
// skipped, repeated or written at the wrong place changes the data.
std::string Pattern(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = char('a' + i * 7 % 26);
    return data;
}

class DccScenario : public Scenario {
public:
    // Settings text passed as extra follows the identity, so it has to start with its own section
    // header. The server peer is taken right after registration, before a DCC peer can exist, and
    // its sent lines are cleared so that tests can count from index 0.
    explicit DccScenario(std::string_view extra = "") : Scenario(std::string(kIdentity) + std::string(extra)) {
        Register();
        server = Scenario::Server();
        server->ClearSent();
    }
    // Lines from the server, whatever DCC connected meanwhile.
    void FromServer(std::string_view line) {
        server->PushLine(line);
        Settle();
    }
    // The caller supplies the \001 marks around the CTCP. Besides offers this also carries bob's
    // RESUME and ACCEPT replies, since they reach us as the same kind of private message.
    void Offer(std::string_view ctcp) { FromServer(":bob!b@example.test PRIVMSG alice :" + std::string(ctcp)); }
    std::vector<std::string> ServerSent() { return server->SentLines(); }
    // The port of the offer just sent with that CTCP kind.
    std::uint16_t OfferedPort(std::string_view kind) { return OfferedDccPort(server->SentLines(), kind); }
    // File names are appended straight to this path, so the setting has to end with a separator.
    std::string GetDirectory() { return core->GetSettings().dirs.getDir; }
    std::string WriteBaseFile(const std::string& name, const std::string& data) {
        const std::string path = sim.BaseDirectory() + name;
        // The stream is a temporary that closes at the end of this statement, so the data is on
        // disk before the path is returned and a send or truncate can follow at once.
        std::ofstream(path, std::ios::binary) << data;
        return path;
    }
    void Pump() {
        for (int i = 0; i < 50; ++i) Settle();
    }

    sim::FakePeer* server = nullptr;
};

// ------------------------------------------------------------------ chat

TEST(DccChat, OfferedByUsCarriesLinesBothWays) {
    DccScenario s;
    s.Type("Status Window", "/dcc chat bob");
    EXPECT_TRUE(s.Shown("Chat with bob", "Waiting for acknowledgement..."));
    const auto lines = s.ServerSent();
    ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "NOTICE bob :DCC Chat (127.0.0.1)");
    EXPECT_TRUE(lines[1].starts_with("PRIVMSG bob :\001DCC CHAT chat 2130706433 ")) << lines[1];
    const std::uint16_t port = s.OfferedPort("CHAT");
    // We made the offer, so we listen and bob connects to us. In the tests where bob offers, the
    // roles are reversed and the peer is looked up with LastPeerTo.
    sim::FakePeer* bob = s.sim.net.Incoming(port, kBob);
    ASSERT_NE(bob, nullptr);
    s.Settle();
    EXPECT_TRUE(s.Shown("Chat with bob", "DCC Chat connection established", 3));
    EXPECT_EQ(s.sim.net.ListenerOn(port), nullptr);  // one partner only

    // Both CR LF and a bare LF end a line, and one read may hold several lines. The tab is dropped
    // on display, so the second line appears as "world".
    bob->Push("hello\r\nwor\tld\n");
    s.Settle();
    EXPECT_TRUE(s.Shown("Chat with bob", "<bob> hello", 0));
    EXPECT_TRUE(s.Shown("Chat with bob", "<bob> world", 0));
    bob->Push("\001ACTION waves\001\n");
    s.Settle();
    EXPECT_TRUE(s.Shown("Chat with bob", "* bob waves"));

    s.Type("Chat with bob", "hi there");
    s.Type("Status Window", "/msg =bob second line");
    s.Type("Chat with bob", "/me smiles");
    // Text typed in the chat window, /msg with "=bob" and /me all end up on the same connection in
    // the order typed. Each line ends in LF alone, without the CR used towards an IRC server.
    EXPECT_EQ(bob->Sent(), "hi there\nsecond line\n\001ACTION smiles\001\n");

    bob->Close();
    s.Settle();
    // The window outlives the connection so that the text can still be read; it goes away only
    // when /closechats is typed.
    EXPECT_TRUE(s.Shown("Chat with bob", "DCC session closed", 3));
    s.Type("Status Window", "/closechats");
    EXPECT_EQ(s.sim.ui.Find("Chat with bob"), nullptr);
}

TEST(DccChat, LongLinesAreCutAt651Bytes) {
    // With these settings the offer is taken without a dialog: the test looks for the connection
    // right after the offer and answers nothing. Under the default settings the same offer opens a
    // dialog, as the next test shows.
    DccScenario s("[Options]\noptions=0,1,0,0,0,0,200,0,0,0,1,1,0,0,0,0,1,1,0,0,512,0,1,1,0,0\n");
    s.Offer("\001DCC CHAT chat 3232235777 5000\001");
    sim::FakePeer* bob = s.sim.net.LastPeerTo(kBob);
    ASSERT_NE(bob, nullptr) << s.sim.ui.Dump();
    // Our connection stays pending until the peer accepts it; only then is the chat reported as
    // established.
    bob->Accept();
    s.Settle();
    EXPECT_TRUE(s.Shown("Chat with bob", "Client: bob (192.168.1.1)", 0));
    EXPECT_TRUE(s.Shown("Chat with bob", "DCC Chat connection established"));
    // No line end is sent yet, so what appears after this push comes from the length limit alone.
    // A peer that never ends its line therefore cannot make the buffer grow without bound.
    bob->Push(std::string(1000, 'x'));
    s.Settle();
    EXPECT_TRUE(s.Shown("Chat with bob", "<bob> " + std::string(651, 'x')));
    bob->Push("\n");
    s.Settle();
    // The rest waits for the line end: 1000 - 651 = 349 bytes, shown as a line of its own.
    EXPECT_TRUE(s.Shown("Chat with bob", "<bob> " + std::string(349, 'x')));
}

TEST(DccChat, AskedOffersTimeOutAndCrossedOffersConnect) {
    DccScenario s;
    s.Offer("\001DCC CHAT chat 3232235777 5000\001");
    ASSERT_NE(s.sim.dialogs.FindOpen("DCC Chat"), nullptr);
    EXPECT_EQ(s.sim.dialogs.FindOpen("DCC Chat")->form->text, "Accept DCC Chat from:\nbob");
    // One second past a minute, so the unanswered question has expired. The dialog closes without
    // opening a connection or a window.
    s.Advance(std::chrono::seconds(61));
    EXPECT_EQ(s.sim.dialogs.FindOpen("DCC Chat"), nullptr);
    EXPECT_EQ(s.sim.net.LastPeerTo(kBob), nullptr);  // dropped silently
    EXPECT_EQ(s.sim.ui.Find("Chat with bob"), nullptr);

    // Our pending offer meets theirs: we connect to them in our window.
    s.Type("Status Window", "/dcc chat bob");
    // Our own offer already says that we want this chat, so theirs is accepted without a question.
    // The earlier check found no peer at this address, so the one found next must come from this
    // offer.
    s.Offer("\001DCC CHAT chat 3232235777 5000\001");
    sim::FakePeer* bob = s.sim.net.LastPeerTo(kBob);
    ASSERT_NE(bob, nullptr);
    bob->Accept();
    s.Settle();
    EXPECT_TRUE(s.Shown("Chat with bob", "DCC Chat connection established"));
    EXPECT_EQ(s.sim.dialogs.FindOpen("DCC Chat"), nullptr);
}

TEST(DccChat, RefusedOffers) {
    // Each case lacks something needed to connect: a port, an address, or both. All three end in
    // the same refusal.
    const struct {
        std::string_view name, ctcp, shown;
    } cases[] = {
        {"PortZero", "\001DCC CHAT chat 3232235777 0\001", "DCC Chat from bob rejected (invalid parameters)"},
        {"AddressZero", "\001DCC CHAT chat 0 5000\001", "DCC Chat from bob rejected (invalid parameters)"},
        {"Missing", "\001DCC CHAT chat\001", "DCC Chat from bob rejected (invalid parameters)"},
    };
    DccScenario s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.Offer(c.ctcp);
        EXPECT_TRUE(s.Shown("Status Window", c.shown, 3));
    }
    // The setting stays in force for the rest of the test, so the well-formed offer below is only
    // reported and opens no dialog.
    s.Type("Status Window", "/creq ignore");
    EXPECT_TRUE(s.Shown("Status Window", "*** DCC Chat requests are ignored", 1));
    s.Offer("\001DCC CHAT chat 3232235777 5000\001");
    EXPECT_TRUE(s.Shown("Status Window", "*** Ignored DCC Chat request from bob", 3));
    EXPECT_EQ(s.sim.dialogs.FindOpen("DCC Chat"), nullptr);
    // alice is our own nick in this scenario, so the command is turned away before an offer is
    // made.
    s.Type("Status Window", "/dcc chat alice");
    EXPECT_TRUE(s.Shown("Status Window", "*** Talking to yourself again?"));
    // A packet size of 100 is not taken over; the size reported back is 512.
    s.Type("Status Window", "/dcc packetsize 100");
    EXPECT_TRUE(s.Shown("Status Window", "* DCC Packet Size is 512", 3));
    s.Type("Status Window", "/dcc frob");
    EXPECT_TRUE(s.Shown("Status Window", "* /dcc: invalid command", 1));
}

// ------------------------------------------------------------------ send

struct SendCase {
    std::string_view name;
    // True sends the file without waiting for acknowledgements; false sends one packet and waits
    // until it is acknowledged before the next.
    bool fast;
};

TEST(DccSend, StreamsTheFileAndCountsAcknowledgements) {
    for (const SendCase c : {SendCase{"Normal", false}, SendCase{"Fast", true}}) {
        SCOPED_TRACE(c.name);
        DccScenario s;
        const std::string data = Pattern(3000);
        s.WriteBaseFile("my file.bin", data);
        // Set explicitly for both cases, so that neither depends on the default.
        s.Type("Status Window", c.fast ? "/fsend on" : "/fsend off");
        s.Type("Status Window", "/dcc send bob \"my file.bin\"");
        const auto lines = s.ServerSent();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], "NOTICE bob :DCC Send my file.bin (127.0.0.1)");
        const std::uint16_t port = s.OfferedPort("SEND");
        // The notice for the human keeps the real name, while the CTCP has an underscore for the
        // space so that the name stays one word and the fields after it keep their places.
        EXPECT_EQ(lines[1], "PRIVMSG bob :\001DCC SEND my_file.bin 2130706433 " + std::to_string(port) + " 3000\001");
        sim::FakePeer* bob = s.sim.net.Incoming(port, kBob);
        s.Settle();
        EXPECT_TRUE(s.Shown("Send bob my file.bin", "Sending file..."));
        if (!c.fast) {
            // One packet, then nothing until it is acknowledged.
            EXPECT_EQ(bob->Sent().size(), 512u);
            // Two things are tested at once. The four-byte count arrives in two reads and has to
            // be put together, and its value of 256 is less than the 512 bytes sent, so it must
            // not release the next packet.
            bob->Push(Ack(256).substr(0, 2));
            s.Settle();
            bob->Push(Ack(256).substr(2));
            s.Settle();
            EXPECT_EQ(bob->Sent().size(), 512u);
            // Acknowledging all that has arrived releases one more packet each time. The total
            // goes 512, 1024, 1536, 2048, 2560 and then 3000, the last packet being 440 bytes. The
            // loop stops there, leaving the final acknowledgement to the code after it.
            for (std::size_t have = 512; have < 3000; have = bob->Sent().size()) {
                bob->Push(Ack(have));
                s.Settle();
                // Without this assertion a stalled transfer would leave the total unchanged and
                // the loop would never end.
                ASSERT_GT(bob->Sent().size(), have);
            }
        } else {
            // The whole file has gone out although bob has acknowledged nothing yet.
            EXPECT_EQ(bob->Sent().size(), 3000u);
        }
        EXPECT_EQ(bob->Sent(), data);
        // Having sent everything does not complete the transfer. Only the acknowledgement of the
        // full size does, and then our side closes the connection.
        bob->Push(Ack(3000));
        s.Settle();
        EXPECT_TRUE(s.Shown("Send bob my file.bin", "DCC Send completed"));
        EXPECT_TRUE(bob->ClosedByClient());
    }
}

TEST(DccSend, ResumeStartsAtThePositionAsked) {
    DccScenario s;
    const std::string data = Pattern(2000);
    s.WriteBaseFile("r.bin", data);
    s.Type("Status Window", "/fsend on");
    s.Type("Status Window", "/dcc send bob r.bin");
    const std::uint16_t port = s.OfferedPort("SEND");
    // Port 1 belongs to no offer of ours, so the request is refused. The real offer is not harmed
    // by it, as the request with the right port shows.
    s.Offer("\001DCC RESUME r.bin 1 500\001");
    EXPECT_TRUE(s.Shown("Status Window", "DCC RESUME from bob rejected (invalid request)", 3));
    // The port, not the file name, identifies the offer being resumed. The reply accordingly
    // carries the fixed name file.ext next to the port and position.
    s.Offer("\001DCC RESUME r.bin " + std::to_string(port) + " 1500\001");
    EXPECT_TRUE(s.server->SentLines().back() ==
                "PRIVMSG bob :\001DCC ACCEPT file.ext " + std::to_string(port) + " 1500\001");
    sim::FakePeer* bob = s.sim.net.Incoming(port, kBob);
    s.Settle();
    EXPECT_TRUE(s.Shown("Send bob r.bin", "Resuming at 1500 bytes"));
    // Only the 500 bytes from position 1500 to the end of the 2000 are sent.
    EXPECT_EQ(bob->Sent(), data.substr(1500));
    // The acknowledged count is a position in the whole file, including the part bob already had:
    // 2000, not the 500 bytes that crossed this connection.
    bob->Push(Ack(2000));
    s.Settle();
    EXPECT_TRUE(s.Shown("Send bob r.bin", "DCC Send completed"));
}

// A file past 4 GiB: positions are 64-bit, the receiver's count wraps at 2^32.
TEST(DccSend, AcknowledgementsPast4GiBWrap) {
    DccScenario s;
    // 4294967296 + 1000 = 4294968296, the size the offer has to show in full. Cut to 32 bits it
    // would read 1000.
    const std::uint64_t size = (std::uint64_t{1} << 32) + 1000;
    const std::string path = s.WriteBaseFile("big.bin", "");
    // Extends the empty file to the full size without writing its bytes; the added range reads as
    // zeros.
    ASSERT_EQ(::truncate(path.c_str(), off_t(size)), 0);
    s.Type("Status Window", "/fsend on");
    s.Type("Status Window", "/dcc send bob big.bin");
    EXPECT_TRUE(s.ServerSent().back().ends_with(" 4294968296\001"));
    const std::uint16_t port = s.OfferedPort("SEND");
    // Resuming at exactly 2^32 leaves only the last 1000 bytes to stream, so the test reaches the
    // far side of the wrap without sending 4 GiB.
    s.Offer("\001DCC RESUME big.bin " + std::to_string(port) + " 4294967296\001");
    sim::FakePeer* bob = s.sim.net.Incoming(port, kBob);
    s.Settle();
    EXPECT_EQ(bob->Sent().size(), 1000u);
    bob->Push(Ack(500));  // 2^32 + 500, modulo 2^32
    s.Settle();
    EXPECT_FALSE(s.Shown("Send bob big.bin", "DCC Send completed"));
    // The full size modulo 2^32 is 1000, so this count completes the transfer although as a plain
    // number it is far below the size. The 500 before it stood for a position still short of the
    // end.
    bob->Push(Ack(1000));
    s.Settle();
    EXPECT_TRUE(s.Shown("Send bob big.bin", "DCC Send completed"));
}

// The window shows what the transfer did: fields, both message lines, the bar.
TEST(DccSend, TheWindowShowsTheTransfer) {
    DccScenario s("[Options]\noptions2=5,50,0,0,0,0,0,0,1,1,1,1,0,0,1,1,1,1,0,0,1,1\n");
    s.WriteBaseFile("show.bin", Pattern(1000));
    s.Type("Status Window", "/dcc send bob show.bin");
    sim::FakePeer* bob = s.sim.net.Incoming(s.OfferedPort("SEND"), kBob);
    s.Settle();
    // Time passes before the acknowledgement so that the elapsed time and the rate have known
    // values: 1000 bytes sent in 2 seconds give 500 per second.
    s.Advance(std::chrono::seconds(2));
    bob->Push(Ack(512));
    s.Settle();
    const WindowRecord* window = s.core->Windows().FindWindowByName("Send bob show.bin");
    ASSERT_NE(window, nullptr);
    // The canvas records the drawing calls, and the texts are compared in the order they were
    // painted. Adding or moving a field in the window therefore changes the expected list.
    sim::RecordingCanvas canvas;
    s.core->PaintText(window->id, canvas, Rect{0, 0, 400, 300});
    std::vector<std::string> texts;
    for (const sim::CanvasOp& op : canvas.TextOps()) texts.push_back(op.text);
    const std::vector<std::string> expected = {"DCC Send session",
                                               "To:",
                                               "bob",
                                               "File:",
                                               "show.bin",
                                               "Size:",
                                               "1000 bytes",
                                               "Time:",
                                               "00:00:02",
                                               "Left:",
                                               "00:00:00",
                                               "Cps:",
                                               "500",
                                               "Sent:",
                                               "1000",
                                               "Ack:",
                                               "512",
                                               "Connection established",
                                               "Sending file...",
                                               "51%"};
    EXPECT_EQ(texts, expected);
    // The percentage follows what was acknowledged, not what was sent: 512 of 1000 is 51.2, cut to
    // 51, while all 1000 bytes are already out. The bar and the title show the same number.
    EXPECT_EQ(s.sim.ui.Find("Send bob show.bin")->title, "Send bob show.bin 51%");
}

TEST(DccSend, TheSendDialog) {
    DccScenario s;
    const std::string path = s.WriteBaseFile("d.bin", "dialog");
    s.core->RunMenuCommand(kCmdDccSend);
    ASSERT_NE(s.sim.dialogs.FindOpen("Zolv DCC Send"), nullptr);
    // The file field is far too long here. The dialog answers with a message box, and no offer may
    // leave for bob, which has to be checked before the valid attempt sends one.
    ASSERT_TRUE(
        s.sim.dialogs.UserAnswers("Zolv DCC Send", "Send", {{"files", std::string(700, 'x')}, {"nick", "bob"}}));
    ASSERT_FALSE(s.sim.dialogs.Boxes().empty());
    EXPECT_EQ(s.sim.dialogs.Boxes().back().text, "Too many files selected!");
    EXPECT_EQ(s.CountSent("PRIVMSG bob"), 0);

    // The refused attempt is over, so the dialog is opened afresh for the second one.
    s.core->RunMenuCommand(kCmdDccSend);
    ASSERT_TRUE(s.sim.dialogs.UserAnswers("Zolv DCC Send", "Send", {{"files", path}, {"nick", "bob"}}));
    s.Settle();
    EXPECT_TRUE(s.Shown("Send bob d.bin", "Waiting for acknowledgement..."));
    // The nick heads the history the next dialog offers.
    s.core->RunMenuCommand(kCmdDccChat);
    ASSERT_NE(s.sim.dialogs.FindOpen("DCC Chat"), nullptr);
    EXPECT_EQ(s.sim.dialogs.FindOpen("DCC Chat")->form->fields.front().value, "bob");
    // The nick is also written to the settings, as the first entry of its section.
    EXPECT_NE(s.SettingsText().find("[DCCNicks]\nn0=bob"), std::string::npos) << s.SettingsText();
}

// The GUI's dialog works on the core's model: its Send starts the offers of
// every chosen file and files the nick and the fields away.
TEST(DccSend, TheFullSendDialogStartsItsFiles) {
    DccScenario s;
    // The directory has to exist before the files are written, since an output stream does not
    // create it and the write would fail without a sign.
    std::filesystem::create_directory(s.sim.BaseDirectory() + "outbox");
    s.WriteBaseFile("outbox/one file.bin", "first");
    s.WriteBaseFile("outbox/two.bin", "second");
    s.core->RunMenuCommand(kCmdDccSend);
    // A reference to the model owned by the core's DCC sessions, so what the test sets here is
    // what Send works with.
    DccSendModel& model = s.core->DccSessions().SendModel();
    ASSERT_TRUE(model.ChangeDirectory("outbox"));
    ASSERT_EQ(model.Files().size(), 2u);
    model.nick = "carol";
    // The model takes the packet size as text, in the form a user would type it.
    model.packetSize = "2048";
    // Selection is by index into Files(), so it has to come after the change of directory has
    // filled that list.
    model.Select({0, 1});
    // Start means that the model accepted the input. The windows and the offers for both files are
    // checked after the core has settled.
    EXPECT_EQ(model.Send(), DccSendModel::Outcome::Start);
    s.Settle();
    EXPECT_TRUE(s.Shown("Send carol one file.bin", "Waiting for acknowledgement..."));
    EXPECT_TRUE(s.Shown("Send carol two.bin", "Waiting for acknowledgement..."));
    EXPECT_EQ(s.CountSent("PRIVMSG carol :\001DCC SEND one_file.bin "), 1);
    EXPECT_EQ(s.CountSent("PRIVMSG carol :\001DCC SEND two.bin "), 1);
    EXPECT_NE(s.SettingsText().find("[DCCNicks]\nn0=carol"), std::string::npos) << s.SettingsText();
    // The directory was entered as the relative name "outbox" but is stored as a full path with a
    // closing slash.
    EXPECT_NE(s.SettingsText().find("senddir=" + s.sim.BaseDirectory() + "outbox/"), std::string::npos)
        << s.SettingsText();
}

TEST(DccSend, MissingFilesAndTimeOuts) {
    DccScenario s;
    s.Type("Status Window", "/dcc send bob nothere.bin");
    EXPECT_TRUE(s.Shown("Status Window", "*** Error: No such file [nothere.bin]", 3));
    // The quote is never closed, so there is no usable name and the command stops before looking
    // for a file.
    s.Type("Status Window", "/dcc send bob \"open quote");
    EXPECT_TRUE(s.Shown("Status Window", "* /dcc send: invalid filename specified"));
    s.WriteBaseFile("t.bin", "abc");
    s.Type("Status Window", "/dcc send bob t.bin");
    // An offer nobody has connected to yet already counts as a transfer in progress.
    EXPECT_TRUE(s.core->DccSessions().TransfersInProgress());
    // Closing asks first while a transfer runs; No keeps everything running.
    s.sim.dialogs.QueueAnswer(Answer::No);
    // The question is asked and answered inside this call, which is why the answer has to be
    // queued first. False means that the frame stays open.
    EXPECT_FALSE(s.core->CloseFrame(CloseMode::Ask));
    ASSERT_FALSE(s.sim.dialogs.Boxes().empty());
    EXPECT_EQ(s.sim.dialogs.Boxes().back().caption, "Zolv DCC Warning!");
    EXPECT_TRUE(s.core->DccSessions().TransfersInProgress());
    // Bob never connects, and after 122 seconds the offer has run out. From then on nothing counts
    // as in progress.
    s.Advance(std::chrono::seconds(122));
    EXPECT_TRUE(s.Shown("Send bob t.bin", "DCC Send timed out..."));
    EXPECT_FALSE(s.core->DccSessions().TransfersInProgress());
}

// ------------------------------------------------------------------ get

TEST(DccGet, ReceivesAcknowledgesAndCompletes) {
    DccScenario s;
    s.Type("Status Window", "/sreq auto");
    // The quotes let the name contain a space; the number fields are read after the closing quote.
    s.Offer("\001DCC SEND \"a b.txt\" 3232235777 5000 3000\001");
    sim::FakePeer* bob = s.sim.net.LastPeerTo(kBob);
    ASSERT_NE(bob, nullptr) << s.sim.ui.Dump();
    bob->Accept();
    s.Settle();
    EXPECT_TRUE(s.Shown("Get bob a b.txt", "Receiving file..."));
    const std::string data = Pattern(3000);
    bob->Push(data.substr(0, 1000));
    s.Settle();
    EXPECT_EQ(bob->Sent(), Ack(1000));
    bob->Push(data.substr(1000));
    s.Settle();
    // Sent() accumulates, so both acknowledgements are seen. Each gives the running total, 1000
    // and then 3000, not the size of the block just received, which would have been 2000 for the
    // second.
    EXPECT_EQ(bob->Sent(), Ack(1000) + Ack(3000));
    EXPECT_TRUE(s.Shown("Get bob a b.txt", "DCC Get completed"));
    EXPECT_EQ(ReadFile(s.GetDirectory() + "a b.txt"), data);
}

TEST(DccGet, MoreThanTheSizeIsNotWritten) {
    DccScenario s;
    s.Type("Status Window", "/sreq auto");
    s.Offer("\001DCC SEND extra.txt 3232235777 5000 10\001");
    sim::FakePeer* bob = s.sim.net.LastPeerTo(kBob);
    bob->Accept();
    // All 15 bytes arrive together although the offer said 10. The transfer completes at the tenth
    // byte and the rest of the same read is dropped.
    bob->Push("0123456789EXTRA");
    s.Settle();
    EXPECT_TRUE(s.Shown("Get bob extra.txt", "DCC Get completed"));
    EXPECT_EQ(ReadFile(s.GetDirectory() + "extra.txt"), "0123456789");
}

TEST(DccGet, HostileOffers) {
    const struct {
        // A name is reduced to its last path component and loses its leading dots: "../../x"
        // becomes "x" and ".profile" becomes "profile". When nothing remains, as with "...", the
        // offer is refused.
        std::string_view name, ctcp, savedAs;  // empty: refused
    } cases[] = {
        {"Parents", "\001DCC SEND ../../x 3232235777 5000 1\001", "x"},
        {"Absolute", "\001DCC SEND /etc/passwd 3232235777 5000 1\001", "passwd"},
        {"HiddenName", "\001DCC SEND .profile 3232235777 5000 1\001", "profile"},
        {"OnlyDots", "\001DCC SEND ... 3232235777 5000 1\001", ""},
        {"PortZero", "\001DCC SEND f.txt 3232235777 0 1\001", ""},
        {"SizeNotNumber", "\001DCC SEND f.txt 3232235777 5000 lots\001", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scenario for each case, so that the peer lookup and the get directory hold nothing
        // from the case before.
        DccScenario s;
        s.Type("Status Window", "/sreq auto");
        s.Offer(c.ctcp);
        if (c.savedAs.empty()) {
            EXPECT_TRUE(s.Shown("Status Window", "DCC Send from bob rejected (invalid parameters)", 3));
            // The refusal comes before any connection is opened, even though sends are accepted
            // automatically here.
            EXPECT_EQ(s.sim.net.LastPeerTo(kBob), nullptr);
            continue;
        }
        sim::FakePeer* bob = s.sim.net.LastPeerTo(kBob);
        ASSERT_NE(bob, nullptr);
        bob->Accept();
        bob->Push("z");
        s.Settle();
        EXPECT_EQ(ReadFile(s.GetDirectory() + std::string(c.savedAs)), "z");
    }
}

TEST(DccGet, ALinkInTheGetDirectoryIsNotFollowed) {
    DccScenario s;
    const std::string outside = s.WriteBaseFile("victim.txt", "keep");
    // The link sits exactly where the offered file would be saved. Opening it for writing in the
    // ordinary way would overwrite the file it points to, outside the get directory.
    std::filesystem::create_symlink(outside, s.GetDirectory() + "link.txt");
    s.Type("Status Window", "/sreq auto");
    s.Offer("\001DCC SEND link.txt 3232235777 5000 3\001");
    EXPECT_TRUE(s.Shown("Status Window", "DCC Send from bob rejected (invalid parameters)", 3));
    EXPECT_EQ(ReadFile(outside), "keep");
}

// With the get directory set to where the settings live, an offer cannot
// replace the settings or a script file.
TEST(DccGet, OffersNeverReplaceTheSettingsOrScripts) {
    DccScenario s;
    s.core->GetSettings().dirs.getDir = s.sim.BaseDirectory();
    s.Type("Status Window", "/sreq auto");
    // Taken after the get directory and /sreq have been set, so the comparison at the end sees
    // only what the offers did.
    const std::string before = s.SettingsText();
    for (std::string_view name : {"zolv.ini", "remote.ini", "aliases.ini"}) {
        SCOPED_TRACE(name);
        s.Offer("\001DCC SEND " + std::string(name) + " 3232235777 5000 3\001");
        // Each round gives the same message, so a simple search would be satisfied by the one from
        // the round before. The count has to rise by one per name: 1, 2, 3.
        EXPECT_EQ(s.CountShown("Status Window", "DCC Send from bob rejected (invalid parameters)"),
                  name == "zolv.ini"     ? 1
                  : name == "remote.ini" ? 2
                                         : 3);
    }
    EXPECT_EQ(s.sim.net.LastPeerTo(kBob), nullptr);
    EXPECT_EQ(s.SettingsText(), before);
}

TEST(DccGet, TheGetDialogAndItsTimeOut) {
    DccScenario s;
    s.Offer("\001DCC SEND a.txt 3232235777 5000\001");
    const sim::OpenedDialog* dialog = s.sim.dialogs.FindOpen("DCC Get");
    ASSERT_NE(dialog, nullptr);
    // The offer ends after the port, so the size is shown as unknown.
    EXPECT_EQ(dialog->form->text, "bob wants to send you:\nFile: a.txt\nSize: [unknown]");
    // Like a chat request, an unanswered send offer expires within 61 seconds and never leads to a
    // connection.
    s.Advance(std::chrono::seconds(61));
    EXPECT_EQ(s.sim.dialogs.FindOpen("DCC Get"), nullptr);
    EXPECT_EQ(s.sim.net.LastPeerTo(kBob), nullptr);

    // Another name chosen in the dialog; no size: it ends when the sender closes.
    s.Offer("\001DCC SEND a.txt 3232235777 5000\001");
    const std::string chosen = s.sim.BaseDirectory() + "chosen.txt";
    ASSERT_TRUE(s.sim.dialogs.UserAnswers("DCC Get", "Get", {{"path", chosen}}));
    s.Settle();
    sim::FakePeer* bob = s.sim.net.LastPeerTo(kBob);
    ASSERT_NE(bob, nullptr);
    bob->Accept();
    bob->Push("data");
    // Without a size the end of the data is known only from the sender closing, so here closing
    // means completion. The window is named after the chosen file, not the offered one.
    bob->Close();
    s.Settle();
    EXPECT_TRUE(s.Shown("Get bob chosen.txt", "DCC Get completed"));
    EXPECT_EQ(ReadFile(chosen), "data");
}

TEST(DccGet, ExistingFileOverwriteResumeRename) {
    DccScenario s;
    const std::string existing = s.GetDirectory() + "part.bin";
    const std::string data = Pattern(3000);
    // The first third of the same data, so a correct resume yields exactly the full 3000 bytes in
    // the end.
    std::ofstream(existing, std::ios::binary) << data.substr(0, 1000);

    s.Offer("\001DCC SEND part.bin 3232235777 5000 3000\001");
    ASSERT_TRUE(s.sim.dialogs.UserAnswers("DCC Get", "Get"));
    s.Settle();
    const sim::OpenedDialog* warning = s.sim.dialogs.FindOpen("DCC Get: Warning!");
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->form->text,
              "The file you are about to DCC Get already exists.\nFile: " + existing + "\nSize: 1000");
    // Resume does not connect at once: it asks bob to start at the length of the local file, 1000,
    // and waits for his ACCEPT.
    ASSERT_TRUE(s.sim.dialogs.UserAnswers("DCC Get: Warning!", "Resume"));
    s.Settle();
    EXPECT_EQ(s.ServerSent().back(), "PRIVMSG bob :\001DCC RESUME file.ext 5000 1000\001");
    EXPECT_TRUE(s.Shown("Get bob part.bin", "Requesting resume at 1000 bytes..."));
    // A wrong position must not start the transfer, since the data would then be joined at the
    // wrong place. The request stays pending and the matching reply below still works.
    s.Offer("\001DCC ACCEPT file.ext 5000 999\001");  // another position: ignored
    EXPECT_EQ(s.sim.net.LastPeerTo(kBob), nullptr);
    s.Offer("\001DCC ACCEPT file.ext 5000 1000\001");
    sim::FakePeer* bob = s.sim.net.LastPeerTo(kBob);
    ASSERT_NE(bob, nullptr);
    bob->Accept();
    bob->Push(data.substr(1000, 500));
    s.Settle();
    // Counting starts from the 1000 bytes already on disk, so 500 more give 1500.
    EXPECT_EQ(bob->Sent(), Ack(1500));
    bob->Push(data.substr(1500));
    s.Settle();
    EXPECT_TRUE(s.Shown("Get bob part.bin", "DCC Get completed"));
    EXPECT_EQ(ReadFile(existing), data);

    // Rename opens the get dialog again; Cancel there drops the offer.
    s.Offer("\001DCC SEND part.bin 3232235777 5001 3000\001");
    ASSERT_TRUE(s.sim.dialogs.UserAnswers("DCC Get", "Get"));
    s.Settle();
    ASSERT_TRUE(s.sim.dialogs.UserAnswers("DCC Get: Warning!", "Rename"));
    s.Settle();
    ASSERT_TRUE(s.sim.dialogs.UserAnswers("DCC Get", "Cancel"));
    s.Settle();
    EXPECT_EQ(s.sim.net.LastPeerTo(Endpoint{kBobAddress, 5001}), nullptr);
    EXPECT_EQ(ReadFile(existing), data);
}

TEST(DccGet, AutoResumePast4GiBAcknowledgesModulo2To32) {
    // With these settings an existing file is resumed without a dialog: the RESUME request is
    // checked directly after the offer.
    DccScenario s("[Options]\noptions4=500,0,0,0,0,0,1,1,1,0,0,1,0,0,0,0,0,1,0,1,0,0,0,0,1,1,1,0,0\n");
    const std::uint64_t have = std::uint64_t{1} << 32;
    const std::string existing = s.GetDirectory() + "big.bin";
    { std::ofstream(existing, std::ios::binary); }
    // Makes the local part exactly 2^32 bytes long without writing them.
    ASSERT_EQ(::truncate(existing.c_str(), off_t(have)), 0);
    s.Type("Status Window", "/sreq auto");
    // 4294967306 is 2^32 + 10, so ten bytes are left to fetch.
    s.Offer("\001DCC SEND big.bin 3232235777 5000 4294967306\001");
    EXPECT_EQ(s.ServerSent().back(), "PRIVMSG bob :\001DCC RESUME file.ext 5000 4294967296\001");
    s.Offer("\001DCC ACCEPT file.ext 5000 4294967296\001");
    sim::FakePeer* bob = s.sim.net.LastPeerTo(kBob);
    ASSERT_NE(bob, nullptr);
    bob->Accept();
    bob->Push("0123456789");
    s.Settle();
    // The true position is 2^32 + 10, but the acknowledgement has only 32 bits and so carries 10.
    EXPECT_EQ(bob->Sent(), Ack(10));
    EXPECT_TRUE(s.Shown("Get bob big.bin", "DCC Get completed"));
    struct stat info {};
    ASSERT_EQ(::stat(existing.c_str(), &info), 0);
    // The length on disk shows that the ten bytes were added at the 64-bit position. A position
    // cut to 32 bits would have written them at the start and left the length unchanged.
    EXPECT_EQ(std::uint64_t(info.st_size), have + 10);
}

TEST(DccGet, AFloodOfOffersStaysBounded) {
    DccScenario s;
    // The lines are all queued before the core runs, so it meets the whole flood at once.
    for (int i = 0; i < 1000; ++i)
        s.server->PushLine(":bob!b@h PRIVMSG alice :\001DCC SEND f" + std::to_string(i) + ".txt 3232235777 5000 1\001");
    s.Settle();
    // One dialog at a time; nothing connects without an answer.
    int open = 0;
    // Closed dialogs stay in this list, so the open flag has to be checked as well as the name.
    for (const auto& d : s.sim.dialogs.Dialogs()) open += d.open && d.name == "DCC Get";
    EXPECT_EQ(open, 1);
    // Each answer brings the next offer's dialog.
    ASSERT_TRUE(s.sim.dialogs.UserAnswers("DCC Get", "Cancel"));
    s.Settle();
    ASSERT_NE(s.sim.dialogs.FindOpen("DCC Get"), nullptr);
    // f0.txt was the one cancelled, so f1.txt being next shows that waiting offers are taken in
    // order of arrival.
    EXPECT_NE(s.sim.dialogs.FindOpen("DCC Get")->form->text.find("File: f1.txt"), std::string::npos);
    EXPECT_EQ(s.sim.net.LastPeerTo(kBob), nullptr);
}

// ------------------------------------------------------------------ events

class RecordingEvents final : public RemoteEvents {
public:
    // Joins event name, nick and text with single spaces. An event without text keeps the space
    // after the nick, which is why the expected "ON CHATOPEN bob " ends in one.
    bool FireRemoteEvent(std::string_view name, RemoteSection, const RemoteEventInput& input) override {
        fired.push_back(std::string(name) + " " + std::string(input.nick) + " " + std::string(input.text));
        return true;
    }
    std::vector<std::string> fired;
};

TEST(DccEvents, FireOnlyWhileListening) {
    DccScenario s("[Options]\noptions3=0,1,0,1,1,0,0,1,0,60,120,0,0,1,1,0,0,0,0,120,20,10,0,0,0\n");
    RecordingEvents events;
    s.core->DccSessions().SetRemoteEvents(&events);
    s.Type("Status Window", "/creq auto");
    s.Type("Status Window", "/sreq auto");
    s.Offer("\001DCC CHAT chat 3232235777 5000\001");
    sim::FakePeer* chat = s.sim.net.LastPeerTo(kBob);
    chat->Accept();
    // Data and close are both queued before the core runs. The line still has to be reported
    // before the closing, so the expected order is open, chat, close.
    chat->Push("one line\n");
    chat->Close();
    s.Settle();

    s.WriteBaseFile("e.bin", "12345");
    s.Type("Status Window", "/dcc send bob e.bin");
    sim::FakePeer* receiver = s.sim.net.Incoming(s.OfferedPort("SEND"), kBob);
    s.Settle();
    // Five is the full size of e.bin, so this acknowledgement completes the send and fires the
    // FILESENT event.
    receiver->Push(Ack(5));
    s.Settle();

    s.Offer("\001DCC SEND g.bin 3232235777 5001 2\001");
    sim::FakePeer* sender = s.sim.net.LastPeerTo(Endpoint{kBobAddress, 5001});
    ASSERT_NE(sender, nullptr);
    sender->Accept();
    sender->Push("ab");
    s.Settle();
    const std::vector<std::string> expected = {"ON CHATOPEN bob ",      "ON CHAT bob one line",  "ON CHATCLOSE bob ",
                                               "ON SENDOPEN bob e.bin", "ON FILESENT bob e.bin", "ON GETOPEN bob g.bin",
                                               "ON FILERCVD bob g.bin"};
    // The whole list is compared, so an extra, missing or reordered event fails the test too.
    EXPECT_EQ(events.fired, expected);

    // Not listening: nothing fires.
    events.fired.clear();
    // The recorder stays attached and the transfer runs as before; only this option keeps the
    // events from being fired.
    s.core->GetSettings().options[Opt::RemoteEvents] = 0;
    s.Offer("\001DCC SEND h.bin 3232235777 5002 1\001");
    sim::FakePeer* quiet = s.sim.net.LastPeerTo(Endpoint{kBobAddress, 5002});
    quiet->Accept();
    quiet->Push("x");
    s.Settle();
    EXPECT_TRUE(events.fired.empty());
}

}  // namespace
}  // namespace zolv::test
