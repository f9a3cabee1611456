// CommandLineTest.cpp: every switch, alone and in the combinations users type.
#include "shell/CommandLine.h"

#include <gtest/gtest.h>

namespace zolv {
namespace {

// Runs lists of start-up words through the command-line functions and compares the results with
// fixed expectations. Parsing is driven by a table whose rows pair the words with one of these
// structs, and members a row leaves out keep their defaults, so a row also asserts that nothing
// else was set. Separate tests cover the warnings, the help and version texts, which come from
// another function than the options, and the path completion applied to a settings file name. No
// state is shared between the tests.
struct Expect {
    std::string nick, alternate;
    std::optional<std::string> server;
    std::string channel;
    bool connect = false;
    std::string file;
};

// Comparing -psecret before and after #a shows that order matters: a key joins a channel already
// seen, giving "#a secret", and is otherwise dropped. Of two channels the later replaces the
// earlier. A quote that opens in one word runs to the word that closes it, with one blank put back
// between them, so "my and settings.ini" become my settings.ini.
const struct {
    std::string_view name;
    std::vector<std::string> words;
    Expect want;
} kCases[] = {
    {"Nothing", {}, {}},
    {"ChannelWord", {"#zolv"}, {.channel = "#zolv", .connect = true}},
    {"AmpersandChannel", {"&local"}, {.channel = "&local", .connect = true}},
    {"NickAttached", {"-nbob"}, {.nick = "bob"}},
    {"NickWithAlternate", {"-nbob,bobby"}, {.nick = "bob", .alternate = "bobby"}},
    {"NickCommaNothingAfter", {"-nbob,"}, {.nick = "bob"}},
    {"NickSeparated", {"-n", "bob"}, {.nick = "bob"}},
    {"UpperCaseSwitch", {"-Nbob"}, {.nick = "bob"}},
    {"Server", {"-sirc.test:6667"}, {.server = "irc.test:6667", .connect = true}},
    {"ServerSeparated", {"-s", "irc.test"}, {.server = "irc.test", .connect = true}},
    {"JoinSwitch", {"-j#a"}, {.channel = "#a", .connect = true}},
    {"JoinSeparated", {"-j", "#a"}, {.channel = "#a", .connect = true}},
    {"ChannelThenKey", {"#a", "-psecret"}, {.channel = "#a secret", .connect = true}},
    {"KeyBeforeChannelIgnored", {"-psecret", "#a"}, {.channel = "#a", .connect = true}},
    {"KeyWithoutChannelNoConnect", {"-psecret"}, {}},
    {"DebugIgnored", {"-d"}, {}},
    {"SettingsSwitch", {"-imy.ini"}, {.file = "my.ini"}},
    {"SettingsBareWord", {"other.ini"}, {.file = "other.ini"}},
    {"QuotedPathWithBlanks", {"\"my", "settings.ini\"", "-nbob"}, {.nick = "bob", .file = "my settings.ini"}},
    {"QuotedAfterSwitch", {"-i\"/tmp/a", "b.ini\""}, {.file = "/tmp/a b.ini"}},
    {"EmptyValueNoEffect", {"-n", "-sirc.test"}, {.server = "irc.test", .connect = true}},
    {"EmptyServerNoConnect", {"-s"}, {}},
    {"LaterWordWins", {"#a", "-j#b"}, {.channel = "#b", .connect = true}},
    {"KeyMayBeginWithHash", {"-j", "#a", "-p", "#k"}, {.channel = "#a #k", .connect = true}},
};

// Warnings are not compared here, so a row that passes may still produce some; the next test
// counts them. The trace names the failing row, because the assertions share the same source lines
// for the whole table.
TEST(CommandLine, ParsesEachCase) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const StartupOptions got = ParseCommandLine(c.words);
        EXPECT_EQ(got.nick, c.want.nick);
        EXPECT_EQ(got.alternateNick, c.want.alternate);
        EXPECT_EQ(got.server, c.want.server);
        EXPECT_EQ(got.startupChannel, c.want.channel);
        EXPECT_EQ(got.connectAtStart, c.want.connect);
        EXPECT_EQ(got.settingsFile, c.want.file);
    }
}

// A switch that ends up without effect must leave exactly one warning: -n has no value, and -pkey
// has no channel before it. Input that takes effect must leave none.
TEST(CommandLine, WarnsAboutWordsWithoutEffect) {
    EXPECT_EQ(ParseCommandLine({"-n"}).warnings.size(), 1u);
    EXPECT_EQ(ParseCommandLine({"-pkey"}).warnings.size(), 1u);
    const auto unknown = ParseCommandLine({"-x"});
    ASSERT_EQ(unknown.warnings.size(), 1u);
    // An unknown switch is still taken as a settings file name, as a bare word would be, and the
    // warning is what tells the user.
    EXPECT_EQ(unknown.settingsFile, "-x");
    EXPECT_TRUE(ParseCommandLine({"-nbob", "#a"}).warnings.empty());
    // The README's own examples: a channel value in the next word is the switch's value.
    EXPECT_TRUE(ParseCommandLine({"-j", "#channel"}).warnings.empty());
    EXPECT_TRUE(ParseCommandLine({"-j", "&local", "-p", "#key"}).warnings.empty());
}

// A missing result means that the program should start normally, so the optional itself is part of
// what is checked. The first matching word decides, wherever it stands among the others.
TEST(CommandLine, AnswersHelpAndVersion) {
    const ProgramInfo gui{.name = "zolv", .version = "1.2.3"};
    const struct {
        std::string_view name;
        std::vector<std::string> words;
        std::optional<std::string_view> startsWith;  // nullopt: the program starts
    } cases[] = {
        {"Nothing", {}, std::nullopt},
        {"OrdinarySwitches", {"-nbob", "#a"}, std::nullopt},
        {"Version", {"--version"}, "zolv 1.2.3\n"},
        {"Help", {"--help"}, "Usage: zolv "},
        {"AfterOtherWords", {"-nbob", "--version"}, "zolv 1.2.3\n"},
        {"FirstWins", {"--help", "--version"}, "Usage: "},
        // Only the exact words: a settings file may be called anything else.
        {"ShortFormIsNoSwitch", {"-version"}, std::nullopt},
        {"CaseMatters", {"--VERSION"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = InfoRequested(c.words, gui);
        // This has to be the fatal form: it proves that both optionals agree before the expected
        // prefix is dereferenced below.
        ASSERT_EQ(got.has_value(), c.startsWith.has_value());
        if (got) {
            EXPECT_TRUE(got->starts_with(*c.startsWith)) << *got;
        }
    }
    // The printed name comes from the program info as given; the headless flag adds nothing to the
    // version line.
    EXPECT_EQ(InfoRequested({"--version"}, {.name = "zolv-headless", .version = "0.1.0", .headless = true}),
              "zolv-headless 0.1.0\n");
}

TEST(CommandLine, HelpNamesEverySwitch) {
    for (const bool headless : {false, true}) {
        SCOPED_TRACE(headless ? "zolv-headless" : "zolv");
        const std::string help = *InfoRequested({"--help"}, {.name = "z", .version = "1", .headless = headless});
        // The blank after -d keeps that entry from being satisfied by a longer word that merely
        // begins with it.
        for (std::string_view word : {"#channel", "&channel", "-n nick[,alternate]", "-s server[:port]", "-j channel",
                                      "-p key", "-i file", "-d ", "--help", "--version", "+6697"})
            EXPECT_NE(help.find(word), std::string::npos) << word << " missing from:\n" << help;
        // Checks both directions: the text must mention standard input when headless is set and
        // must not when it is clear.
        EXPECT_EQ(help.find("standard input") != std::string::npos, headless);
    }
}

// Since an unknown word falls through to the settings file, the parser has to skip these two
// explicitly, without a warning, and still read the -nbob between them.
TEST(CommandLine, HelpAndVersionAreNoSettingsFile) {
    const StartupOptions got = ParseCommandLine({"--version", "-nbob", "--help"});
    EXPECT_EQ(got.settingsFile, "");
    EXPECT_EQ(got.nick, "bob");
    EXPECT_TRUE(got.warnings.empty());
}

// A name without a slash goes into the settings directory, one with a slash is kept as it is, and
// a leading ~/ is replaced by the home directory. An empty name gets the default file. The
// directory is passed with its final slash and the home without one.
TEST(CommandLine, CompletesTheSettingsPath) {
    const struct {
        std::string_view file, want;
    } cases[] = {
        {"", "/home/u/.config/zolv/zolv.ini"},  {"Other.INI", "/home/u/.config/zolv/Other.INI"},  // case kept
        {"/etc/zolv/Z.ini", "/etc/zolv/Z.ini"}, {"conf/z.ini", "conf/z.ini"},
        {"~/z.ini", "/home/u/z.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(CompleteSettingsPath(c.file, "/home/u/.config/zolv/", "/home/u"), c.want);
    }
}

}  // namespace
}  // namespace zolv
