// IdentifierNamesTest.cpp: every identifier name is found in any letter case; the longest fitting name wins.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "script/Identifiers.h"
#include "zolv/util/Ascii.h"

namespace zolv::test {
namespace {

using Form = IdentifierForm;

// The whole language, as scripts write it.
const struct {
    // Lower-case spelling, and also the expected result: a match on "NICK" has to give back
    // "nick", not the letters as they were written.
    std::string_view name;
    // Decides what may follow the name. Plain matches even when more letters come after it,
    // Function needs "(" right behind it, and Alone gives no match when a letter follows, as in
    // "crx".
    Form form;
    // True for names found only in a lookup made for a handler. "nick" stands in the table three
    // times, so a name alone does not identify an entry; form and this flag complete the key.
    bool remote;
} kEveryName[] = {
    {"abs", Form::Function, false},     {"active", Form::Plain, false},     {"adate", Form::Plain, false},
    {"address", Form::Function, false}, {"asc", Form::Function, false},     {"asctime", Form::Function, false},
    {"away", Form::Plain, false},       {"cb", Form::Plain, false},         {"chan", Form::Plain, false},
    {"channel", Form::Function, false}, {"chat", Form::Function, false},    {"chr", Form::Function, false},
    {"cr", Form::Alone, false},         {"ctime", Form::Plain, false},      {"date", Form::Plain, false},
    {"day", Form::Plain, false},        {"dde", Form::Plain, false},        {"dir", Form::Plain, false},
    {"file", Form::Plain, false},       {"fulldate", Form::Plain, false},   {"get", Form::Function, false},
    {"getdir", Form::Plain, false},     {"hfile", Form::Plain, false},      {"host", Form::Plain, false},
    {"ip", Form::Plain, false},         {"left", Form::Function, false},    {"len", Form::Function, false},
    {"level", Form::Function, false},   {"lf", Form::Alone, false},         {"lines", Form::Function, false},
    {"lof", Form::Function, false},     {"logdir", Form::Plain, false},     {"lower", Form::Function, false},
    {"mask", Form::Function, false},    {"me", Form::Plain, false},         {"mid", Form::Function, false},
    {"zolvdir", Form::Plain, false},    {"nick", Form::Plain, false},       {"nick", Form::Function, false},
    {"nopath", Form::Function, false},  {"nopnick", Form::Function, false}, {"notify", Form::Function, false},
    {"opnick", Form::Function, false},  {"pnick", Form::Plain, false},      {"port", Form::Alone, false},
    {"pos", Form::Function, false},     {"query", Form::Function, false},   {"r", Form::Function, false},
    {"rand", Form::Function, false},    {"read", Form::Plain, false},       {"readini", Form::Plain, false},
    {"remove", Form::Function, false},  {"replace", Form::Function, false}, {"result", Form::Plain, false},
    {"right", Form::Function, false},   {"send", Form::Function, false},    {"server", Form::Plain, false},
    {"snick", Form::Function, false},   {"snicks", Form::Plain, false},     {"snotify", Form::Plain, false},
    {"str", Form::Function, false},     {"time", Form::Plain, false},       {"token", Form::Function, false},
    {"upper", Form::Function, false},   {"url", Form::Plain, false},        {"wavedir", Form::Plain, false},
    {"nick", Form::Plain, true},        {"address", Form::Plain, true},     {"site", Form::Plain, true},
    {"chan", Form::Plain, true},        {"level", Form::Plain, true},       {"banmask", Form::Plain, true},
    {"knick", Form::Plain, true},       {"opnick", Form::Plain, true},      {"newnick", Form::Plain, true},
    {"parms", Form::Plain, true},       {"parm", Form::Plain, true},        {"filename", Form::Plain, true},
    {"cd", Form::Plain, true},
};

// Needs a name with at least one character, because it writes to the first one. For the one-letter
// "r" the result equals the all-capitals spelling.
std::string Capitalized(std::string_view name) {
    std::string out(name);
    out[0] = AsciiUpper(out[0]);
    return out;
}

// Looks up each row in lower case, in capitals and with a capital first letter, and expects the
// very entry the row describes. A new row needs a name, form and flag that together are unique, or
// two rows would expect the same entry.
TEST(IdentifierNames, FindsEveryNameInAnyLetterCase) {
    for (const auto& c : kEveryName) {
        SCOPED_TRACE(std::string(c.name) + (c.remote ? " (remote)" : ""));
        // A call is only a call with its "(".
        const std::string after = c.form == Form::Function ? "(1)" : "";
        for (const std::string& written : {std::string(c.name), ToUpperAscii(c.name), Capitalized(c.name)}) {
            // The argument is a temporary that is gone after this statement, while the entry is
            // read further down. What comes back must therefore not point into the text that was
            // matched.
            const IdentifierName* found = MatchIdentifier(written + after, c.remote);
            ASSERT_NE(found, nullptr) << written;
            EXPECT_EQ(found->name, c.name);
            EXPECT_EQ(found->form, c.form);
            // Name and form are equal for the plain "nick" of a handler and the plain "nick"
            // outside one; this check alone tells them apart.
            EXPECT_EQ(found->remote, c.remote);
        }
    }
}

// Gives whole words to the lookup and checks which name it settles on. In "readinifile" both
// "read" and "readini" fit, and the longer one is expected; in "reads" only "read" is left.
TEST(IdentifierNames, TakesTheLongestNameThatFits) {
    const struct {
        std::string_view text;
        // A handler lookup adds names and hides none of the calls: "nick(1,#c)" still finds the
        // function with this set to true.
        bool remote;
        std::string_view name;  // empty: no identifier
        // Not looked at when name is empty, so those rows hold Plain merely to fill the column.
        Form form;
    } cases[] = {
        {"me's", false, "me", Form::Plain},
        {"me2", false, "me", Form::Plain},
        {"nickname", false, "nick", Form::Plain},
        {"NICKname", false, "nick", Form::Plain},
        {"nick(1,#c)", false, "nick", Form::Function},
        {"nick(1,#c)", true, "nick", Form::Function},  // a call, even in a handler
        {"nick", true, "nick", Form::Plain},
        {"serverx", false, "server", Form::Plain},
        {"fulldatexyz", false, "fulldate", Form::Plain},  // the letters run past the longest name
        {"readinifile", false, "readini", Form::Plain},
        {"reads", false, "read", Form::Plain},
        {"rand(1,2)", false, "rand", Form::Function},
        {"r(1,2)", false, "r", Form::Function},
        {"zolvdir/x", false, "zolvdir", Form::Plain},
        {"opnick", true, "opnick", Form::Plain},
        {"opnick(1,#c)", true, "opnick", Form::Function},
        {"parm2-3", true, "parm", Form::Plain},
        {"cdx", true, "cd", Form::Plain},
        {"port", false, "port", Form::Alone},
        // Nothing fits: the word stays as written.
        {"crx", false, "", Form::Plain},
        {"portx", false, "", Form::Plain},
        {"left", false, "", Form::Plain},  // a function without "("
        {"lenx(3)", false, "", Form::Plain},
        {"rx(1,2)", false, "", Form::Plain},
        {"asctime", false, "", Form::Plain},
        {"opnick", false, "", Form::Plain},  // the value is a handler's only
        {"parm1", false, "", Form::Plain},
        {"nosuchthing", false, "", Form::Plain},
        {"", false, "", Form::Plain},
        {"1me", false, "", Form::Plain},
        {"\xc3\xa9me", false, "", Form::Plain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.remote ? " (remote)" : ""));
        const IdentifierName* found = MatchIdentifier(c.text, c.remote);
        if (c.name.empty()) {
            // The streamed part is evaluated only when the check fails, and then found is not
            // null, so reading its name here is fine.
            EXPECT_EQ(found, nullptr) << found->name;
            continue;
        }
        // Must be an ASSERT: it leaves the test on null, before the next lines read through the
        // pointer.
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->name, c.name);
        EXPECT_EQ(found->form, c.form);
    }
}

}  // namespace
}  // namespace zolv::test
