// ServicesTest.cpp: dialogs, secrets, the bus and the desktop fakes answer as the core expects.
#include "zolv/sim/SimPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zolv::sim {
namespace {

// Exercises the simulated services one by one: dialogs, stored secrets, the message bus, sound,
// program start, help and the platform object that owns most of them. Answers are queued
// beforehand or state is set up, the service is called as the core would call it, and the recorded
// calls are compared. Services that answer through a callback do so only when the loop runs, so
// several tests check that nothing has happened before RunPending. Each test builds its own
// objects, so no state passes from one to another.
TEST(ScriptedDialogs, AnswersBoxesFromTheQueueAndRecordsThem) {
    SimPlatform sim;
    sim.dialogs.QueueAnswer(Answer::Yes);
    sim.dialogs.QueueAnswer(Answer::Yes);  // does not fit an OK/Cancel box
    EXPECT_EQ(sim.dialogs.MessageBox("Quit?", "Zolv", Buttons::YesNo, MessageIcon::Question), Answer::Yes);
    // The queued Yes is not a button of this box, so the box falls back to Cancel and is recorded
    // as not scripted. An Ok box without a fitting answer falls back to Ok.
    EXPECT_EQ(sim.dialogs.MessageBox("Sure?", "Zolv", Buttons::OkCancel, MessageIcon::Warning), Answer::Cancel);
    EXPECT_EQ(sim.dialogs.MessageBox("Done", "Zolv", Buttons::Ok, MessageIcon::None), Answer::Ok);
    ASSERT_EQ(sim.dialogs.Boxes().size(), 3u);
    EXPECT_EQ(sim.dialogs.Boxes()[0].text, "Quit?");
    EXPECT_TRUE(sim.dialogs.Boxes()[0].scripted);
    EXPECT_FALSE(sim.dialogs.Boxes()[1].scripted);
}

// The action queued with the answer runs while the box is open. It moves the clock by the timer's
// 1000 ms, so the timer fires inside the MessageBox call and can see that a dialog is up, as
// happens with a real modal box.
TEST(ScriptedDialogs, SynchronousBoxRunsTheLoopWhileOpen) {
    SimPlatform sim;
    bool timerFired = false, modalSeen = false;
    sim.loop.Start(std::chrono::milliseconds(1000), Repeat::Once, [&] {
        timerFired = true;
        modalSeen = sim.dialogs.ModalOpen();
    });
    sim.dialogs.QueueAnswer(Answer::Ok, [&] { sim.AdvanceMs(1000); });
    sim.dialogs.MessageBox("Wait", "Zolv", Buttons::Ok, MessageIcon::None);
    EXPECT_TRUE(timerFired);
    EXPECT_TRUE(modalSeen);
    EXPECT_FALSE(sim.dialogs.ModalOpen());
}

TEST(ScriptedDialogs, PromptsAnswerWithTextOrCancel) {
    SimPlatform sim;
    sim.dialogs.QueueText("alice");
    // An empty optional stands for the user cancelling. A prompt with nothing queued gives the
    // same result, so an unscripted prompt never invents text.
    sim.dialogs.QueueText(std::nullopt);
    EXPECT_EQ(sim.dialogs.AskText("Nickname:", "Zolv", "bob"), "alice");
    EXPECT_EQ(sim.dialogs.AskText("Nickname:", "Zolv", "bob"), std::nullopt);
    EXPECT_EQ(sim.dialogs.AskText("Unscripted", "Zolv", ""), std::nullopt);
    EXPECT_EQ(sim.dialogs.Prompts()[0].initial, "bob");
}

// The two ways to close differ in timing: when the user closes the dialog, the handler has run
// before the call returns, while a close by the core is reported later from the loop, with false.
// Either way the handler runs once, and closing again does nothing. Dialogs can be addressed by
// name, ignoring case, or by id.
TEST(ScriptedDialogs, NamedDialogsCloseOnceByTheUserOrTheCore) {
    SimPlatform sim;
    std::vector<bool> results;
    const DialogId setup = sim.dialogs.Open("setup", [&](bool ok) { results.push_back(ok); });
    const DialogId get = sim.dialogs.Open("dccget", [&](bool ok) { results.push_back(ok); });
    ASSERT_NE(sim.dialogs.FindOpen("Setup"), nullptr);
    EXPECT_TRUE(sim.dialogs.UserCloses("setup", true));
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_FALSE(sim.dialogs.UserCloses(setup, false));  // closed already

    sim.dialogs.Close(get);
    EXPECT_EQ(results.size(), 1u);  // never from inside Close
    sim.RunPending();
    EXPECT_EQ(results, (std::vector<bool>{true, false}));
    sim.dialogs.Close(get);
    sim.RunPending();
    EXPECT_EQ(results.size(), 2u);
}

// Turns a load result into one word for the log, keeping a missing secret apart from a failed
// load.
std::string Describe(const LoadedSecret& found) {
    switch (found.kind) {
        case LoadedSecret::Kind::Found:
            return found.secret;
        case LoadedSecret::Kind::Missing:
            return "none";
        case LoadedSecret::Kind::Failed:
            return "failed";
    }
    // Reached only by a value outside the three enumerators; it gives the function a result on
    // every path.
    return "?";
}

// All four calls are made before the loop runs, so the log proves that they are carried out in the
// order of the calls: the first load sees the stored secret and the second finds it removed.
TEST(FakeCredentials, StoresLoadsAndRemovesThroughTheLoop) {
    SimPlatform sim;
    std::vector<std::string> log;
    sim.credentials.Store("socks", "s3cret", [&](bool ok) { log.push_back(ok ? "stored" : "store failed"); });
    EXPECT_TRUE(log.empty());
    sim.credentials.Load("socks", [&](LoadedSecret found) { log.push_back(Describe(found)); });
    sim.credentials.Remove("socks", [&](bool ok) { log.push_back(ok ? "removed" : "remove failed"); });
    sim.credentials.Load("socks", [&](LoadedSecret found) { log.push_back(Describe(found)); });
    sim.RunPending();
    EXPECT_EQ(log, (std::vector<std::string>{"stored", "s3cret", "removed", "none"}));
}

TEST(FakeCredentials, UnavailableStoreFailsEveryCall) {
    SimPlatform sim;
    sim.credentials.SetAvailable(false);
    EXPECT_FALSE(sim.credentials.Available());
    // Starts as true so that the false checked below can only come from the callback.
    bool stored = true;
    std::string loaded;
    sim.credentials.Store("k", "v", [&](bool ok) { stored = ok; });
    sim.credentials.Load("k", [&](LoadedSecret found) { loaded = Describe(found); });
    sim.RunPending();
    EXPECT_FALSE(stored);
    // A caller has to be able to tell an unreachable store from an empty one, or it might act as
    // if no secret had ever been saved.
    EXPECT_EQ(loaded, "failed");  // never "nothing stored"
    EXPECT_EQ(sim.credentials.Count(), 0u);
}

// Stands in for a program on the bus. A request on any topic but VERSION is declined with an empty
// optional, and the item is returned behind "v:" so that a test can see it came through. Pokes are
// recorded whatever their topic, but only COMMAND is reported as accepted.
class EchoService : public IpcServerHandler {
public:
    std::optional<std::string> Request(std::string_view topic, std::string_view item) override {
        if (topic != "VERSION") return std::nullopt;
        return "v:" + std::string(item);
    }
    bool Poke(std::string_view topic, std::string_view, std::string_view data) override {
        pokes.push_back(std::string(topic) + "=" + std::string(data));
        return topic == "COMMAND";
    }
    std::vector<std::string> pokes;
};

// Service names ignore case: the taken Busy blocks busy, and a poke to zolv reaches Zolv. A
// request from outside is answered directly, whereas the client calls answer from the loop in the
// order they were made.
TEST(FakeIpc, RegistersOnceAndAnswersCallsOnTheLoop) {
    SimPlatform sim;
    EchoService own, other;
    sim.ipc.TakeName("Busy");
    EXPECT_EQ(sim.ipc.Register("busy", own), IpcRegister::NameTaken);
    EXPECT_EQ(sim.ipc.Register("Zolv", own), IpcRegister::Registered);
    sim.ipc.AddService("Other", other);
    EXPECT_EQ(sim.ipc.RequestFromOutside("VERSION", "x"), "v:x");

    std::vector<std::string> answers;
    sim.ipc.Request("other", "VERSION", "y", [&](std::optional<std::string> a) { answers.push_back(a.value_or("-")); });
    // Nobody owns this name, so the handler still runs but gets an empty optional, logged as a
    // dash.
    sim.ipc.Request("nobody", "VERSION", "y",
                    [&](std::optional<std::string> a) { answers.push_back(a.value_or("-")); });
    sim.ipc.Poke("zolv", "COMMAND", "", "/join #a", [&](bool ok) { answers.push_back(ok ? "ok" : "no"); });
    EXPECT_TRUE(answers.empty());
    sim.RunPending();
    EXPECT_EQ(answers, (std::vector<std::string>{"v:y", "-", "ok"}));
    EXPECT_EQ(own.pokes, std::vector<std::string>{"COMMAND=/join #a"});

    // A fresh platform is needed here, since the first one has a working bus and a registered
    // name.
    SimPlatform noBus;
    noBus.ipc.SetBusAvailable(false);
    EXPECT_EQ(noBus.ipc.Register("Zolv", own), IpcRegister::NoBus);
}

// NoStop yields to a sound that is playing, while Interrupt replaces it. The file must exist, but
// its content hardly matters, as four bytes are enough. A sound lasts 500 ms on the simulated
// clock: still playing at 499, over one later.
TEST(FakeSound, PlaysExistingFilesAndHonoursNoStop) {
    SimPlatform sim;
    const std::string wave = sim.BaseDirectory() + "ding.wav";
    std::ofstream(wave) << "RIFF";
    EXPECT_FALSE(sim.sound.Play(sim.BaseDirectory() + "missing.wav", SoundMode::Interrupt));
    EXPECT_TRUE(sim.sound.Play(wave, SoundMode::NoStop));
    EXPECT_TRUE(sim.sound.Playing());
    EXPECT_FALSE(sim.sound.Play(wave, SoundMode::NoStop));  // one is playing
    EXPECT_TRUE(sim.sound.Play(wave, SoundMode::Interrupt));
    sim.AdvanceMs(499);
    EXPECT_TRUE(sim.sound.Playing());  // the interrupting one runs its full length
    sim.AdvanceMs(1);
    EXPECT_FALSE(sim.sound.Playing());
    // Refused requests are recorded too: the missing file, two that played and the one that gave
    // way.
    EXPECT_EQ(sim.sound.Requests().size(), 4u);
}

TEST(FakeLauncher, RecordsProgramAndArgumentList) {
    FakeLauncher launcher;
    launcher.Missing("notthere");
    // The second argument holds blanks and a semicolon and must stay a single element, which shows
    // that the list is not joined or split on the way.
    EXPECT_TRUE(launcher.Start("xterm", {"-e", "a;rm -rf b"}));
    EXPECT_FALSE(launcher.Start("notthere", {}));
    // The failed start is in the list as well, so the count is of attempts.
    ASSERT_EQ(launcher.Started().size(), 2u);
    EXPECT_EQ(launcher.Started()[0].arguments, (std::vector<std::string>{"-e", "a;rm -rf b"}));
    EXPECT_TRUE(launcher.OpenUrl("http://127.0.0.1/"));
    EXPECT_EQ(launcher.OpenedUrls(), std::vector<std::string>{"http://127.0.0.1/"});
}

// As long as no contexts or pages are registered, any of them is accepted; registering one turns
// the check on, so context 19 works at first and fails once 4 is known. The log holds the full
// keyword found, join, and not the typed JO.
TEST(FakeHelp, FindsKeywordsByPrefixIgnoringCase) {
    FakeHelp help;
    help.AddKeyword("join");
    help.AddKeyword("jump");
    EXPECT_TRUE(help.ShowKeyword("JO"));
    EXPECT_FALSE(help.ShowKeyword("kick"));
    EXPECT_TRUE(help.ShowContext(19));
    help.AddContext(4);
    EXPECT_FALSE(help.ShowContext(19));
    EXPECT_TRUE(help.ShowPage("commands.html#cmd-join"));  // with no pages set, every page is known
    help.AddPage("index.html");
    EXPECT_FALSE(help.ShowPage("commands.html#cmd-join"));
    EXPECT_EQ(help.Shown(), (std::vector<std::string>{"keyword join", "context 19", "page commands.html#cmd-join"}));
    EXPECT_EQ(help.Missed(), (std::vector<std::string>{"keyword kick", "context 19", "page commands.html#cmd-join"}));
}

// The inner block ends the platform's life, so that the check after it can prove the temporary
// directory is gone.
TEST(SimPlatform, OwnsATemporaryBaseDirectoryAndHandsOutOnePlatform) {
    std::string base;
    {
        SimPlatform sim;
        base = sim.BaseDirectory();
        ASSERT_FALSE(base.empty());
        EXPECT_EQ(base.back(), '/');
        EXPECT_TRUE(std::filesystem::is_directory(base));
        EXPECT_EQ(sim.env.BaseDirectory(), base);
        sim.env.SetVariable("SOCKS_HOST", "127.0.0.1");
        // Hands out references to the simulated parts, as the address comparisons below show, so
        // this object must not be used after the simulation ends.
        Platform p = sim.platform();
        EXPECT_EQ(p.env.Variable("SOCKS_HOST"), "127.0.0.1");
        EXPECT_EQ(p.env.Variable("HOME"), std::nullopt);  // never the real environment
        EXPECT_EQ(&p.timers, static_cast<Timers*>(&sim.loop));
        EXPECT_EQ(&p.poster, static_cast<Poster*>(&sim.loop));
        EXPECT_EQ(p.clock.MonotonicMs(), 0);
        sim.AdvanceMs(1500);
        EXPECT_EQ(p.clock.MonotonicMs(), 1500);
    }
    EXPECT_FALSE(std::filesystem::exists(base));
}

TEST(SimPlatform, KeepsAGivenBaseDirectory) {
    const std::string dir = MakeTempDirectory("zolv-sim-test-");
    ASSERT_FALSE(dir.empty());
    {
        // The directory is passed without its final slash, and the platform is expected to add it.
        // Having been given and not created by the platform, the directory survives it, so the
        // test removes it itself.
        SimPlatform sim(dir.substr(0, dir.size() - 1));
        EXPECT_EQ(sim.BaseDirectory(), dir);
        EXPECT_EQ(sim.env.ShareDirectory(), dir + "share/");
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zolv::sim
