// ConditionsTest.cpp: if, elseif and else, their operators, blocks, goto,
// return and halt.
#include <gtest/gtest.h>

#include "ScriptFixture.h"

namespace zolv::test {
namespace {

using Conditions = ScriptFixture;

// Each test runs script text through the fixture's interpreter and compares what it left behind:
// the echoed lines, the run's result code and the text printed to the fake host. The tests are
// mostly tables of cases, and multi-line scripts are placed in the alias table and started by
// name. Recorded output piles up within a test, so it is cleared before each run whose output is
// checked on its own.
TEST_F(Conditions, EveryOperator) {
    Run("set %x value");
    // %no holds a value that reads as false, while %missing is never set. The table expects both
    // to fail as a lone condition, which keeps "set but false" apart from "not set".
    Run("set %no $false");
    // Numbers compare by value, so 007 equals 7 and -5 is not below -10, while words compare
    // without case. The // operator holds when the right side is a multiple of the left: 3 // 9 is
    // true, and 0 // 9 is false instead of a division by zero. A missing $1 makes both < and !<
    // false, yet !isin is true for it, so negation is not a plain flip for every operator.
    const struct {
        std::string_view condition;
        std::string_view parameters;
        bool result;
    } cases[] = {
        {"(5 > 10)", "", false},
        {"(abc < abd)", "", true},
        {"(-5 < -10)", "", false},
        {"(10 >= 10)", "", true},
        {"(9 <= 10)", "", true},
        {"(a !< b)", "", true},
        {"(abc == ABC)", "", true},
        {"(a = a)", "", true},
        {"(a === a)", "", true},
        {"(a != b)", "", true},
        {"(a !== a)", "", false},
        {"(007 == 7)", "", true},
        {"($1 == $null)", "", true},
        {"($1 == $null)", "x", false},
        {"($1 != $null)", "x", true},
        {"(%x)", "", true},
        {"(%missing)", "", false},
        {"(%no)", "", false},
        {"(3 // 9)", "", true},
        {"(0 // 9)", "", false},
        {"(a \\\\ 9)", "", true},
        {"(3 \\\\ 9)", "", false},
        {"(2 !// 9)", "", false},
        {"(ell isin HELLO)", "", true},
        {"(x isin hello)", "", false},
        {"(x !isin hello)", "", true},
        {"(h*o iswm HELLO)", "", true},
        {"(h?o iswm hello)", "", false},
        {"(bob ison #zolv)", "", true},
        {"(erin ison #zolv)", "", false},
        {"(bob ison erin)", "", false},
        {"(bob isop #zolv)", "", true},
        {"(carol isop #zolv)", "", false},
        {"($1 isnum 1-10)", "5", true},
        {"($1 isnum 1-10)", "11", false},
        {"($1 isnum 5-)", "500", true},
        {"($1 isnum -10)", "500", false},
        {"($1 isnum)", "12", true},
        {"($1 isnum)", "1a", false},
        {"(#zolv ischan)", "", true},
        {"(erin ischan)", "", false},
        {"(#zolv !ischan)", "", false},
        {"($1 isin abc)", "", false},
        {"($1 !isin abc)", "", true},
        {"($1 < 5)", "", false},
        {"($1 !< 5)", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.condition) + " with " + std::string(c.parameters));
        echoed.clear();
        // The part after the bar is a command of its own, so "done" must appear even when the
        // condition is false: only the command tied to the if is skipped.
        EXPECT_EQ(Run("if " + std::string(c.condition) + " echo yes | echo done", RunMode::Script, c.parameters),
                  kRunCompleted);
        // The parentheses around the two-element vector keep its comma from splitting the macro's
        // arguments.
        EXPECT_EQ(echoed, c.result ? (std::vector<std::string>{"yes", "done"}) : std::vector<std::string>{"done"});
    }
}

TEST_F(Conditions, FormsAndJoins) {
    // The fourth case fixes the grouping: false && true || true echoes x only if && is joined
    // first, since false && (true || true) would be false. An else with no if before it runs
    // nothing, and in an elseif chain just the first branch that holds runs.
    const struct {
        std::string_view line;
        std::vector<std::string> echoed;
    } cases[] = {
        {"if (a == a) && (b == c) echo x", {}},
        {"if (a == b) || (c == c) echo x", {"x"}},
        {"if (a == a) && (b == b) && (c == c) echo x", {"x"}},
        {"if (a == b) && (b == b) || (c == c) echo x", {"x"}},
        {"if a == a echo bare", {"bare"}},
        {"if a == b echo bare", {}},
        {"if #zolv ischan echo unary", {"unary"}},
        {"if ($len(abc) == 3) echo nested parens", {"nested parens"}},
        {"if (a == a) { echo one | echo two }", {"one", "two"}},
        {"if (a == b) { echo one } | echo after", {"after"}},
        {"if (a == b) { echo one } else { echo other }", {"other"}},
        {"if (a == a) { echo one } else { echo other }", {"one"}},
        {"if (a == b) echo 1 | elseif (a == a) echo 2 | else echo 3", {"2"}},
        {"if (a == b) echo 1 | elseif (b == c) echo 2 | else echo 3", {"3"}},
        {"if (a == a) echo 1 | elseif (a == a) echo 2 | else echo 3", {"1"}},
        {"if (a == a) echo 1 | echo between | else echo 3", {"1", "between"}},
        {"else echo lone", {}},
        {"if (a == a) if (b == b) echo inner", {"inner"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        echoed.clear();
        Run(c.line);
        EXPECT_EQ(echoed, c.echoed);
    }
}

// The elseif errors follow an if that is false, because that is when the elseif has to read its
// own condition. The message then names /elseif rather than /if.
TEST_F(Conditions, Errors) {
    const struct {
        std::string_view line;
        std::string_view message;
    } cases[] = {
        {"if", "* /if: insufficient parameters"},
        {"if (a == a) || (b == c)", "* /if: ambiguous format"},
        {"if ()", "* /if: invalid format"},
        {"if (a ! b) echo x", "* /if: invalid format"},
        {"if (a == ) echo x", "* /if: invalid format"},
        {"if (a frob b) echo x", "* /if: \"frob\" unknown operator"},
        {"if (a == b) | elseif (a zap b) echo x", "* /elseif: \"zap\" unknown operator"},
        {"if (a == b) | elseif", "* /elseif: insufficient parameters"},
        {"if (a == b) | else", "* /else: insufficient parameters"},
        {"if (a == b) { echo never", "* /if: close bracket not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Without this the exact comparison with a single message would also see the messages of
        // earlier cases.
        host.printed.clear();
        echoed.clear();
        // The added command shows that an error ends the whole line and not just the faulty
        // command.
        EXPECT_EQ(Run(std::string(c.line) + " | echo after"), kRunStopped);
        EXPECT_EQ(host.Lines(channel), std::vector<std::string>{std::string(c.message)});
        EXPECT_TRUE(echoed.empty());
    }
}

TEST_F(Conditions, BlocksOverLinesWithElse) {
    // Covers an elseif on the line after a closing brace as well as "} else {" on one line, which
    // closes and opens a block at once. The inner if has no else, so "check a x" must skip "and b"
    // without falling into the outer elseif, and still reach "echo end".
    aliases.lines = {"check {",
                     "  if ($1 == a) {",
                     "    echo is a",
                     "    if ($2 == b) {",
                     "      echo and b",
                     "    }",
                     "  }",
                     "  elseif ($1 == c) {",
                     "    echo is c",
                     "  } else {",
                     "    echo neither",
                     "  }",
                     "  echo end",
                     "}"};
    const struct {
        std::string_view call;
        std::vector<std::string> echoed;
    } cases[] = {
        {"check a b", {"is a", "and b", "end"}},
        {"check a x", {"is a", "end"}},
        {"check c", {"is c", "end"}},
        {"check z", {"neither", "end"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        echoed.clear();
        EXPECT_EQ(Run(c.call), kRunCompleted);
        EXPECT_EQ(echoed, c.echoed);
    }
}

TEST_F(Conditions, GotoReturnAndHaltAroundBlocks) {
    // In count, %i goes 1, 2, 3: the first two passes jump back to top from inside a one-line
    // block, and the third leaves an open block by jumping to out, past both skipped echoes. The
    // braces of count balance to zero, which is what lets the alias lookup see early as a new
    // alias.
    aliases.lines = {"count {",
                     "  set %i 0",
                     "  :top",
                     "  inc %i",
                     "  if (%i < 3) { goto top }",
                     "  if (%i == 3) {",
                     "    goto out",
                     "    echo skipped",
                     "  }",
                     "  echo skipped too",
                     "  :out",
                     "  echo %i",
                     "}",
                     "early {",
                     "  if ($1 == stop) { halt }",
                     "  if ($1 == ret) { return 7 }",
                     "  echo fell through",
                     "}"};
    echoed.clear();
    EXPECT_EQ(Run("count"), kRunCompleted);
    EXPECT_EQ(echoed, std::vector<std::string>{"3"});
    echoed.clear();
    // A halt inside the alias also ends the line that called it, so "after" is not echoed.
    EXPECT_EQ(Run("early stop | echo after"), kRunHalted);
    EXPECT_TRUE(echoed.empty());
    // A return ends just the alias: the calling line goes on and reads the 7 through $result.
    EXPECT_EQ(Run("early ret | echo $result"), kRunCompleted);
    EXPECT_EQ(echoed, std::vector<std::string>{"7"});
    echoed.clear();
    EXPECT_EQ(Run("early go | echo after"), kRunCompleted);
    EXPECT_EQ(echoed, (std::vector<std::string>{"fell through", "after"}));
}

}  // namespace
}  // namespace zolv::test
