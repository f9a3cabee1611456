// MessageTagsTest.cpp: splitting tags off a line, looking them up, unescaping, server-time.
#include "protocol/MessageTags.h"

#include <gtest/gtest.h>

#include <string>

namespace zolv {
namespace {

// Takes the tag prefix of an IRC line apart in stages. SplitTags separates the text after the
// leading @ from the rest of the line, TagValue finds one key in that text and undoes the escapes
// in its value, and ParseServerTime turns a time value into whole Unix seconds. A line without
// tags passes through unchanged, and a missing key or a malformed time gives nullopt instead of a
// default.
TEST(MessageTags, SplitsTagsFromTheLine) {
    const struct {
        std::string_view line, tags, rest;
    } cases[] = {
        {":n!u@h PRIVMSG #c :hi", "", ":n!u@h PRIVMSG #c :hi"},
        {"@time=x :n PRIVMSG #c :hi", "time=x", ":n PRIVMSG #c :hi"},
        {"@a;b=1   PING :t", "a;b=1", "PING :t"},
        {"@only-tags", "only-tags", ""},
        {"@ :n NICK m", "", ":n NICK m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const TaggedLine tagged = SplitTags(c.line);
        EXPECT_EQ(tagged.tags, c.tags);
        EXPECT_EQ(tagged.rest, c.rest);
    }
}

TEST(MessageTags, FindsValues) {
    const std::string_view tags = "aaa=1;time=2024-01-02T03:04:05.678Z;+client/x=y;flag;empty=;aaa=2";
    EXPECT_EQ(TagValue(tags, "time"), "2024-01-02T03:04:05.678Z");
    // The key aaa stands in the text twice, as 1 and later as 2; the first one is the answer.
    EXPECT_EQ(TagValue(tags, "aaa"), "1");
    EXPECT_EQ(TagValue(tags, "+client/x"), "y");
    // A bare key and a key with an empty value both give "", so nullopt is left to mean that the
    // key is absent.
    EXPECT_EQ(TagValue(tags, "flag"), "");
    EXPECT_EQ(TagValue(tags, "empty"), "");
    // "tim" is a prefix of "time", so the lookup has to compare whole keys.
    EXPECT_EQ(TagValue(tags, "tim"), std::nullopt);
    EXPECT_EQ(TagValue("", "time"), std::nullopt);
}

TEST(MessageTags, FiveHundredTagsAreAllReachable) {
    std::string tags;
    for (int i = 0; i < 500; ++i) tags += (i ? ";k" : "k") + std::to_string(i) + "=v" + std::to_string(i);
    EXPECT_EQ(TagValue(tags, "k0"), "v0");
    EXPECT_EQ(TagValue(tags, "k499"), "v499");
    EXPECT_EQ(TagValue(tags, "k500"), std::nullopt);
    // The split line points into the text it was given, so the text must outlive it.
    const std::string line = "@" + tags + " :s 001 me :hi";
    const TaggedLine tagged = SplitTags(line);
    EXPECT_EQ(tagged.rest, ":s 001 me :hi");
}

TEST(MessageTags, UnescapesEveryEscape) {
    EXPECT_EQ(UnescapeTagValue(R"(a\:b\sc\\d\re\nf)"), "a;b c\\d\re\nf");
    EXPECT_EQ(UnescapeTagValue(R"(\x\)"), "x");  // unknown escape and a lone trailing backslash
    EXPECT_EQ(UnescapeTagValue(R"(\\\\)"), "\\\\");
    // The escaped semicolon must be decoded after the tag's end has been found; decoding first
    // would cut the value off at "semi".
    EXPECT_EQ(TagValue(R"(k=semi\:colon\sspace)", "k"), "semi;colon space");
}

TEST(MessageTags, ParsesServerTime) {
    const struct {
        std::string_view text;
        // The epoch itself is a valid result of 0, which is why failure needs nullopt.
        std::optional<std::int64_t> seconds;
    } cases[] = {
        {"1970-01-01T00:00:00.000Z", 0},
        {"2011-10-19T16:40:51.620Z", 1319042451},
        {"2024-02-29T23:59:59Z", 1709251199},
        {"2000-03-01T00:00:00.1Z", 951868800},
        {"2011-10-19T16:40:51.620", std::nullopt},
        {"2011-10-19 16:40:51Z", std::nullopt},
        {"2011-13-19T16:40:51Z", std::nullopt},
        {"2011-10-19T16:40:51.Z", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Fractions are dropped, not rounded: 51.620 seconds counts as 51. The fraction may be
        // left out, but a dot with no digit after it is refused.
        EXPECT_EQ(ParseServerTime(c.text), c.seconds);
    }
}

}  // namespace
}  // namespace zolv
