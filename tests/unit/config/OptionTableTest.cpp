// OptionTableTest.cpp: the option table against the lists as documented:
// every position once, its default, its clamp and where it is edited.
#include "config/OptionTable.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "TempDir.h"
#include "config/ConfigFile.h"
#include "config/Options.h"
#include "config/Settings.h"

namespace zolv {
namespace {

using testing::TempDir;
using testing::WriteFile;

// How a position is bounded at load, as documented.
struct Clamp {
    // Values from low to high are kept as stored.
    std::int32_t low = kOption16Min;
    // Replaces a value below low. It is separate from low because the replacement can be another
    // number, such as 60 for anything below 5.
    std::int32_t belowLow = kOption16Min;
    // Also the replacement for a value above it, so this end needs no second field.
    std::int32_t high = kOption16Max;
};
constexpr Clamp kFree{};
// Moves a value to the nearest bound: Range(512, 4096) turns 100 into 512 and 9000 into 4096.
constexpr Clamp Range(std::int32_t low, std::int32_t high) { return {low, low, high}; }
// Has no upper bound of its own and may jump: Floor(5, 60) turns 4 into 60 but keeps 5.
constexpr Clamp Floor(std::int32_t low, std::int32_t becomes) { return {low, becomes, kOption16Max}; }

constexpr auto IS = OptionEditor::IrcSwitches;
constexpr auto NL = OptionEditor::NotifyList;
constexpr auto CT = OptionEditor::Control;
constexpr auto EB = OptionEditor::EventBeeps;
constexpr auto SR = OptionEditor::SoundRequests;
constexpr auto UC = OptionEditor::UrlCatcher;
constexpr auto PF = OptionEditor::Perform;
constexpr auto LG = OptionEditor::Logging;
constexpr auto SV = OptionEditor::Servers;
constexpr auto EX = OptionEditor::Extras;
constexpr auto DO = OptionEditor::DccOptions;
constexpr auto DS = OptionEditor::DccSendDialog;
constexpr auto DG = OptionEditor::DccGetDialog;
constexpr auto SL = OptionEditor::SetupLocalInfo;
constexpr auto SO = OptionEditor::SetupOptions;
constexpr auto SI = OptionEditor::SetupIdentd;
constexpr auto TM = OptionEditor::TimerDialog;
constexpr auto PP = OptionEditor::PopupsDialog;
constexpr auto RM = OptionEditor::RemoteDialog;
constexpr auto LW = OptionEditor::LinksWindow;
constexpr auto CP = OptionEditor::ChannelsListParameters;
constexpr auto CF = OptionEditor::ChannelsFolder;
constexpr auto WD = OptionEditor::WindowsDialog;
constexpr auto CM = OptionEditor::Command;
constexpr auto OD = OptionEditor::OptionsDialog;
// Marks a position edited nowhere. The first test demands that exactly these positions have the
// kind Unused in the option table.
constexpr auto NO = OptionEditor::Nowhere;

// One documented position, as the tests expect to find it in kOptionTable. List and position
// together are the key, so no two rows may share both. Lists count from 1 and positions from 0.
struct Row {
    int list;
    std::size_t position;
    std::int32_t def;
    OptionEditor editor;
    // A row that names no clamp gets kFree. Rows that fit neither helper write out low, belowLow
    // and high: {0, 999, 999} turns both -1 and 1500 into 999, and position 11 of list 6 takes the
    // whole 32-bit range in place of the sixteen-bit one.
    Clamp clamp = kFree;
};

// The six lists, position by position, copied from their documentation.
const Row kDocumented[] = {
    {1, 0, 0, IS},
    {1, 1, 1, IS},
    {1, 2, 0, IS},
    {1, 3, 0, SI},
    {1, 4, 0, PF},
    {1, 5, 0, NL},
    {1, 6, 200, SV},
    {1, 7, 0, IS},
    {1, 8, 0, IS},
    {1, 9, 0, CT},
    {1, 10, 1, PP},
    {1, 11, 1, PP},
    {1, 12, 0, CT},
    {1, 13, 0, CT},
    {1, 14, 0, DO},
    {1, 15, 0, DO},
    {1, 16, 1, DO},
    {1, 17, 0, DO},
    {1, 18, 0, PF},
    {1, 19, 0, DO},
    {1, 20, 512, DS, Range(512, 4096)},
    {1, 21, 0, IS},
    {1, 22, 1, IS},
    {1, 23, 1, PP},
    {1, 24, 0, DO},
    {1, 25, 0, DO},

    {2, 0, 5, EB},
    {2, 1, 50, EB, Floor(0, 0)},
    {2, 2, 0, TM},
    {2, 3, 0, TM},
    {2, 4, 0, TM},
    {2, 5, 0, TM},
    {2, 6, 0, TM},
    {2, 7, 0, EX},
    {2, 8, 1, IS},
    {2, 9, 1, EB},
    {2, 10, 1, DO},
    {2, 11, 1, SL},
    {2, 12, 0, LG},
    {2, 13, 0, LG},
    {2, 14, 1, EB},
    {2, 15, 1, EB},
    {2, 16, 1, IS},
    {2, 17, 1, IS},
    {2, 18, 0, IS},
    {2, 19, 0, IS},
    {2, 20, 1, IS},
    {2, 21, 1, EB},

    {3, 0, 0, DO},
    {3, 1, 1, SO},
    {3, 2, 0, DG},
    {3, 3, 1, EB},
    {3, 4, 1, SL},
    {3, 5, 0, RM},
    {3, 6, 0, RM},
    {3, 7, 1, RM, Floor(1, 1)},
    {3, 8, 0, EX},
    {3, 9, 60, DO, Floor(5, 60)},
    {3, 10, 120, DO, Floor(5, 120)},
    {3, 11, 0, DO},
    {3, 12, 0, DO},
    {3, 13, 0, RM},
    {3, 14, 1, LW},
    {3, 15, 0, NO},
    {3, 16, 0, PF},
    {3, 17, 0, NO},
    {3, 18, 0, IS},
    {3, 19, 120, DO, Floor(5, 120)},
    {3, 20, 20, DO},
    {3, 21, 10, DO},
    {3, 22, 0, NO},
    {3, 23, 0, NO},
    {3, 24, 0, NO},

    {4, 0, 500, EX, Range(200, 30000)},
    {4, 1, 0, EX},
    {4, 2, 0, UC},
    {4, 3, 0, NO},
    {4, 4, 0, IS},
    {4, 5, 0, DS},
    {4, 6, 1, CT},
    {4, 7, 1, EX},
    {4, 8, 1, EX},
    {4, 9, 0, DS},
    {4, 10, 0, IS},
    {4, 11, 1, SL},
    {4, 12, 0, NO},
    {4, 13, 0, UC},
    {4, 14, 0, UC},
    {4, 15, 0, UC},
    {4, 16, 0, UC},
    {4, 17, 1, UC},
    {4, 18, 0, SR},
    {4, 19, 1, SR},
    {4, 20, 0, SR},
    {4, 21, 0, UC},
    {4, 22, 0, RM},
    {4, 23, 0, NL},
    {4, 24, 1, IS},
    {4, 25, 1, IS},
    {4, 26, 0, DO},
    {4, 27, 0, OD},
    {4, 28, 0, SV},

    {5, 0, 800, EX},
    {5, 1, 0, IS},
    {5, 2, 1, DS, Range(1, 1)},
    {5, 3, 1, IS},
    {5, 4, 0, IS},
    {5, 5, 0, CP, Range(0, 999)},
    {5, 6, 999, CP, {0, 999, 999}},
    {5, 7, 0, CP},
    {5, 8, 0, CP},
    {5, 9, 0, NO},
    {5, 10, 1, CP},
    {5, 11, 0, IS},
    {5, 12, 1, PP},
    {5, 13, 0, SO},
    {5, 14, 0, SO},
    {5, 15, 0, SO},
    {5, 16, 10, SO},
    {5, 17, 0, NL},
    {5, 18, 0, CP},
    {5, 19, 1, CF},

    {6, 0, 1, WD},
    {6, 1, 1, WD},
    {6, 2, 1, WD},
    {6, 3, 1, WD},
    {6, 4, 1, WD},
    {6, 5, 1, WD},
    {6, 6, 1, WD},
    {6, 7, 1, WD},
    {6, 8, 1, WD},
    {6, 9, 1, WD},
    {6, 10, 4, CM, Range(1, 100)},
    {6, 11, 0, CM, {INT32_MIN, INT32_MIN, INT32_MAX}},
};

// Proves a one-to-one match between kDocumented and kOptionTable. No documented pair may repeat,
// each must be named by one table entry, and equal totals then leave no table entry over. A new
// position therefore needs a row here, a table entry and a new list size.
TEST(OptionTable, EveryDocumentedPositionOnceWithItsDefaultClampAndEditor) {
    std::set<std::pair<int, std::size_t>> documented;
    for (const Row& row : kDocumented) {
        SCOPED_TRACE("options" + std::to_string(row.list) + " position " + std::to_string(row.position));
        EXPECT_TRUE(documented.emplace(row.list, row.position).second) << "listed twice in the test";
        const OptionInfo* found = nullptr;
        // The scan goes on after a match, so a second entry for the same position is caught.
        for (const OptionInfo& info : kOptionTable)
            if (info.List() == row.list && info.Position() == row.position) {
                EXPECT_EQ(found, nullptr) << "named twice: " << info.name;
                found = &info;
            }
        // Leaves the test if nothing matched, as the lines below read through the pointer.
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->defaultValue, row.def) << found->name;
        EXPECT_EQ(found->editor, row.editor) << found->name;
        EXPECT_EQ(found->low, row.clamp.low) << found->name;
        EXPECT_EQ(found->belowLow, row.clamp.belowLow) << found->name;
        EXPECT_EQ(found->high, row.clamp.high) << found->name;
        // Compares two yes-or-no answers, so it fails both for an Unused option with an editor and
        // for a used one without.
        EXPECT_EQ(found->kind == OptionKind::Unused, row.editor == NO) << found->name;
    }
    EXPECT_EQ(documented.size(), kOptionTable.size()) << "the table names positions the lists do not have";
    // The totals say nothing about how the positions are spread, so the sizes are compared list by
    // list. List 1 has 26 rows and must match element 0.
    for (int list = 1; list <= 6; ++list) {
        std::size_t count = 0;
        for (const Row& row : kDocumented) count += row.list == list ? 1 : 0;
        EXPECT_EQ(count, kOptionListSizes[std::size_t(list - 1)]) << "options" << list;
    }
}

TEST(OptionTable, NamesAreDistinct) {
    std::set<std::string_view> names;
    for (const OptionInfo& info : kOptionTable) EXPECT_TRUE(names.insert(info.name).second) << info.name;
}

// Compares the defaults in two forms, the stored text and the values of a fresh Settings, so a
// change to just one of them fails here.
TEST(OptionTable, StoredDefaultTextsReadAsTheTableDefaults) {
    for (int list = 1; list <= 6; ++list) {
        SCOPED_TRACE(list);
        OptionValues parsed;
        ParseOptionsVector(OptionsDefaultText(list), parsed.List(list));
        const OptionValues defaults = Settings().options;
        for (std::size_t i = 0; i < kOptionListSizes[std::size_t(list - 1)]; ++i)
            EXPECT_EQ(parsed.List(list)[i], defaults.List(list)[i]) << "position " << i;
    }
}

// A field placed on an Options page needs a caption to be shown with.
TEST(OptionTable, OptionsPageFieldsHaveLabels) {
    for (const OptionInfo& info : kOptionTable) {
        if (IsOptionsPage(info.editor)) {
            EXPECT_FALSE(info.label.empty()) << info.name;
        }
    }
}

// Takes one ini text through the real load path: write it to a temporary directory, open it with
// ConfigFile and apply LoadOptions. The settings are returned by value, so they outlive the
// directory and the config.
Settings LoadedFrom(std::string_view ini) {
    TempDir dir;
    WriteFile(dir / "zolv.ini", std::string(ini));
    ConfigFile config(dir.path, dir / "zolv.ini");
    // Starts at the defaults, which stay for positions the text does not reach.
    Settings s;
    LoadOptions(config, s);
    return s;
}

// "options3=" with position `position` set to `value` and every other position at its default.
std::string ListWith(int list, std::size_t position, std::int64_t value) {
    // Collects the numbers only; callers put the key in front. ListWith(1, 18, 1) gives the 26
    // defaults of list 1 with a 1 at position 18, each number followed by a comma.
    std::string text;
    OptionValues defaults = Settings().options;
    for (std::size_t i = 0; i < kOptionListSizes[std::size_t(list - 1)]; ++i)
        text += (i == position ? std::to_string(value) : std::to_string(defaults.List(list)[i])) + ",";
    return text;
}

// Each clamp at load: below, at and above its bounds.
TEST(OptionTable, LoaderAppliesEachClamp) {
    // Some cases sit on both sides of a bound where the result jumps: a dialog timeout of 4
    // becomes 60 while 5 stays. BeepCount shows the sixteen-bit limit, where 70000 becomes 32767,
    // and PumpLimit the 32-bit one.
    const struct {
        Opt option;
        // Wider than the loaded value, so that 5000000000 can be written to the file.
        std::int64_t stored;
        std::int32_t loaded;
    } cases[] = {
        {Opt::PacketSize, 100, 512},       {Opt::PacketSize, 9000, 4096},
        {Opt::PacketSize, 2048, 2048},     {Opt::BeepDelay, -3, 0},
        {Opt::BeepDelay, 70, 70},          {Opt::DefaultUserLevel, 0, 1},
        {Opt::DefaultUserLevel, -9, 1},    {Opt::DefaultUserLevel, 7, 7},
        {Opt::DccDialogTimeout, 4, 60},    {Opt::DccDialogTimeout, 5, 5},
        {Opt::DccTransferTimeout, 4, 120}, {Opt::FileServerTimeout, 0, 120},
        {Opt::BufferLines, 50, 200},       {Opt::BufferLines, 30001, 30000},
        {Opt::BufferLines, 99999, 30000},  {Opt::SendDialogFillSpaces, 0, 1},
        {Opt::SendDialogFillSpaces, 5, 1}, {Opt::ListMinUsers, -4, 0},
        {Opt::ListMinUsers, 5000, 999},    {Opt::ListMaxUsers, -1, 999},
        {Opt::ListMaxUsers, 1500, 999},    {Opt::MaxDepth, 0, 1},
        {Opt::MaxDepth, 500, 100},         {Opt::PumpLimit, 5000000000, INT32_MAX},
        {Opt::PumpLimit, 100000, 100000},  {Opt::TooltipDelay, 0, 0},
        {Opt::BeepCount, 70000, 32767},
    };
    for (const auto& c : cases) {
        const OptionInfo& info = Describe(c.option);
        SCOPED_TRACE(std::string(info.name) + " stored as " + std::to_string(c.stored));
        // List 1 is stored under plain options; the others carry their number, as in options2.
        const Settings s = LoadedFrom("[Options]\noptions" + (info.List() == 1 ? "" : std::to_string(info.List())) +
                                      "=" + ListWith(info.List(), info.Position(), c.stored) + "\n");
        EXPECT_EQ(s.options[c.option], c.loaded);
    }
}

// The corrections that tie positions to each other or to other sections.
TEST(OptionTable, LoaderCorrectsRelatedPositions) {
    // Position 18 of list 1 switches perform on connect. Without a [Perform] entry it loads as 0,
    // and the same list with p0 present keeps its 1.
    const Settings noPerform = LoadedFrom("[Options]\noptions=" + ListWith(1, 18, 1) + "\n");
    EXPECT_EQ(noPerform.options[Opt::PerformOnConnect], 0);
    const Settings perform = LoadedFrom("[Options]\noptions=" + ListWith(1, 18, 1) + "\n[Perform]\np0=/join #a\n");
    EXPECT_EQ(perform.options[Opt::PerformOnConnect], 1);

    // Positions 4 to 6 are hours, minutes and seconds. One bad part clears the whole time: 1, 2
    // and 60 give 0, 0 and 0, while 59 seconds is still accepted.
    const Settings timer = LoadedFrom("[Options]\noptions2=5,50,0,0,1,2,60\n");
    EXPECT_EQ(timer.options[Opt::TimerHours], 0);
    EXPECT_EQ(timer.options[Opt::TimerMinutes], 0);
    EXPECT_EQ(timer.options[Opt::TimerSeconds], 0);
    const Settings clock = LoadedFrom("[Options]\noptions2=5,50,0,0,1,2,59\n");
    EXPECT_EQ(clock.options[Opt::TimerHours], 1);
    EXPECT_EQ(clock.options[Opt::TimerSeconds], 59);

    // Only options4 is written, so the host look-up option keeps its default and forces position
    // 11 back to 1.
    const Settings lookup = LoadedFrom("[Options]\noptions4=" + ListWith(4, 11, 0) + "\n");
    EXPECT_EQ(lookup.options[Opt::AlwaysLookUpAddress], 1) << "host look-up is on by default and needs the address";

    // Positions 5 and 6 hold the minimum 500 and the maximum 100. Both lie inside their own
    // clamps, so only the comparison between them raises the maximum to 500.
    const Settings users = LoadedFrom("[Options]\noptions5=800,0,1,1,0,500,100\n");
    EXPECT_EQ(users.options[Opt::ListMaxUsers], 500) << "the maximum never below the minimum";
}

// ClampEdited has bounds of its own, apart from those at load. A dialog timeout below 5 becomes 5
// here but 60 when read from a file, and a tooltip delay of 0 becomes 1 here but stays 0 at load.
TEST(OptionTable, DialogBoundsKeepEditedValuesUsable) {
    EXPECT_EQ(Describe(Opt::DccDialogTimeout).ClampEdited(2), 5) << "the dialog stores at least 5, not 60";
    EXPECT_EQ(Describe(Opt::BufferLines).ClampEdited(10), 200);
    EXPECT_EQ(Describe(Opt::BufferLines).ClampEdited(40000), 30000);
    EXPECT_EQ(Describe(Opt::TooltipDelay).ClampEdited(0), 1);
    EXPECT_EQ(Describe(Opt::ConnectTimeout).ClampEdited(3), 10);
    EXPECT_EQ(Describe(Opt::MaxSends).ClampEdited(0), 1);
    EXPECT_EQ(Describe(Opt::ShowToolbar).ClampEdited(5), 1);
}

}  // namespace
}  // namespace zolv
