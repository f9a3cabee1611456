// ExpansionWordsTest.cpp: words taken by $read and friends, parameters as arguments, cuts, spacing and the line limit.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ScriptFixture.h"

namespace zolv::test {
namespace {

using ExpansionWords = ScriptFixture;

// The word after $read is expanded once, whatever it holds.
TEST_F(ExpansionWords, WordsTakenByAnIdentifierExpandOnce) {
    // The file name is built without a separator, so the directory has to end in one.
    const std::string dir = ::testing::TempDir();
    host.baseDirectory = dir;
    // $me now gives the name of the file written below, so a read by way of $me can succeed.
    host.nick = "nick.txt";
    std::FILE* f = std::fopen((dir + "nick.txt").c_str(), "wb");
    // Writing through a null file pointer would crash the test program, so a failed open ends the
    // test here.
    ASSERT_NE(f, nullptr);
    std::fputs("the line\n", f);
    std::fclose(f);
    // The error messages quote irc.test and -x, the values of $server and $lower(-X), which shows
    // that the word is expanded before it is judged as a file name or a switch. An empty message
    // means that nothing may be printed.
    const struct {
        std::string_view name, text, want, message;
    } cases[] = {
        {"OwnNick", "$read -l1 $me", "the line", ""},
        {"FunctionValue", "$read -l1 $lower(NICK.TXT)", "the line", ""},
        {"ValueInTheMessage", "x $read -l1 $server", "<halted>", "* $read: error opening file irc.test"},
        {"SwitchFromAnIdentifier", "$read $lower(-X) f", "<halted>", "* $read: invalid switch \"-x\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.printed.clear();
        EXPECT_EQ(Echo(c.text), c.want);
        if (c.message.empty()) {
            EXPECT_TRUE(host.printed.empty());
        } else {
            ASSERT_EQ(host.printed.size(), 1u);
            EXPECT_EQ(host.printed[0].text, c.message);
        }
    }
}

TEST_F(ExpansionWords, ParametersAsArguments) {
    // A parameter is replaced only where it starts an argument's word, optionally behind # or &:
    // $len(a $1 b) measures "a xyz b" and gives 7, while a$1 stays text. In the nested case
    // $len($2) is 3, so $left keeps ABC. Spaces around an argument are not measured.
    const struct {
        std::string_view name, text, parameters, want;
    } cases[] = {
        {"Parameter", "$left(2,$1)", "abc", "ab"},
        {"SecondParameter", "$upper($2)", "abc def", "DEF"},
        {"MissingParameterIsNull", "x $len($2)", "abc", "x"},
        {"ZeroIsNull", "x $len($0)", "abc", "x"},
        {"LeadingZeros", "$len($00002)", "a bcd", "3"},
        {"ParameterWithSuffix", "$len($1x)", "abc", "4"},
        {"ChannelPrefix", "$upper(#$1)", "x", "#X"},
        {"AmpersandPrefix", "$upper(&$1)", "x", "&X"},
        {"DollarInsideAWordIsText", "$upper(a$1)", "x", "A$1"},
        {"ParameterKeepsItsHash", "$upper($1)", "#x", "#X"},
        {"SpacesAround", "$len( $1 )", "abc", "3"},
        {"RequiredInsideIsNull", "x $len($$2)", "abc", "<halted>"},
        {"NestedCalls", "$left($len($2),$upper($1))", "abcdef xyz", "ABC"},
        {"ParameterInsideText", "$len(a $1 b)", "xyz", "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Echo(c.text, c.parameters), c.want);
    }
}

TEST_F(ExpansionWords, CutsNeverSplitACharacter) {
    // Lengths count bytes, and the accented letter takes two. A left cut inside it drops the
    // letter, a right cut inside it keeps it whole, and a lone lead byte counts as one character.
    // The literals are broken before a and b because a hex escape would swallow those letters as
    // further digits.
    const struct {
        std::string_view name, text, want;
    } cases[] = {
        {"LeftAtABoundary",
         "$left(2,\xc3\xa9"
         "a)",
         "\xc3\xa9"},
        {"LeftInsideACharacter",
         "x $left(1,\xc3\xa9"
         "a)",
         "x"},
        {"LeftOfAStrayByte",
         "$left(1,\xc3"
         "a)",
         "\xc3"},
        {"MidInsideACharacter",
         "$mid(2,2,a\xc3\xa9"
         "b)",
         "\xc3\xa9"},
        {"RightInsideACharacter", "$right(1,a\xc3\xa9)", "\xc3\xa9"},
        {"LeftOfAll", "$left(9,abc)", "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Echo(c.text), c.want);
    }
}

TEST_F(ExpansionWords, KeepsWordOrderWhenSomeWordsGoFirst) {
    // Groups in brackets are expanded ahead of the other words, yet their results must land where
    // the group stood. The variable's name after set has to stay a name even with a group right
    // behind it.
    const struct {
        std::string_view name, line, variable, want;
    } cases[] = {
        {"GroupInTheMiddle", "set %x a [ $upper($1) ] c", "%x", "a P c"},
        {"GroupJoined", "set %x a $+ [ $1 ] $+ c", "%x", "apc"},
        {"NameBeforeAGroup", "set -q %x [ $1 ] $len($1)", "%x", "p 1"},
        {"TwoGroups", "set %x [ $1 ] b [ $upper(c) ]", "%x", "p b C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run(c.line, RunMode::Script, "p");
        std::string value;
        // Reading the store directly avoids a second expansion that could hide a wrong value.
        EXPECT_TRUE(interpreter.Vars().Get(c.variable, value));
        EXPECT_EQ(value, c.want);
    }
}

TEST_F(ExpansionWords, TimeOfDayPadsMinutesAndSeconds) {
    // The hour has no leading zero, but minutes and seconds have two digits. For instance,
    // 1767269349 is 43749 seconds after midnight, which is 12:09:09.
    const struct {
        std::int64_t at;
        std::string_view want;
    } cases[] = {
        {1767258307, "9:05:07"},   // 2026-01-01 09:05:07
        {1767225600, "0:00:00"},   // midnight
        {1767311999, "23:59:59"},  // the day's last second
        {1767269410, "12:10:10"}, {1767269349, "12:09:09"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        host.clock.SetWallClock(c.at);
        EXPECT_EQ(Echo("$time"), c.want);
        EXPECT_EQ(Echo("$time's"), std::string(c.want) + "'s");
    }
}

// $date is day first, $adate month first; both give the year as years since 1900.
TEST_F(ExpansionWords, DatesPutDayAndMonthInTheirOrder) {
    // The first part is unpadded and the second has two digits, whichever of them is the day. The
    // fifth of March shows a swap of the two, which the first of January could not.
    const struct {
        std::int64_t at;
        std::string_view date, adate, day;
    } cases[] = {
        {1772712000, "5/03/126", "3/05/126", "Thursday"},     // 2026-03-05
        {946684800, "1/01/100", "1/01/100", "Saturday"},      // 2000-01-01
        {1767139200, "31/12/125", "12/31/125", "Wednesday"},  // 2025-12-31
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        host.clock.SetWallClock(c.at);
        EXPECT_EQ(Echo("$date"), c.date);
        EXPECT_EQ(Echo("$adate"), c.adate);
        EXPECT_EQ(Echo("$day"), c.day);
    }
}

TEST_F(ExpansionWords, SpacingOfTheJoinedLine) {
    // Runs of spaces shrink to one and the ends are trimmed, in the text and in the parameters
    // alike.
    EXPECT_EQ(Echo("  a    $1   b  ", "x"), "a x b");
    EXPECT_EQ(Echo("$1", "   x   "), "x");
    // The carriage return is a word of its own and is not trimmed away as blank space.
    EXPECT_EQ(Echo("a $cr b"), "a \r b");
    Run("echo");
    EXPECT_EQ(echoed.back(), "");
}

// The joined line keeps whole words up to 699 bytes; the word that would pass
// the limit goes with every word after it.
TEST_F(ExpansionWords, JoinedLineStopsBeforeTheWordPastTheLimit) {
    std::string line = "echo";
    // The command word counts towards the limit, so the expected line starts with it.
    std::string joined = "echo";
    bool full = false;
    for (int i = 0; i < 120; ++i) {
        // Values of every source: as written, computed and parameters. The
        // line written stays under its own limit; the values pass theirs.
        const char* words[] = {" abc", " $me", " $1"};
        const char* values[] = {"abc", "alice", "parameter"};
        line += words[i % 3];
        const std::string_view value = values[i % 3];
        // Once full, it stays full. Three words add 20 bytes, so the line reaches 694 after an
        // "alice"; "parameter" would make 704. The "abc" after it would fit again at 698, but must
        // be dropped too.
        full = full || joined.size() + 1 + value.size() > kMaxExpandedLine;
        if (!full) (joined += ' ') += value;
    }
    // If the written line broke its own limit, the test would no longer show the limit on the
    // expanded one.
    ASSERT_LT(line.size(), kMaxSourceLine);
    ASSERT_TRUE(full);
    Run(line, RunMode::Script, "parameter");
    ASSERT_EQ(echoed.size(), 1u);
    EXPECT_EQ("echo " + echoed[0], joined);
}

}  // namespace
}  // namespace zolv::test
