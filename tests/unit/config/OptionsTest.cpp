// OptionsTest.cpp: the [Options] lists: scanning, defaults, clamps, corrections and writing.
#include "config/Options.h"

#include <gtest/gtest.h>

#include "TempDir.h"
#include "config/ConfigFile.h"

namespace zolv {
namespace {

using testing::TempDir;
using testing::WriteFile;

// Checks how the option lists are scanned, loaded, corrected and written back. Some tests call the
// parser and the formatter directly on text and values. Others go through LoadWith, which writes
// an ini file and passes it to LoadOptions, so that clamps and corrections between positions apply
// as well. Positions in the comma-separated text count from 0, and a short list leaves the later
// ones at the values they had, so the starting values matter in each test.
TEST(OptionsVector, ScansLikeTheCLibrary) {
    const struct {
        std::string_view name, text;
        // Starting at 9 shows what the parser wrote: an empty field between commas gives 0, but
        // nothing after a trailing comma leaves the 9.
        std::array<std::int32_t, 5> want;  // over defaults 9,9,9,9,9
    } cases[] = {
        {"Full", "1,2,3,4,5", {1, 2, 3, 4, 5}},
        {"ShortKeepsDefaults", "5", {5, 9, 9, 9, 9}},
        {"ExtraIgnored", "1,2,3,4,5,6,7", {1, 2, 3, 4, 5}},
        {"LeadingBlanks", " 1, 2,  3", {1, 2, 3, 9, 9}},
        {"EmptyFieldIsZero", "1,,3", {1, 0, 3, 9, 9}},
        {"Negative", "-4,+5", {-4, 5, 9, 9, 9}},
        {"TrailingComma", "1,2,", {1, 2, 9, 9, 9}},
        {"JunkIsZero", "x", {0, 9, 9, 9, 9}},
        {"SaturatesSixteenBits", "70000,-70000", {32767, -32768, 9, 9, 9}},
        {"Empty", "", {9, 9, 9, 9, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt for each case, because the parser leaves positions past the end of the text
        // untouched.
        std::array<std::int32_t, 5> values{9, 9, 9, 9, 9};
        ParseOptionsVector(c.text, values);
        EXPECT_EQ(values, c.want);
    }
    std::array<std::int32_t, 2> wide{0, 0};
    // The last argument is the first position read as 32 bits. Position 0 therefore stops at 32767
    // and position 1 at 2147483647.
    ParseOptionsVector("70000,5000000000", wide, 1);
    EXPECT_EQ(wide, (std::array<std::int32_t, 2>{32767, 2147483647}));
}

TEST(OptionsVector, DefaultsMatchTheStoredTexts) {
    const Settings s;
    EXPECT_EQ(FormatOptionsVector(s.options, 1), "0,1,0,0,0,0,200,0,0,0,1,1,0,0,0,0,1,0,0,0,512,0,1,1,0,0,");
    EXPECT_EQ(FormatOptionsVector(s.options, 4), "500,0,0,0,0,0,1,1,1,0,0,1,0,0,0,0,0,1,0,1,0,0,0,0,1,1,0,0,0,");
    EXPECT_EQ(s.options[Opt::BufferLines], 500);
    EXPECT_EQ(s.options[Opt::MaxDepth], 4);
    EXPECT_EQ(s.options[Opt::PumpLimit], 0);
    EXPECT_EQ(s.options[Opt::ListMaxUsers], 999);
    EXPECT_EQ(s.options[Opt::FileServerTimeout], 120);
}

// Loads [Options] from a file holding `key=value` and returns the settings.
Settings LoadWith(std::string_view lines, std::string_view extra = {}) {
    TempDir dir;
    // The extra text follows the [Options] lines, so it has to begin with a section header of its
    // own or it would be read as part of [Options].
    WriteFile(dir / "zolv.ini", "[Options]\n" + std::string(lines) + "\n" + std::string(extra));
    ConfigFile config(dir.path, dir / "zolv.ini");
    Settings s;
    LoadOptions(config, s);
    return s;
}

TEST(OptionsVector, ClampsAndCorrectionsAtLoad) {
    // A short list sets only its first positions: 5 goes to position 0 and is not cut to 1, and
    // position 6 keeps its default 200.
    EXPECT_EQ(LoadWith("options=5").options[Opt::ConnectOnStartup], 5);
    EXPECT_EQ(LoadWith("options=5").options[Opt::DdeDelay], 200);
    // Packet size is position 20, so twenty numbers must come before the one under test.
    EXPECT_EQ(LoadWith("options=0,1,0,0,0,0,200,0,0,0,1,1,0,0,0,0,1,0,0,0,100").options[Opt::PacketSize], 512);
    EXPECT_EQ(LoadWith("options=0,1,0,0,0,0,200,0,0,0,1,1,0,0,0,0,1,0,0,0,9000").options[Opt::PacketSize], 4096);
    // Perform on connect needs commands to perform.
    EXPECT_EQ(LoadWith("options=0,1,0,0,0,0,200,0,0,0,1,1,0,0,0,0,1,0,1").options[Opt::PerformOnConnect], 0);
    EXPECT_EQ(LoadWith("options=0,1,0,0,0,0,200,0,0,0,1,1,0,0,0,0,1,0,1", "[Perform]\np0=/join #a\n")
                  .options[Opt::PerformOnConnect],
              1);
    // The old single perform line counts: it moves to [Perform] later in the load.
    EXPECT_EQ(LoadWith("options=0,1,0,0,0,0,200,0,0,0,1,1,0,0,0,0,1,0,1", "[Text]\nperform=/join #a\n")
                  .options[Opt::PerformOnConnect],
              1);
    // An empty old line holds no command, so the switch is turned off.
    EXPECT_EQ(LoadWith("options=0,1,0,0,0,0,200,0,0,0,1,1,0,0,0,0,1,0,1", "[Text]\nperform=\n")
                  .options[Opt::PerformOnConnect],
              0);

    auto timer = LoadWith("options2=5,50,0,0,1,2,60");
    EXPECT_EQ((std::array{timer.options[Opt::TimerHours], timer.options[Opt::TimerMinutes],
                          timer.options[Opt::TimerSeconds]}),
              (std::array{0, 0, 0}));
    timer = LoadWith("options2=5,50,0,0,1,2,59");
    EXPECT_EQ((std::array{timer.options[Opt::TimerHours], timer.options[Opt::TimerMinutes],
                          timer.options[Opt::TimerSeconds]}),
              (std::array{1, 2, 59}));
    EXPECT_EQ(LoadWith("options2=5,-3").options[Opt::BeepDelay], 0);
    // options4 stores 0 at position 11; the load puts it back to 1 while host look-up, which needs
    // the address, is on.
    auto lookup = LoadWith("options2=5,50,0,0,0,0,0,0,1,1,1,1\noptions4=500,0,0,0,0,0,1,1,1,0,0,0");
    EXPECT_EQ(lookup.options[Opt::AlwaysLookUpAddress], 1);

    // Position 7 is 0 and positions 9, 10 and 19 are 4, each below its lower bound. The
    // replacements differ: 1, 60, 120 and 120.
    auto o3 = LoadWith("options3=0,1,0,1,1,0,0,0,0,4,4,0,0,0,1,0,0,0,0,4");
    EXPECT_EQ(o3.options[Opt::DefaultUserLevel], 1);
    EXPECT_EQ(o3.options[Opt::DccDialogTimeout], 60);
    EXPECT_EQ(o3.options[Opt::DccTransferTimeout], 120);
    EXPECT_EQ(o3.options[Opt::FileServerTimeout], 120);

    EXPECT_EQ(LoadWith("options4=50").options[Opt::BufferLines], 200);
    EXPECT_EQ(LoadWith("options4=30001").options[Opt::BufferLines], 30000);
    EXPECT_EQ(LoadWith("options4=32767").options[Opt::BufferLines], 30000);
    // 99999 does not fit in sixteen bits, yet ends at the same 30000: saturating gives 32767,
    // which the clamp lowers.
    EXPECT_EQ(LoadWith("options4=99999").options[Opt::BufferLines], 30000);

    EXPECT_EQ(LoadWith("options5=800,0,0").options[Opt::SendDialogFillSpaces], 1);
    EXPECT_EQ(LoadWith("options5=800,0,1,1,0,0,-1").options[Opt::ListMaxUsers], 999);
    EXPECT_EQ(LoadWith("options5=800,0,1,1,0,500,100").options[Opt::ListMaxUsers], 500);
    EXPECT_EQ(LoadWith("options5=800,0,1,1,0,5000,100").options[Opt::ListMinUsers], 999);

    EXPECT_EQ(LoadWith("options6=1,1,1,1,1,1,1,1,1,1,0").options[Opt::MaxDepth], 1);
    EXPECT_EQ(LoadWith("options6=1,1,1,1,1,1,1,1,1,1,500").options[Opt::MaxDepth], 100);
    // Position 11 of list 6 is read as 32 bits, so 100000 is not cut to 32767.
    EXPECT_EQ(LoadWith("options6=1,1,1,1,1,1,1,1,1,1,4,100000").options[Opt::PumpLimit], 100000);
}

TEST(OptionsVector, UnusedPositionsWrittenAsZero) {
    Settings s;
    // Sevens in memory show that the writer puts 0 in unused positions whatever they hold.
    s.options[Opt::Spare3At15] = s.options[Opt::Spare3At17] = s.options[Opt::Spare3At22] = s.options[Opt::Spare3At23] =
        s.options[Opt::Spare3At24] = 7;
    s.options[Opt::Spare4At3] = s.options[Opt::Spare4At12] = 7;
    s.options[Opt::Spare5At9] = 7;
    const auto texts = FormatAllOptions(s);
    EXPECT_EQ(texts[2], "0,1,0,1,1,0,0,1,0,60,120,0,0,0,1,0,0,0,0,120,20,10,0,0,0,");
    EXPECT_EQ(texts[3], "500,0,0,0,0,0,1,1,1,0,0,1,0,0,0,0,0,1,0,1,0,0,0,0,1,1,0,0,0,");
    EXPECT_EQ(texts[4], "800,0,1,1,0,0,999,0,0,0,1,0,1,0,0,0,10,0,0,1,");
    s.options[Opt::PumpLimit] = 3000000;
    EXPECT_EQ(FormatAllOptions(s)[5], "1,1,1,1,1,1,1,1,1,1,4,3000000,");
}

TEST(OptionsVector, WrittenTextReadsBackTheSame) {
    Settings s;
    s.options[Opt::ConnectOnStartup] = 1;
    s.options[Opt::BeepCount] = -12;
    s.options[Opt::BufferLines] = 12345;
    s.options[Opt::PumpLimit] = 1 << 30;
    const auto texts = FormatAllOptions(s);
    Settings back;
    // The third argument has to be 11 for list 6, or the 1 << 30 at that position would come back
    // as 32767. For the other lists size_t(-1), the largest index there is, means no position is
    // wide.
    for (int list = 1; list <= 6; ++list)
        ParseOptionsVector(texts[std::size_t(list - 1)], back.options.List(list), list == 6 ? 11 : std::size_t(-1));
    EXPECT_EQ(back.options, s.options);
}

}  // namespace
}  // namespace zolv
