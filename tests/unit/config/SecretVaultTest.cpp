// SecretVaultTest.cpp: the text form of the password vault, and which passwords it collects and fills.
#include "config/SecretVault.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "config/ServerList.h"
#include "config/Settings.h"

namespace zolv {
namespace {

// Checks both halves of keeping passwords apart from the settings. The first tests turn a map of
// keys and secrets into text and back, with bytes that could be mistaken for separators. The
// others collect passwords from a Settings object, fill them into entries that lack one, and check
// the keys that link an entry to its secret.
TEST(SecretVault, EveryByteSurvivesTheTextForm) {
    // The length 8 in the bytes row keeps what follows the NUL, which a plain C string would drop.
    const SecretMap secrets{
        {"plain", "hunter2"},
        {"tab\tin key", "tab\tin secret"},
        {"lines", "a\r\nb\nc"},
        {"backslashes", "\\t is not a tab \\"},
        {"bytes", std::string("nul\0and\xff", 8)},
        {"empty", ""},
    };
    const std::string text = EncodeSecrets(secrets);
    // A raw line break left in a key or secret would raise the count above six.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6) << text;  // one line each
    EXPECT_EQ(DecodeSecrets(text), secrets);
}

TEST(SecretVault, DecodingSkipsWhatIsNoEntry) {
    EXPECT_EQ(DecodeSecrets(""), SecretMap{});
    EXPECT_EQ(DecodeSecrets("no tab here\n\nkey\tvalue\ntrailing\\"), (SecretMap{{"key", "value"}}));
    EXPECT_EQ(DecodeSecrets("a\tone\na\ttwo\n"), (SecretMap{{"a", "two"}}));  // the last one counts
    EXPECT_EQ(DecodeSecrets("k\tends in \\"), (SecretMap{{"k", "ends in \\"}}));
}

TEST(SecretVault, CollectsEveryPasswordAndFillsOnlyTheMissingOnes) {
    Settings s;
    s.servers.entries = StringList{"ASERVER:irc.a:6667:apw", "BSERVER:irc.b:7000GROUP:g", "CSERVER:irc.c:6667"};
    s.servers.current = ParseServerEntry("BSERVER:irc.b:7000GROUP:g");
    s.socks.password = "spw";
    const SecretMap collected = CollectSecrets(s);
    // Entries without a password add nothing, so B, C and current are absent.
    EXPECT_EQ(collected, (SecretMap{{ServerSecretKey(ParseServerEntry("ASERVER:irc.a:6667")), "apw"},
                                    {std::string(kSocksSecretKey), "spw"}}));

    SecretMap stored = collected;
    stored[ServerSecretKey(ParseServerEntry("BSERVER:irc.b:7000GROUP:g"))] = "bpw";
    stored[ServerSecretKey(ParseServerEntry("ASERVER:irc.a:6667"))] = "stale";
    stored[std::string(kSocksSecretKey)] = "stale";
    // Rotation and current hold copies of the entry, so filling the list alone would leave them
    // without the password.
    s.servers.rotation = {"BSERVER:irc.b:7000GROUP:g"};
    FillSecrets(s, stored);
    EXPECT_EQ(s.servers.entries[0].text, "ASERVER:irc.a:6667:apw");  // its own password stays
    EXPECT_EQ(ParseServerEntry(s.servers.entries[1].text).password, "bpw");
    EXPECT_EQ(ParseServerEntry(s.servers.entries[1].text).group, "g");
    EXPECT_EQ(s.servers.entries[2].text, "CSERVER:irc.c:6667");  // none stored
    EXPECT_EQ(s.servers.current.password, "bpw");
    EXPECT_EQ(ParseServerEntry(s.servers.rotation[0]).password, "bpw");
    EXPECT_EQ(s.socks.password, "spw");
}

// The password must stay out of the key, or an entry that lacks it could not find it in the vault.
TEST(SecretVault, KeysTellEntriesApartThatShareADescriptionOrHost) {
    const std::string a = ServerSecretKey(ParseServerEntry("NetSERVER:irc.net:6667"));
    EXPECT_NE(a, ServerSecretKey(ParseServerEntry("NetSERVER:irc.net:7000")));
    EXPECT_NE(a, ServerSecretKey(ParseServerEntry("NetSERVER:irc.net:6667GROUP:x")));
    EXPECT_NE(a, ServerSecretKey(ParseServerEntry("OtherSERVER:irc.net:6667")));
    EXPECT_EQ(a, ServerSecretKey(ParseServerEntry("netSERVER:IRC.NET:6667:pw")));  // case and password aside
}

}  // namespace
}  // namespace zolv
