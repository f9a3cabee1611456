// LineAssemblerTest.cpp: server bytes into lines: line ends, blocks, long lines, endless streams.
#include "net/LineAssembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolv {
namespace {

// Server bytes go through a LineAssembler in blocks of chosen sizes, and the lines it hands to its
// sink are collected and compared. A line may span several blocks, so the assembler keeps the
// unfinished tail between calls to Feed(), and Pending() tells how long it is. The tests fix where
// a line ends, how overlong ones are cut, and that the tail stays bounded when no line end
// arrives. The sink's return value decides whether the rest of a block is still handed on.
std::vector<std::string> FeedBlocks(LineAssembler& assembler, const std::vector<std::string>& blocks) {
    std::vector<std::string> lines;
    for (const auto& block : blocks) {
        assembler.Feed(block, [&](std::string_view line) {
            // Copied, because the view is only good for the length of the call.
            lines.emplace_back(line);
            return true;
        });
    }
    return lines;
}

const struct {
    const char* name;
    std::vector<std::string> blocks;
    std::vector<std::string> lines;
    // Carriage returns are not counted: the 16 bytes of LoneCrNeverEnds leave 14 pending. In the
    // NUL cases the line ends at the NUL and the rest is skipped up to the next line feed, even
    // when that comes two blocks later. Their strings carry explicit lengths, since a plain
    // literal would stop at the NUL.
    std::size_t pending;
} kCases[] = {
    {"CrLf", {"PING :a\r\nPING :b\r\n"}, {"PING :a", "PING :b"}, 0},
    {"LfAlone", {"PING :a\n"}, {"PING :a"}, 0},
    {"CrCrLf", {"PING :a\r\r\n"}, {"PING :a"}, 0},
    {"LoneCrNeverEnds", {"PING :a\rPING :b\r"}, {}, 14},
    {"CrInsideDropped", {"PI\rNG :a\n"}, {"PING :a"}, 0},
    {"JoinedAcrossBlocks", {":irc.test NOTICE al", "ice :hi\r", "\n"}, {":irc.test NOTICE alice :hi"}, 0},
    {"EmptyLinesHandedOn", {"\r\n\n"}, {"", ""}, 0},
    {"TailKept", {"PING :a\r\nPING"}, {"PING :a"}, 4},
    {"EndsAtNul", {std::string(":z JOIN #nul\0evil\r\nPING :b\n", 27)}, {":z JOIN #nul", "PING :b"}, 0},
    {"NulAcrossBlocks",
     {std::string("PRIVMSG #c :he\0", 15), "llo\r", "\nPING :b\n"},
     {"PRIVMSG #c :he", "PING :b"},
     0},
    {"NulAtStart", {std::string("\0PING :a\nPING :b\n", 17)}, {"", "PING :b"}, 0},
};

TEST(LineAssembler, SplitsEachCase) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new assembler per case, because TailKept and LoneCrNeverEnds leave bytes behind that
        // would join the next case's first line.
        LineAssembler assembler;
        EXPECT_EQ(FeedBlocks(assembler, c.blocks), c.lines);
        EXPECT_EQ(assembler.Pending(), c.pending);
    }
}

TEST(LineAssembler, CutsLongLinesAt680) {
    LineAssembler assembler;
    const std::string line(1500, 'x');
    // In receive-sized blocks, as the socket delivers them.
    std::vector<std::string> blocks;
    const std::string stream = line + "\r\n";
    // The 1502 bytes make blocks of 700, 700 and 102, so the cuts at 680 and 1360 don't fall on
    // block ends.
    for (std::size_t at = 0; at < stream.size(); at += 700) blocks.push_back(stream.substr(at, 700));
    const auto lines = FeedBlocks(assembler, blocks);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(680, 'x'));
    EXPECT_EQ(lines[1], std::string(680, 'x'));
    EXPECT_EQ(lines[2], std::string(140, 'x'));
}

TEST(LineAssembler, CutNeverSplitsUtf8) {
    LineAssembler assembler;
    // 679 bytes, then a two-byte "é": the cut falls inside it.
    const std::string text = std::string(679, 'a') + "\xC3\xA9" + "b\n";
    const auto lines = FeedBlocks(assembler, {text});
    ASSERT_EQ(lines.size(), 2u);
    // The cut moves back one byte, and the whole character starts the next line.
    EXPECT_EQ(lines[0], std::string(679, 'a'));
    EXPECT_EQ(lines[1],
              "\xC3\xA9"
              "b");
}

TEST(LineAssembler, StreamWithoutLineEndStaysBounded) {
    LineAssembler assembler;
    const std::string block(700, 'z');
    std::size_t lines = 0;
    std::size_t longest = 0;
    const std::size_t total = 10 * 1024 * 1024;
    for (std::size_t fed = 0; fed < total; fed += block.size()) {
        assembler.Feed(block, [&](std::string_view line) {
            ++lines;
            longest = std::max(longest, line.size());
            return true;
        });
        // Checked after every block: a full line has to be handed on right away rather than kept
        // until more data comes.
        ASSERT_LT(assembler.Pending(), kMaxServerLine);
    }
    // Whole blocks are fed, so the total is rounded up: 10,485,760 becomes 14,980 blocks of 700,
    // or 10,486,000 bytes. At 680 bytes a line that is 15,420 lines with 400 bytes left pending.
    const std::size_t fed = (total + block.size() - 1) / block.size() * block.size();
    EXPECT_EQ(lines, fed / kMaxServerLine);
    EXPECT_EQ(longest, kMaxServerLine);
    EXPECT_EQ(assembler.Pending(), fed % kMaxServerLine);
}

TEST(LineAssembler, SinkCanStopTheBlock) {
    LineAssembler assembler;
    std::vector<std::string> lines;
    assembler.Feed("a\nb\nc\n", [&](std::string_view line) {
        lines.emplace_back(line);
        // Returning false after "a" keeps "b" and "c" from being handed on, although they came in
        // the same block.
        return false;
    });
    EXPECT_EQ(lines, std::vector<std::string>{"a"});
}

}  // namespace
}  // namespace zolv
