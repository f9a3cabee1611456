// HelpTopicsTest.cpp: which manual section a help topic names, and the word at the caret.
#include "commands/HelpTopics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolv {
namespace {

// The order matters for prefix matches, where the first name that fits wins: jo finds join before
// joinall, and m finds me before msg.
const std::vector<std::string> kCommands = {"join", "joinall", "me", "msg", "part", "timer"};

TEST(ManualSectionFor, NamesCommandsAndIdentifiers) {
    // One leading slash is dropped and the first word must then be a name, so //join and
    // /join#zolv find nothing. An identifier ends at its opening parenthesis, which turns
    // $left(abc,2) into left. A bare / or $ must give no section, even though an empty prefix
    // would fit the first name.
    const struct {
        const char* topic;
        TopicMatch match;
        const char* section;
    } cases[] = {
        {"join", TopicMatch::Whole, "commands.html#cmd-join"},
        {"/JOIN", TopicMatch::Whole, "commands.html#cmd-join"},
        {"  join #zolv", TopicMatch::Whole, "commands.html#cmd-join"},
        {"jo", TopicMatch::Whole, ""},
        {"jo", TopicMatch::Prefix, "commands.html#cmd-join"},  // the first name it begins
        {"joina", TopicMatch::Prefix, "commands.html#cmd-joinall"},
        {"m", TopicMatch::Prefix, "commands.html#cmd-me"},
        {"/join#zolv", TopicMatch::Prefix, ""},  // no command word
        {"//join", TopicMatch::Prefix, ""},
        {"", TopicMatch::Prefix, ""},
        {"/", TopicMatch::Prefix, ""},
        {"$nick", TopicMatch::Whole, "identifiers.html#id-nick"},
        {"$NICK", TopicMatch::Whole, "identifiers.html#id-nick"},
        {"$left(abc,2)", TopicMatch::Whole, "identifiers.html#id-left"},
        {"$nickx", TopicMatch::Whole, ""},
        {"$", TopicMatch::Prefix, ""},
        {"$1", TopicMatch::Prefix, ""},
        {"$le", TopicMatch::Prefix, "identifiers.html#id-left"},
        {"kick", TopicMatch::Prefix, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ManualSectionFor(c.topic, kCommands, c.match), c.section)
            << "\"" << c.topic << "\" " << (c.match == TopicMatch::Whole ? "whole" : "prefix");
}

// A caret right behind a word still belongs to it: in /join #zolv, position 5 gives /join and 6
// gives #zolv. In the text with two spaces, position 2 has a space on either side, so there is no
// word.
TEST(WordAtCursor, TakesTheWordTheCaretStandsInOrAfter) {
    const struct {
        const char* text;
        std::size_t cursor;
        const char* word;
    } cases[] = {
        {"/join #zolv", 0, "/join"},
        {"/join #zolv", 5, "/join"},
        {"/join #zolv", 6, "#zolv"},
        {"/join #zolv", 99, "#zolv"},  // past the end: the end
        {"a  b", 2, ""},
        {"", 0, ""},
        {"word", 2, "word"},
    };
    for (const auto& c : cases) EXPECT_EQ(WordAtCursor(c.text, c.cursor), c.word) << c.text << " @" << c.cursor;
}

}  // namespace
}  // namespace zolv
