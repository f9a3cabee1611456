// AliasesTest.cpp: alias look-up, the alias command, nesting limits, the aliases file, the editor and the perform list.
#include "script/Aliases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/ConfigFile.h"
#include "config/Settings.h"
#include "script/CommandInterpreter.h"
#include "unit/commands/FakeHost.h"
#include "unit/config/TempDir.h"

namespace zolv {
namespace {

using testing::FakeHost;
using testing::Printed;
using testing::Sent;

// A line's index here is the value FindAlias returns. Inserting or removing a line shifts the
// numbers expected in the look-up cases and the IsOpenBlock checks below.
const ScriptLines kAliasLines = {
    "; a comment",           // 0
    "rem also a comment",    // 1
    "/j /join #$1",          // 2
    "hello /raw1 first",     // 3
    "block {",               // 4
    "  hello inside",        // 5: a command of the block, not a name
    "  if ($1 == x) {",      // 6
    "  }",                   // 7
    "}",                     // 8
    "after /raw1 after",     // 9
    "HELLO /raw1 second",    // 10: a later duplicate
    "inline { /raw1 one }",  // 11: a block closed on its line
    "next /raw1 next",       // 12
    "remark /raw1 remark",   // 13: not a comment
};

TEST(AliasList, FindsTheFirstLineOfANameOutsideBlocks) {
    const AliasList aliases(kAliasLines);
    const struct {
        std::string_view word;
        std::optional<std::size_t> line;
    } kCases[] = {
        {"j", 2},       {"/J", 2},   {"hello", 3},    {"HeLLo", 3},   {"block", 4},
        {"inside", {}}, {"if", {}},  {"after", 9},    {"inline", 11}, {"next", 12},
        {"remark", 13}, {"rem", {}}, {"comment", {}}, {"", {}},       {"/", {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(aliases.FindAlias(c.word), c.line);
    }
    EXPECT_TRUE(aliases.IsOpenBlock(4));
    EXPECT_FALSE(aliases.IsOpenBlock(11));
    EXPECT_FALSE(aliases.IsOpenBlock(3));
}

// The interpreter with the alias list and command, on the fake host.
struct AliasWorld {
    AliasWorld() : interpreter(host) {
        // The interpreter gets the address of the list and not a copy, so aliases changed by the
        // command or by Assign take effect on the next line run.
        interpreter.SetAliasTable(&aliases);
        RegisterAliasCommand(interpreter, aliases);
    }
    int Type(std::string_view line, RunMode mode = RunMode::Typed) {
        return interpreter.RunCommandLine(host.StatusWindow(), line, mode);
    }
    // Keeps only the message texts, for tests that don't care about the window and the other
    // fields of a printed line.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& p : host.printed) texts.push_back(p.text);
        return texts;
    }
    // The order of these members matters. The interpreter is built from the host and points to the
    // list, so it stands last: it is then constructed after both and destroyed before them.
    FakeHost host;
    AliasList aliases;
    CommandInterpreter interpreter;
};

TEST(AliasCommand, AddsReplacesAndRemoves) {
    AliasWorld world;
    // The steps share one world, and each starts from the list the one before it left. New aliases
    // go to the front, and a replaced one moves there too: GREET ends up before other. Runs of
    // blanks in the definition shrink to one.
    const struct {
        std::string_view input;
        int result;
        std::string_view message;
        std::vector<std::string> lines;
    } kSteps[] = {
        {"/alias", kRunStopped, "* /alias: insufficient parameters", {}},
        {"/alias greet", kRunCompleted, "* /alias: no such alias in list", {}},
        {"/alias greet /raw1   hi", kRunCompleted, "* /alias: added alias to list", {"greet /raw1 hi"}},
        {"/alias other /raw2", kRunCompleted, "* /alias: added alias to list", {"other /raw2", "greet /raw1 hi"}},
        {"/alias GREET /raw1 hello",
         kRunCompleted,
         "* /alias: replaced existing alias",
         {"GREET /raw1 hello", "other /raw2"}},
        {"/alias greet", kRunCompleted, "* /alias: removed alias from list", {"other /raw2"}},
    };
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.input);
        // Clearing first lets the whole vector be compared, so a step that printed a second
        // message would fail too.
        world.host.Clear();
        EXPECT_EQ(world.Type(step.input), step.result);
        EXPECT_EQ(world.host.printed, (std::vector<Printed>{{"Status Window", std::string(step.message), 1, -1}}));
        EXPECT_EQ(world.aliases.Lines(), step.lines);
    }
    EXPECT_TRUE(world.aliases.Changed());
    world.host.Clear();
    world.Type("/other");
    // raw2 is no known command, so it goes to the server as it stands with its name in capitals.
    // The tests here use such names to make visible which alias ran.
    EXPECT_EQ(world.host.sent, (std::vector<Sent>{{"RAW2\n", false}}));
}

TEST(AliasCommand, DuplicatesLoseOnlyTheFirst) {
    AliasWorld world;
    world.aliases.Assign(ScriptLines{"dup /raw1 a", "dup /raw1 b"});
    world.Type("/alias dup");
    // Removal takes the first match only, and the next line of the same name, hidden until then,
    // becomes the one that /dup runs.
    EXPECT_EQ(world.aliases.Lines(), ScriptLines{"dup /raw1 b"});
    world.Type("/dup");
    EXPECT_EQ(world.host.sent, (std::vector<Sent>{{"RAW1 b\n", false}}));
}

TEST(AliasCommand, ShadowsABlockAliasItCannotRemove) {
    AliasWorld world;
    world.aliases.Assign(ScriptLines{"blk {", "  raw1 one", "  raw2 two", "}"});
    world.Type("/alias blk");
    EXPECT_EQ(world.Texts(), std::vector<std::string>{"* /alias: unable to remove alias"});
    // A block cannot be removed by name. All four lines must still be there, since dropping the
    // first alone would leave its body and closing brace behind.
    EXPECT_EQ(world.aliases.Lines().size(), 4u);

    world.host.Clear();
    world.Type("/blk");
    EXPECT_EQ(world.host.sent, (std::vector<Sent>{{"RAW1 one\n", false}, {"RAW2 two\n", false}}));

    world.host.Clear();
    world.Type("/alias blk /raw3");
    EXPECT_EQ(world.Texts(), std::vector<std::string>{"* /alias: added alias to list"});
    // The new line goes in front of the block, and look-up takes the first match, so it hides the
    // block without touching it. The message is therefore "added" and not "replaced".
    EXPECT_EQ(world.aliases.Lines().front(), "blk /raw3");
    world.host.Clear();
    world.Type("/blk");
    EXPECT_EQ(world.host.sent, (std::vector<Sent>{{"RAW3\n", false}}));
}

TEST(AliasCommand, ScriptsRunItSilently) {
    AliasWorld world;
    EXPECT_EQ(world.Type("/alias quiet /raw1", RunMode::Script), kRunCompleted);
    EXPECT_EQ(world.Type("/alias quiet", RunMode::Script), kRunCompleted);
    // The alias is already gone by this third call, so it also covers the "no such alias" case,
    // which prints a message when typed but must stay silent from a script.
    EXPECT_EQ(world.Type("/alias quiet", RunMode::Remote), kRunCompleted);
    EXPECT_TRUE(world.host.printed.empty());
    EXPECT_TRUE(world.aliases.Lines().empty());
}

TEST(AliasCommand, IdentifiersMeantForTheBodyStayUnexpanded) {
    AliasWorld world;
    // The line is expanded once while it is run: $!1 becomes $1 and is stored, whereas the plain
    // $1 is replaced by the missing first parameter and vanishes. The stored $1 is filled in only
    // when the alias is called, with "there" below.
    world.Type("/alias hi /raw1 $!1 $1", RunMode::Script);
    EXPECT_EQ(world.aliases.Lines(), ScriptLines{"hi /raw1 $1"}) << "$1 of the defining line is empty";
    world.interpreter.RunCommandLine(world.host.StatusWindow(), "hi there", RunMode::Script);
    EXPECT_EQ(world.host.sent, (std::vector<Sent>{{"RAW1 there\n", false}}));
}

TEST(AliasCommand, HugeDefinitionsAreCut) {
    AliasWorld world;
    std::string line = "/alias big /raw1";
    // Each round adds five characters, so the definition grows to about 25000. It must be
    // shortened and stored, not refused, and its beginning must survive.
    for (int i = 0; i < 5000; ++i) line += " word";
    EXPECT_EQ(world.Type(line), kRunCompleted);
    ASSERT_EQ(world.aliases.Lines().size(), 1u);
    EXPECT_LE(world.aliases.Lines()[0].size(), kMaxExpandedLine);
    EXPECT_TRUE(world.aliases.Lines()[0].starts_with("big /raw1 word word"));
}

TEST(AliasNesting, SelfCallStopsAtEveryDepthLimit) {
    for (int depth : {1, 2, 4, 10, 50, 100}) {
        SCOPED_TRACE(depth);
        AliasWorld world;
        world.host.maxDepth = depth;
        // The bar separates two commands, so each level sends one line and then calls itself. At
        // depth 1 that gives RAW1 x and then LOOP x, two lines in all.
        world.aliases.Assign(ScriptLines{"loop /raw1 $1 | loop $1"});
        EXPECT_EQ(world.Type("/loop x"), kRunCompleted);
        // Each level sends once; the last level sends its own name to the server.
        ASSERT_EQ(world.host.sent.size(), static_cast<std::size_t>(depth) + 1);
        EXPECT_EQ(world.host.sent.back().line, "LOOP x\n");
    }
}

TEST(AliasNesting, MutualRecursionStopsToo) {
    AliasWorld world;
    // Neither body sends anything itself, so the single line sent tells which name was reached at
    // the limit. With three levels instead of four it would be PONG.
    world.aliases.Assign(ScriptLines{"ping pong", "pong ping"});
    world.Type("/ping");
    EXPECT_EQ(world.host.sent, (std::vector<Sent>{{"PING\n", false}})) << "four levels: ping pong ping pong, then PING";
}

TEST(AliasNesting, ExplosiveRecursionIsHaltedNotHung) {
    AliasWorld world;
    world.host.maxDepth = 100;
    // The depth limit alone cannot stop this one: each level calls itself twice, so a depth of 100
    // allows about 2 to the power of 100 calls. The step budget counts the total work and ends the
    // run with kRunStopped.
    world.interpreter.SetStepBudget(20000);
    world.aliases.Assign(ScriptLines{"fork {", "  fork", "  fork", "}"});
    EXPECT_EQ(world.Type("/fork"), kRunStopped);
    EXPECT_EQ(world.Texts().back(), "* Break: command halted!");
}

TEST(AliasNesting, ChainWithParametersAndIdentifiers) {
    AliasWorld world;
    // The parameters are expanded anew at each level. "a1 hello world" calls "a2 hello wo", that
    // calls "a3 wo hello", and the last line turns wo into WO.
    world.aliases.Assign(ScriptLines{"a1 a2 $1 $left(2,$2)", "a2 a3 $2 $1", "a3 /raw1 $upper($1) $2"});
    world.Type("/a1 hello world");
    EXPECT_EQ(world.host.sent, (std::vector<Sent>{{"RAW1 WO hello\n", false}}));
}

// --- files ---------------------------------------------------------------

struct FileWorld {
    // The initialiser reads dir, so dir has to be declared before config. That order also keeps
    // the directory in place until config is gone.
    FileWorld() : config(dir.path, dir / "zolv.ini") {}
    testing::TempDir dir;
    ConfigFile config;
};

TEST(AliasesFile, RoundTripIsByteForByte) {
    FileWorld world;
    const std::string path = world.dir / "aliases.ini";
    const std::string bytes =
        "[Aliases]\nalias0=/j /join #$1\nalias1=blk {\nalias2=  raw1 $1 | raw2 x=y\nalias3=}\nalias4=; note\n";
    testing::WriteFile(path, bytes);
    const ScriptLines lines = LoadAliases(world.config, path);
    // The two blanks that indent the block's command, the = inside a value and the comment line
    // must all survive loading; losing any of them would show as a difference in the bytes saved.
    EXPECT_EQ(lines, (ScriptLines{"/j /join #$1", "blk {", "  raw1 $1 | raw2 x=y", "}", "; note"}));
    ASSERT_TRUE(SaveAliases(world.config, path, lines));
    EXPECT_EQ(testing::ReadFile(path), bytes);
}

TEST(AliasesFile, SectionMovesToTheEndOfASharedFile) {
    FileWorld world;
    const std::string path = world.dir / "zolv.ini";
    testing::WriteFile(path, "[Zolv]\nnick=me\n\n[Aliases]\nfoo=a b\n\nalias7=c d\nalias8=\n\n[Other]\nx=1\n");
    const ScriptLines lines = LoadAliases(world.config, path);
    EXPECT_EQ(lines, (ScriptLines{"a b", "c d"})) << "key names are not read; empty values are skipped";
    ASSERT_TRUE(SaveAliases(world.config, path, lines));
    // Values are taken in file order and numbered afresh from 0, so foo becomes alias0 and alias7
    // becomes alias1. The old section is removed and written again at the end, with the other
    // sections left in their order.
    EXPECT_EQ(testing::ReadFile(path), "[Zolv]\nnick=me\n\n[Other]\nx=1\n\n[Aliases]\nalias0=a b\nalias1=c d\n");
}

TEST(AliasesFile, MissingFileAndLongValues) {
    FileWorld world;
    // A missing file counts as an empty list, not as an error.
    EXPECT_TRUE(LoadAliases(world.config, world.dir / "none.ini").empty());
    const std::string path = world.dir / "aliases.ini";
    // The value has 2 + 900 = 902 characters. The load cuts it to the limit and keeps the line
    // instead of dropping it.
    testing::WriteFile(path, "[Aliases]\nalias0=x " + std::string(900, 'y') + "\n");
    const ScriptLines lines = LoadAliases(world.config, path);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), kMaxSourceLine);
}

TEST(AliasEditor, OkReplacesTheListAndWritesTheFile) {
    FileWorld world;
    const std::string path = world.dir / "aliases.ini";
    AliasList aliases(ScriptLines{"old /raw1"});
    // The mark is set by hand so that the check after Accept shows it being cleared, and not
    // merely never set.
    aliases.SetChanged(true);
    {
        AliasEditor cancelled(aliases);
        EXPECT_EQ(cancelled.Text(), "old /raw1\n");
        // The editor works on its own copy of the text. Leaving the scope without calling Accept
        // is what Cancel amounts to here.
        cancelled.SetText("lost /raw2\n");
    }
    EXPECT_EQ(aliases.Lines(), ScriptLines{"old /raw1"}) << "Cancel changes nothing";

    AliasEditor editor(aliases);
    // The text mixes both kinds of line end, an empty line and one of blanks only. The empty ones
    // are dropped, which leaves three aliases. The last has no line end and 902 characters, so it
    // must still be taken, and cut.
    editor.SetText("a /raw1\r\n\r\n   \r\nb /raw2\n" + std::string("c ") + std::string(900, 'z'));
    ASSERT_TRUE(editor.Accept(aliases, world.config, path));
    ASSERT_EQ(aliases.Lines().size(), 3u);
    EXPECT_EQ(aliases.Lines()[0], "a /raw1");
    EXPECT_EQ(aliases.Lines()[1], "b /raw2");
    EXPECT_EQ(aliases.Lines()[2].size(), kEditorLineLimit);
    EXPECT_FALSE(aliases.Changed()) << "written at once";
    // The list read back must equal the one in memory, so the editor's line limit may not be
    // larger than the one used in loading; a longer line would come back shorter.
    EXPECT_EQ(LoadAliases(world.config, path), aliases.Lines());
}

}  // namespace
}  // namespace zolv
