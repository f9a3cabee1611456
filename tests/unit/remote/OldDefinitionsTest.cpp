// OldDefinitionsTest.cpp: definitions of the older form rewritten into the current one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "remote/Remote.h"

namespace zolv {
namespace {

// In the events list a known event name gets "ON " before it, with its case left as written, and a
// line without a level gets "1:". The "me:" prefix does not count as a level, so "me:NICK" becomes
// "me:1:ON NICK". The commands list gets the "1:" alone.
TEST(OldDefinitions, EachLineInTheCurrentForm) {
    const struct {
        RemoteList list;
        std::string_view old, converted;
    } kCases[] = {
        {RemoteList::Events, "TEXT:*hi*:#:/say hi", "1:ON TEXT:*hi*:#:/say hi"},
        {RemoteList::Events, "5:JOIN:#:/mode $chan +o $nick", "5:ON JOIN:#:/mode $chan +o $nick"},
        {RemoteList::Events, "+@5:op:#:/say thanks", "+@5:ON op:#:/say thanks"},
        {RemoteList::Events, "me:NICK:/echo me", "me:1:ON NICK:/echo me"},
        {RemoteList::Events, "  3:QUIT:/echo gone", "3:ON QUIT:/echo gone"},
        {RemoteList::Events, "2:SERVERMODE:#:+nt", "2:ON SERVERMODE:#:+nt"},
        // Already current, or nothing an "ON" would make known.
        {RemoteList::Events, "10:ON TEXT:*:#:/say x", "10:ON TEXT:*:#:/say x"},
        {RemoteList::Events, "1:*:/echo any", "1:*:/echo any"},
        {RemoteList::Events, "1:%event:/echo v", "1:%event:/echo v"},
        {RemoteList::Events, "1:BOGUS:/echo b", "1:BOGUS:/echo b"},
        {RemoteList::Events, "; TEXT:a comment", "; TEXT:a comment"},
        {RemoteList::Events, "#away start", "#away start"},
        // Commands keep their CTCP names.
        {RemoteList::Commands, "VERSION:/notice $nick hi", "1:VERSION:/notice $nick hi"},
        {RemoteList::Commands, "5:PING:/notice $nick pong", "5:PING:/notice $nick pong"},
        {RemoteList::Commands, "TEXT:/echo not an event here", "1:TEXT:/echo not an event here"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.old);
        // Each row is converted as a list of its own, so a brace or comment in one row cannot
        // affect the next.
        EXPECT_EQ(ConvertOldDefinitions({std::string(c.old)}, c.list),
                  (std::vector<std::string>{std::string(c.converted)}));
    }
}

// The first "{" opens a block that holds a nested pair: the indented " }" closes the inner one and
// the bare "}" the outer. Lines between are copied unchanged, even the one that looks like a TEXT
// definition. After the close, JOIN is converted again. A "{" followed by a command, as in the
// PART line, opens a block too.
TEST(OldDefinitions, BlockLinesStayCommands) {
    const std::vector<std::string> old = {"TEXT:*:#{", " /say a",       " TEXT:x:#:not a definition", " { ",    " }",
                                          "}",         "JOIN:#:/say b", "5:PART:#:{ /say c",          "/say d", "}"};
    const std::vector<std::string> converted = {"1:ON TEXT:*:#{",
                                                " /say a",
                                                " TEXT:x:#:not a definition",
                                                " { ",
                                                " }",
                                                "}",
                                                "1:ON JOIN:#:/say b",
                                                "5:ON PART:#:{ /say c",
                                                "/say d",
                                                "}"};
    EXPECT_EQ(ConvertOldDefinitions(old, RemoteList::Events), converted);
}

}  // namespace
}  // namespace zolv
