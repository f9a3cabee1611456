// VariablesTest.cpp: set, unset, unsetall, inc and dec with their values, switches and messages.
#include <gtest/gtest.h>

#include "ScriptFixture.h"
#include "config/ConfigFile.h"

#include <cstdio>
#include <filesystem>

namespace zolv::test {
namespace {

using VariableCommands = ScriptFixture;

std::string ValueOf(const Variables& vars, std::string_view name) {
    std::string value;
    return vars.Get(name, value) ? value : "<none>";
}

// All rows write the same variable, and the last one removes it. A value is calculated only if it
// starts with number, operator, number: words after that are dropped, "-5 + 3" stays text because
// of its sign, and division by zero or an unknown operator gives 0. Sums wrap at 32 bits.
TEST_F(VariableCommands, StoresValuesAndArithmetic) {
    const struct {
        std::string_view line, want;
    } cases[] = {
        {"set %x 5 + 3", "8"},     {"set %x 5 / 0", "0"},       {"set %x 7 % 3", "1"},
        {"set %x 7 % 0", "0"},     {"set %x 5 - 8", "-3"},      {"set %x 6 * 7 ignored words", "42"},
        {"set %x 7 / 2", "3"},     {"set %x 5 ^ 3", "0"},       {"set %x 2147483647 + 1", "-2147483648"},
        {"set %x a + 3", "a + 3"}, {"set %x -5 + 3", "-5 + 3"}, {"set %x  two   words ", "two words"},
        {"set %x", "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Run(c.line), kRunCompleted);
        // Reads the name in the other letter case on purpose; "%x" and "%X" are one variable.
        EXPECT_EQ(ValueOf(interpreter.Vars(), "%X"), c.want);
    }
}

TEST_F(VariableCommands, IncrementsAndDecrements) {
    // A missing variable counts from 0, so this stores "-1".
    Run("dec %n");
    EXPECT_EQ(ValueOf(interpreter.Vars(), "%n"), "-1");
    Run("inc %n");  // "-1" is text, not a number
    EXPECT_EQ(ValueOf(interpreter.Vars(), "%n"), "-1");
    // %m starts at 0 and becomes 5; "x" is no number, so the step is 1 and gives 6; taking away 10
    // leaves -4.
    Run("inc %m 5 | inc %m x | dec %m 10");
    EXPECT_EQ(ValueOf(interpreter.Vars(), "%m"), "-4");
    Run("set %t word | inc %t");
    EXPECT_EQ(ValueOf(interpreter.Vars(), "%t"), "word");
}

// The rows run in order on shared variables: "/inc %x" does nothing because an earlier row left
// "hello" there. Typed lines report unless -q is given, script lines only with -s, while wrong
// parameters are reported in both modes.
TEST_F(VariableCommands, ShowsMessagesWhenTypedOrAskedTo) {
    const struct {
        std::string_view line;
        RunMode mode;
        std::vector<std::string> messages;
    } cases[] = {
        {"/set %x hello", RunMode::Typed, {"*** Set %x to hello"}},
        {"set %x hello", RunMode::Script, {}},
        {"set -s %x hello", RunMode::Script, {"*** Set %x to hello"}},
        {"/set -q %x hello", RunMode::Typed, {}},
        {"/inc %x", RunMode::Typed, {}},  // not a number: nothing happens
        {"/set %x", RunMode::Typed, {"*** Unset %x"}},
        {"/set %x", RunMode::Typed, {}},  // already gone: no message
        {"/inc %c 2", RunMode::Typed, {"*** Inc %c to 2"}},
        {"/dec %c", RunMode::Typed, {"*** Dec %c to 1"}},
        {"/unset %c %gone", RunMode::Typed, {"*** Unset %c"}},
        {"unset -s %gone", RunMode::Script, {}},
        {"/unsetall", RunMode::Typed, {"* Variables list cleared"}},
        {"unsetall", RunMode::Script, {}},
        {"/set", RunMode::Typed, {"* /set: insufficient parameters"}},
        {"/set -s", RunMode::Typed, {"* /set: insufficient parameters"}},
        {"set x 1", RunMode::Script, {"* /set: invalid parameters"}},
        {"inc", RunMode::Script, {"* /inc: insufficient parameters"}},
        {"dec y", RunMode::Script, {"* /dec: invalid parameters"}},
        {"unset", RunMode::Script, {"* /unset: insufficient parameters"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        host.printed.clear();
        Run(c.line, c.mode);
        EXPECT_EQ(host.Lines(channel), c.messages);
    }
    host.printed.clear();
    // Wrong parameters stop the whole line, not just the command.
    EXPECT_EQ(Run("set x 1 | echo after"), kRunStopped);
    EXPECT_TRUE(echoed.empty());
}

TEST_F(VariableCommands, FirstOfDuplicateNamesWinsAndTheRestGo) {
    // Loading keeps all four lines, the hidden "%A 3" among them, and does not count as a change.
    interpreter.Vars().Load({"%a 1", "%b 2", "%A 3", "%c"});
    EXPECT_EQ(ValueOf(interpreter.Vars(), "%a"), "1");
    EXPECT_EQ(ValueOf(interpreter.Vars(), "%c"), "<none>");  // no value: not found
    EXPECT_FALSE(interpreter.Vars().Changed());
    Run("set %a 9");
    // Setting %a updates its first line in place and drops the later duplicate; the other lines
    // keep their order.
    EXPECT_EQ(interpreter.Vars().Lines(), (std::vector<std::string>{"%a 9", "%b 2", "%c"}));
    EXPECT_TRUE(interpreter.Vars().Changed());

    // A line without a value is still there to unset.
    host.printed.clear();
    Run("/unset %c", RunMode::Typed);
    EXPECT_EQ(host.Lines(channel), std::vector<std::string>{"*** Unset %c"});
    EXPECT_EQ(interpreter.Vars().Lines(), (std::vector<std::string>{"%a 9", "%b 2"}));
}

TEST_F(VariableCommands, KeepsTheVariablesSectionOfItsFile) {
    const std::string dir = ::testing::TempDir() + "zolv-vars/";
    // Clears what an earlier run may have left, so the file holds only what is written below.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string file = dir + "remote.ini";
    {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        std::fputs("[Users]\nn0=1:bob\n\n[Variables]\nv0=%old 1\nv1=%q \"\"\n", f);
        std::fclose(f);
    }
    ConfigFile config(dir, dir + "zolv.ini");
    LoadVariables(interpreter.Vars(), config, file);
    EXPECT_EQ(ValueOf(interpreter.Vars(), "%old"), "1");
    // A pair of quotes in the file reads as a single space. The line itself is kept as it was, so
    // the quotes are written back on saving.
    EXPECT_EQ(ValueOf(interpreter.Vars(), "%q"), " ");
    Run("set %new two words | unset %old");
    ASSERT_TRUE(SaveVariables(interpreter.Vars(), config, file));

    Variables again;
    // A new ConfigFile and new Variables take nothing over from the first pair, so the checks
    // below rest on what the file holds.
    ConfigFile fresh(dir, dir + "zolv.ini");
    LoadVariables(again, fresh, file);
    EXPECT_EQ(again.Lines(), (std::vector<std::string>{"%q \"\"", "%new two words"}));
    EXPECT_EQ(ReadListSection(fresh, "[Users]", "n", file).Texts(), std::vector<std::string>{"1:bob"});
}

// Unset variables stay unset across a restart, also when none is left.
TEST_F(VariableCommands, AnEmptyListTakesTheSectionOutOfItsFile) {
    const std::string dir = ::testing::TempDir() + "zolv-vars-empty/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string file = dir + "remote.ini";
    {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        // The section sits between two others, so the checks can show that removing it harms
        // neither neighbour.
        std::fputs("[Users]\nn0=1:bob\n\n[Variables]\nv0=%old 1\nv1=%other 2\n\n[Events]\ne0=1:ON TEXT:*:/x\n", f);
        std::fclose(f);
    }
    ConfigFile config(dir, dir + "zolv.ini");
    LoadVariables(interpreter.Vars(), config, file);
    Run("unsetall");
    // Clearing the list has to count as a change even though no line is left to write.
    ASSERT_TRUE(interpreter.Vars().Changed());
    ASSERT_TRUE(SaveVariables(interpreter.Vars(), config, file));

    Variables again;
    ConfigFile fresh(dir, dir + "zolv.ini");
    LoadVariables(again, fresh, file);
    EXPECT_TRUE(again.Lines().empty());
    EXPECT_EQ(ReadListSection(fresh, "[Users]", "n", file).Texts(), std::vector<std::string>{"1:bob"});
    EXPECT_EQ(ReadListSection(fresh, "[Events]", "e", file).Texts(), std::vector<std::string>{"1:ON TEXT:*:/x"});

    // A file without the section is left alone.
    const std::string none = dir + "none.ini";
    // There is nothing to store and no file yet: saving succeeds and does not create one.
    ASSERT_TRUE(SaveVariables(again, fresh, none));
    EXPECT_FALSE(std::filesystem::exists(none));
}

}  // namespace
}  // namespace zolv::test
