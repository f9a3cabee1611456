// PasswordsTest.cpp: server and SOCKS passwords kept in the desktop's store,
// read once at start, written back when they change, and never lost to a
// save that came too early or a store that did not answer.
#include <optional>

#include "Scenario.h"
#include "config/SecretVault.h"
#include "config/ServerList.h"

namespace zolv::test {
namespace {

constexpr std::string_view kTwoServers =
    "[Zolv]\nuser=Alice Example\nemail=alice@example.test\nnick=alice\nanick=alice_\n"
    "host=TestSERVER:irc.test:6667\n"
    "[Servers]\nsv0=TestSERVER:irc.test:6667\nsv1=OtherSERVER:irc.test:7000GROUP:b\n";

std::string Key(std::string_view entryText) { return ServerSecretKey(ParseServerEntry(entryText)); }

class Passwords : public testing::Test {
protected:
    void Make(std::string_view ini, const SecretMap& stored, std::int64_t answerDelayMs = 0) {
        s = std::make_unique<Scenario>(ini);
        if (!stored.empty()) {
            s->sim.credentials.Store(kSecretVaultKey, EncodeSecrets(stored), {});
            s->sim.RunPending();
        }
        s->sim.credentials.SetDelayMs(answerDelayMs);
    }
    std::optional<SecretMap> Vault() const {
        auto text = s->sim.credentials.Stored(kSecretVaultKey);
        if (!text) return std::nullopt;
        return DecodeSecrets(*text);
    }
    // Setup's OK with the given entry selected, handed to the core as the GUI does.
    void SetupOk(const std::vector<std::size_t>& selected) {
        s->core->Setup().Ok(selected);
        s->core->SetupAccepted();
        s->Settle();
    }

    std::unique_ptr<Scenario> s;
};

TEST_F(Passwords, StartUpConnectWaitsForTheStoredPasswordAndSendsIt) {
    Make(std::string(kIdentity) + "[Options]\noptions=1\n", {{Key("TestSERVER:irc.test:6667"), "hunter2"}}, 300);
    s->Start();
    s->Settle();
    EXPECT_EQ(s->Server(), nullptr) << "connected before the password came";
    s->Advance(std::chrono::milliseconds(300));
    s->Settle();
    ASSERT_NE(s->Server(), nullptr) << s->sim.ui.Dump();
    ASSERT_FALSE(s->SentLines().empty());
    EXPECT_EQ(s->SentLines().front(), "PASS hunter2");

    ASSERT_TRUE(s->core->CloseFrame(CloseMode::NoQuestions));
    EXPECT_EQ(s->SettingsText().find("hunter2"), std::string::npos) << s->SettingsText();
    EXPECT_EQ(Vault(), (SecretMap{{Key("TestSERVER:irc.test:6667"), "hunter2"}}));
}

TEST_F(Passwords, StartUpConnectGoesOnWhenTheStoreNeverAnswers) {
    Make(std::string(kIdentity) + "[Options]\noptions=1\n", {}, 3'600'000);
    s->Start();
    s->Advance(std::chrono::seconds(4));
    EXPECT_EQ(s->Server(), nullptr);
    s->Advance(std::chrono::seconds(1));
    s->Settle();
    ASSERT_NE(s->Server(), nullptr) << s->sim.ui.Dump();
    EXPECT_EQ(s->CountSent("PASS"), 0);
    EXPECT_EQ(s->CountSent("NICK alice"), 1);
}

TEST_F(Passwords, AnotherListedServerPickedInSetupGetsItsPassword) {
    Make(kTwoServers, {{Key("OtherSERVER:irc.test:7000GROUP:b"), "other-pw"}});
    s->Start();
    SetupDialogModel& setup = s->core->Setup();
    setup.Open();
    const auto form = setup.EditForm(1);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->password, "other-pw");  // the edit dialog shows it
    ASSERT_TRUE(setup.Connect({1}).ok);
    s->core->SetupAccepted();
    s->Advance(std::chrono::milliseconds(200));
    s->Settle();
    ASSERT_NE(s->Server(), nullptr) << s->sim.ui.Dump();
    EXPECT_TRUE(s->Sent("PASS other-pw"));
    EXPECT_EQ(s->SettingsText().find("other-pw"), std::string::npos) << s->SettingsText();
}

TEST_F(Passwords, PasswordsClearedInSetupLeaveTheStore) {
    Make(kTwoServers, {{Key("TestSERVER:irc.test:6667"), "hunter2"}, {std::string(kSocksSecretKey), "socks-pw"}});
    s->Start();
    SetupDialogModel& setup = s->core->Setup();
    setup.Open();
    EXPECT_EQ(setup.fields.socksPassword, "socks-pw");
    auto form = setup.EditForm(0);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->password, "hunter2");
    form->password.clear();
    ASSERT_TRUE(setup.EditServer(0, *form).ok);
    SetupOk({0});
    EXPECT_EQ(Vault(), (SecretMap{{std::string(kSocksSecretKey), "socks-pw"}}));

    setup.Open();
    setup.fields.socksPassword.clear();
    SetupOk({0});
    EXPECT_EQ(Vault(), std::nullopt) << "the emptied vault is removed";

    // A new password after that is stored again.
    setup.Open();
    form = setup.EditForm(1);
    ASSERT_TRUE(form);
    form->password = "fresh";
    ASSERT_TRUE(setup.EditServer(1, *form).ok);
    SetupOk({0});
    EXPECT_EQ(Vault(), (SecretMap{{Key("OtherSERVER:irc.test:7000:freshGROUP:b"), "fresh"}}));
}

TEST_F(Passwords, AStoreThatFailedToAnswerIsNeverOverwritten) {
    const SecretMap stored{{Key("TestSERVER:irc.test:6667"), "hunter2"}};
    Make(kTwoServers, stored);
    s->sim.credentials.SetFailing(true);  // a locked keyring
    s->Start();
    EXPECT_TRUE(s->Shown("Status Window",
                         "*** Unable to read the stored passwords: passwords are kept for this session only", 3));
    s->sim.credentials.SetFailing(false);

    SetupDialogModel& setup = s->core->Setup();
    setup.Open();
    setup.fields.socksPassword = "typed-now";
    SetupOk({0});
    ASSERT_TRUE(s->core->CloseFrame(CloseMode::NoQuestions));
    s->sim.RunPending();
    EXPECT_EQ(Vault(), stored);
    EXPECT_EQ(s->SettingsText().find("typed-now"), std::string::npos);
}

// Setup opened at start shows the list before the stored passwords came.
// Whether it is confirmed before or after they come, they stay.
TEST_F(Passwords, ASetupOpenedBeforeTheAnswerKeepsTheStoredPasswords) {
    for (const bool answerWhileOpen : {false, true}) {
        SCOPED_TRACE(answerWhileOpen ? "answer while open" : "answer after OK");
        Make(std::string(kTwoServers) + "[Options]\noptions3=0,1\n",  // Setup opens at start
             {{Key("OtherSERVER:irc.test:7000GROUP:b"), "other-pw"}}, 1000);
        s->Start();
        SetupDialogModel& setup = s->core->Setup();
        setup.Open();                                // as the GUI does for the dialog the start-up asked for
        EXPECT_EQ(setup.EditForm(1)->password, "");  // not known yet
        if (answerWhileOpen) s->Advance(std::chrono::milliseconds(1000));
        ASSERT_TRUE(setup.AddServer({"Third", "irc.third", "6667", "", ""}).ok);  // the list is written back
        setup.fields.socksPassword = "socks-pw";
        SetupOk({0});
        s->Advance(std::chrono::milliseconds(2000));  // the answer, then the write
        s->Settle();
        EXPECT_EQ(Vault(), (SecretMap{{Key("OtherSERVER:irc.test:7000GROUP:b"), "other-pw"},
                                      {std::string(kSocksSecretKey), "socks-pw"}}));
    }
}

TEST_F(Passwords, ClearPasswordsOfAnOldFileMoveIntoTheStore) {
    Make(
        "[Zolv]\nuser=Alice Example\nemail=alice@example.test\nnick=alice\n"
        "host=TestSERVER:irc.test:6667:old-pw\n[Servers]\nsv0=TestSERVER:irc.test:6667:old-pw\n"
        "[Socks]\nPassword=old-socks\n",
        {});
    s->Start();
    EXPECT_EQ(Vault(),
              (SecretMap{{Key("TestSERVER:irc.test:6667"), "old-pw"}, {std::string(kSocksSecretKey), "old-socks"}}));
    ASSERT_TRUE(s->core->CloseFrame(CloseMode::NoQuestions));
    const std::string text = s->SettingsText();
    EXPECT_EQ(text.find("old-pw"), std::string::npos) << text;
    EXPECT_EQ(text.find("old-socks"), std::string::npos) << text;
    EXPECT_NE(text.find("sv0=TestSERVER:irc.test:6667\n"), std::string::npos) << text;
}

// Without a store that answers, a clear password of the file is all there is:
// it stays in the file. Once the store holds it, it leaves the file.
TEST_F(Passwords, ClearPasswordsStayInTheFileUntilTheStoreHoldsThem) {
    constexpr std::string_view kClear =
        "[Zolv]\nuser=Alice Example\nemail=alice@example.test\nnick=alice\n"
        "host=TestSERVER:irc.test:6667:old-pw\n[Servers]\nsv0=TestSERVER:irc.test:6667:old-pw\n"
        "[Socks]\nPassword=old-socks\n";
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "store fails" : "no store");
        Make(kClear, {});
        if (failing) {
            s->sim.credentials.SetFailing(true);
        } else {
            s->sim.credentials.SetAvailable(false);
        }
        s->Start();
        SetupOk({0});  // Setup's save keeps them too
        ASSERT_TRUE(s->core->CloseFrame(CloseMode::NoQuestions));
        const std::string text = s->SettingsText();
        EXPECT_NE(text.find("host=TestSERVER:irc.test:6667:old-pw\n"), std::string::npos) << text;
        EXPECT_NE(text.find("sv0=TestSERVER:irc.test:6667:old-pw\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Password=old-socks\n"), std::string::npos) << text;
        EXPECT_EQ(s->CountPrinted("*** No desktop key store runs: passwords are kept for this session only"), 0);
    }

    // A store that held them already (an earlier run wrote it, the file kept
    // its copy): the next save drops the copy.
    Make(kClear, {{Key("TestSERVER:irc.test:6667"), "old-pw"}, {std::string(kSocksSecretKey), "old-socks"}});
    s->Start();
    ASSERT_TRUE(s->core->CloseFrame(CloseMode::NoQuestions));
    const std::string text = s->SettingsText();
    EXPECT_EQ(text.find("old-pw"), std::string::npos) << text;
    EXPECT_EQ(text.find("old-socks"), std::string::npos) << text;
}

TEST_F(Passwords, WithoutAStoreNothingIsAskedAndNothingIsWritten) {
    Make(kTwoServers, {});
    s->sim.credentials.SetAvailable(false);
    s->Start();
    SetupDialogModel& setup = s->core->Setup();
    setup.Open();
    SetupOk({0});  // no password yet: nothing to say
    const std::string told = "*** No desktop key store runs: passwords are kept for this session only";
    EXPECT_EQ(s->CountPrinted(told), 0);
    setup.Open();
    setup.fields.socksPassword = "session-only";
    SetupOk({0});
    EXPECT_TRUE(s->Shown("Status Window", told, 3));
    ASSERT_TRUE(s->core->CloseFrame(CloseMode::NoQuestions));
    EXPECT_EQ(s->CountPrinted(told), 1);  // once
    EXPECT_EQ(s->sim.credentials.Count(), 0u);
    EXPECT_EQ(s->SettingsText().find("session-only"), std::string::npos);
}

}  // namespace
}  // namespace zolv::test
