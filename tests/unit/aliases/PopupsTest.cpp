// PopupsTest.cpp: popup line syntax, building menus, running items with their parameters, the file and the editor.
#include "script/Popups.h"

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
using testing::Sent;
using Type = PopupEntry::Type;

PopupEntry Cmd(std::string text, int command) { return {Type::Command, std::move(text), command, {}}; }
PopupEntry Sep() { return {Type::Separator, {}, 0, {}}; }
// A submenu carries the number 0, although its caption line still uses up a place in the
// numbering: Modes at index 2 of kMainLines leaves 1226 unused.
PopupEntry Sub(std::string text, std::vector<PopupEntry> children) {
    return {Type::Submenu, std::move(text), 0, std::move(children)};
}

TEST(PopupLine, Syntax) {
    using L = PopupLine::Type;
    // Leading dots are counted and stripped, then caption and command are trimmed on both sides of
    // the colon. A line with no colon reads as an item when it ends in an opening brace, which
    // becomes its command; without the brace it is a caption. The word rem has to stand alone to
    // make a comment, so remark:/x stays an item.
    const struct {
        std::string_view line;
        L type;
        int dots;
        // An item may come out with an empty caption or an empty command. The parser reports both
        // as they are, and it is BuildPopupMenu that leaves such items out.
        std::string_view caption, command;
    } kCases[] = {
        {"&Join:/join #a", L::Item, 0, "&Join", "/join #a"},
        {"  Who   :   /who $1", L::Item, 0, "Who", "/who $1"},
        {"..Deep:/x", L::Item, 2, "Deep", "/x"},
        {". Spaced : /x", L::Item, 1, "Spaced", "/x"},
        {"Kick {", L::Item, 0, "Kick", "{"},
        {"Op:{ mode # +o $1 }", L::Item, 0, "Op", "{ mode # +o $1 }"},
        {"Modes", L::Caption, 0, "Modes", ""},
        {".-", L::Separator, 1, "", ""},
        {"-----", L::Separator, 0, "", ""},
        {"; note", L::Comment, 0, "", ""},
        {"  rem note", L::Comment, 0, "", ""},
        {"remark:/x", L::Item, 0, "remark", "/x"},
        {":/x", L::Item, 0, "", "/x"},
        {"Empty:", L::Item, 0, "Empty", ""},
        {"   ", L::Empty, 0, "", ""},
        {"...", L::Empty, 3, "", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        const PopupLine line = ParsePopupLine(c.line);
        EXPECT_EQ(line.type, c.type);
        EXPECT_EQ(line.dots, c.dots);
        EXPECT_EQ(line.caption, c.caption);
        EXPECT_EQ(line.command, c.command);
    }
}

// A line's number is 1224 plus its index, whether or not it ends up in the menu: Whois at index 6
// is 1230. Adding or removing a line here changes the numbers expected in the test below.
const ScriptLines kMainLines = {
    "&Join:/join #a",         // 0  1224
    "; a comment",            // 1  shifts the numbers after it
    "Modes",                  // 2  submenu
    ".Op:/mode # +o $1",      // 3  1227
    ".More",                  // 4  second level
    "..Voice:/mode # +v $1",  // 5  1229
    "Whois:/whois $1",        // 6  1230, back at the top
    "-",                      // 7
    "Kick {",                 // 8  1232, a block
    "  kick # $1",            // 9
    "  Fake:/not an item",    // 10 inside the block
    "}",                      // 11
    "Ban:/ban $1",            // 12 1236
    ":/no caption",           // 13
    "NoCommand:",             // 14
    "Lonely caption",         // 15 no submenu follows
    "Empty",                  // 16 a submenu without items
    ".-",                     // 17
};

TEST(BuildPopup, SubmenusBlocksAndNumbers) {
    const std::optional<PopupMenu> menu = BuildPopupMenu(PopupKind::Main, kMainLines);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title, "");
    // Indexes 9 to 11 belong to the Kick block, so the next item is Ban at 1224 + 12 = 1236. Index
    // 13 lacks a caption, 14 a command, 15 has no deeper line after it and 16 holds just a
    // separator, so none of them leaves an entry.
    const std::vector<PopupEntry> expected = {
        Cmd("&Join", 1224), Sub("Modes", {Cmd("Op", 1227), Sub("More", {Cmd("Voice", 1229)})}),
        Cmd("Whois", 1230), Sep(),
        Cmd("Kick", 1232),  Cmd("Ban", 1236),
    };
    EXPECT_EQ(menu->entries, expected);
}

TEST(BuildPopup, BasesOfEachKind) {
    const ScriptLines lines = {"; first", "A:/a"};
    EXPECT_EQ(BuildPopupMenu(PopupKind::Main, lines)->entries, std::vector<PopupEntry>{Cmd("A", 1225)});
    EXPECT_EQ(BuildPopupMenu(PopupKind::Query, lines)->entries, std::vector<PopupEntry>{Cmd("A", 1825)});
    EXPECT_EQ(BuildPopupMenu(PopupKind::NickList, lines)->entries, std::vector<PopupEntry>{Cmd("A", 2425)});
    // Each kind owns 600 numbers: Main runs from 1224 to 1823, Query starts at 1824, and MenuBar
    // ends at 3623. The checks sit on both sides of these edges, where an error of one would hand
    // a command to the neighbouring popup.
    EXPECT_EQ(PopupOfCommand(1223), std::nullopt);
    EXPECT_EQ(PopupOfCommand(1224), PopupKind::Main);
    EXPECT_EQ(PopupOfCommand(1823), PopupKind::Main);
    EXPECT_EQ(PopupOfCommand(1824), PopupKind::Query);
    EXPECT_EQ(PopupOfCommand(3623), PopupKind::MenuBar);
    EXPECT_EQ(PopupOfCommand(3624), std::nullopt);
}

// The first line is the title if it is a plain caption and the next line has no dots. A title
// takes no number, so Ping at index 1 becomes 3024. In the dotted case &Tools is a submenu caption
// that uses up 3024 itself, Ping moves to 3025, and the title falls back to Other.
TEST(BuildPopup, MenuBarTitleRule) {
    const struct {
        std::string_view name;
        ScriptLines lines;
        std::string title;
        std::vector<PopupEntry> entries;
    } kCases[] = {
        {"PlainCaptionThenItem", {"&Tools", "Ping:/ping $1"}, "&Tools", {Cmd("Ping", 3024)}},
        {"DottedSecondLine", {"&Tools", ".Ping:/ping $1"}, "Other", {Sub("&Tools", {Cmd("Ping", 3025)})}},
        {"ItemFirst", {"Ping:/ping $1", "Pong:/pong"}, "Other", {Cmd("Ping", 3024), Cmd("Pong", 3025)}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::optional<PopupMenu> menu = BuildPopupMenu(PopupKind::MenuBar, c.lines);
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->title, c.title);
        EXPECT_EQ(menu->entries, c.entries);
    }
    EXPECT_FALSE(BuildPopupMenu(PopupKind::MenuBar, {"Only a title"}));
}

TEST(BuildPopup, NothingToShow) {
    EXPECT_FALSE(BuildPopupMenu(PopupKind::Main, {}));
    EXPECT_FALSE(BuildPopupMenu(PopupKind::Main, {"; c", "-", "Caption", ":/x", "Item:"}));
    Popups popups;
    popups.SetLines(PopupKind::Main, {"A:/a"});
    EXPECT_NE(popups.Menu(PopupKind::Main), nullptr);
    // The same lines gave a menu one step earlier, so the null pointer below comes from the switch
    // alone.
    popups.SetActive(PopupKind::Main, false);
    EXPECT_EQ(popups.Menu(PopupKind::Main), nullptr) << "an inactive popup is not built";
}

// Counts submenu levels, not entries: a flat list is 0, and a submenu adds one to the deepest of
// its children. The menu of kMainLines gives 2, for More inside Modes.
int Depth(const std::vector<PopupEntry>& entries) {
    int deepest = 0;
    for (const auto& e : entries)
        if (e.type == Type::Submenu) deepest = std::max(deepest, 1 + Depth(e.children));
    return deepest;
}

TEST(BuildPopup, HostileLinesAreBounded) {
    // A line of 10,000 dots under a caption: one submenu, its item inside.
    ScriptLines dots = {"Title", std::string(10000, '.') + "Deep:/x"};
    // The level follows from the submenus that are open, not from the dot count, so 10,000 dots
    // below one caption still mean one level.
    const std::optional<PopupMenu> one = BuildPopupMenu(PopupKind::Main, dots);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->entries, std::vector<PopupEntry>{Sub("Title", {Cmd("Deep", 1225)})});

    // Hundreds of nested captions: the nesting stops at the limit, and the
    // deeper lines join the deepest level.
    ScriptLines stairs;
    // Line i has i dots, so each caption opens one level below the last. With the leaf this makes
    // 501 lines, fewer than the 600 numbers, so the depth limit is what gets tested here.
    for (int i = 0; i < 500; ++i) stairs.push_back(std::string(static_cast<std::size_t>(i), '.') + "Level");
    // Captions with no item below them are dropped, so this leaf is what keeps the chain of
    // submenus in the menu.
    stairs.push_back(std::string(500, '.') + "Leaf:/x");
    const std::optional<PopupMenu> deep = BuildPopupMenu(PopupKind::Main, stairs);
    ASSERT_TRUE(deep);
    EXPECT_EQ(Depth(deep->entries), kMaxPopupDepth);

    // 10,000 lines of 10,000 dots each end quickly with nothing to show.
    const ScriptLines wall(10000, std::string(10000, '.') + "x");
    EXPECT_FALSE(BuildPopupMenu(PopupKind::Main, wall));

    // Lines past the popup's 600 numbers make no items, so no number of the
    // next popup is ever handed out.
    ScriptLines many;
    for (int i = 0; i < 700; ++i) many.push_back("Item" + std::to_string(i) + ":/x");
    const std::optional<PopupMenu> big = BuildPopupMenu(PopupKind::Main, many);
    ASSERT_TRUE(big);
    // Numbers run up to 1224 + 599 = 1823; a 601st item would get 1824, which belongs to Query.
    ASSERT_EQ(big->entries.size(), 600u);
    EXPECT_EQ(big->entries.back().command, 1823);
}

// --- running items -------------------------------------------------------

struct PopupWorld {
    PopupWorld() : interpreter(host) {
        // The last flag of a member is the selection, so carol and dave are selected and bob is
        // not. The @ in front of dave must not reach the commands, which expect the bare nick.
        channel = host.AddChannel("#chan", {{"me", true, false, false},
                                            {"carol", false, false, true},
                                            {"bob", false, false, false},
                                            {"@dave", true, false, true}});
        query = host.AddWindow("bob", WindowKind::Query);
        chat = host.AddChat("ann", true);
        // This window has the kind of a query but no partner of its own, so $1 is taken from the
        // last message sender.
        messages = host.AddWindow("Message Window", WindowKind::Query);
        notify = host.AddWindow("Notify List", WindowKind::NotifyList);
        host.Window(notify)->selectedEntry = "fred";
    }
    int Run(WindowId window, int command, bool nickListFocused = false) {
        return popups.RunPopupItem(interpreter, {window, nickListFocused}, command);
    }
    // host must stay declared before interpreter: members are built in this order, and interpreter
    // is constructed from host.
    FakeHost host;
    CommandInterpreter interpreter;
    Popups popups;
    WindowId channel, query, chat, messages, notify;
};

TEST(RunPopupItem, ParametersOfEachKind) {
    PopupWorld world;
    // The interpreter passes x1 to x4 on to the server in upper case with a newline at the end, so
    // host.sent shows what the parameters turned into.
    world.popups.SetLines(PopupKind::Main, {"Hi:/x1 $1 #"});
    // The comment pushes Who to 1825 and leaves 1824 as a number of the query popup that has no
    // item.
    world.popups.SetLines(PopupKind::Query, {"; comment", "Who:/x2 $1 #"});
    world.popups.SetLines(PopupKind::NickList, {"Op:/x3 $1 $2 $3"});
    world.popups.SetLines(PopupKind::MenuBar, {"&Mine", "Do:/x4 $1 $2 #"});
    world.host.lastSender = "eve";
    // An empty sent list stands for a run that must stop. A parameter without a value leaves no
    // gap: in the main popup $1 is empty, giving X1 #chan, and in a query # is empty, giving X4
    // bob. The menu bar popup takes its nicks from the place it is used in: the partner in a
    // query, the selected nicks when the nick list has the focus, and none in channel text or the
    // status window, where it still runs.
    const struct {
        std::string_view name;
        WindowId window;
        int command;
        bool nickListFocused;
        std::vector<Sent> sent;
    } kCases[] = {
        {"MainNoParameters", world.channel, 1224, false, {{"X1 #chan\n", false}}},
        {"QueryNick", world.query, 1825, false, {{"X2 bob\n", false}}},
        {"ChatNick", world.chat, 1825, false, {{"X2 ann\n", false}}},
        {"MessageWindowLastSender", world.messages, 1825, false, {{"X2 eve\n", false}}},
        {"NotifyListRunsInStatus", world.notify, 1825, false, {{"X2 fred\n", false}}},
        {"NickListAllSelected", world.channel, 2424, true, {{"X3 carol dave\n", false}}},
        {"MenuBarInQuery", world.query, 3024, false, {{"X4 bob\n", false}}},
        {"MenuBarOnNickList", world.channel, 3024, true, {{"X4 carol dave #chan\n", false}}},
        {"MenuBarInChannelText", world.channel, 3024, false, {{"X4 #chan\n", false}}},
        {"MenuBarInStatus", world.host.StatusWindow(), 3024, false, {{"X4\n", false}}},
        {"CommentLineIsNoItem", world.query, 1824, false, {}},
        {"MenuBarTitleIsNoItem", world.query, 3025, false, {}},
        {"QueryPopupElsewhere", world.host.StatusWindow(), 1825, false, {}},
        {"NotAPopupNumber", world.channel, 1000, false, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        world.host.Clear();
        const int result = world.Run(c.window, c.command, c.nickListFocused);
        EXPECT_EQ(result, c.sent.empty() ? kRunStopped : kRunCompleted);
        EXPECT_EQ(world.host.sent, c.sent);
    }
}

TEST(RunPopupItem, NothingWithoutNickOrSelection) {
    PopupWorld world;
    world.popups.SetLines(PopupKind::Query, {"Who:/x2 $1"});
    world.popups.SetLines(PopupKind::NickList, {"Op:/x3 $1"});
    for (auto& m : world.host.Window(world.channel)->members) m.selected = false;
    // A fresh host has an empty lastSender, so there is no $1 and the run stops before a command
    // goes out. The menu bar popup differs, as it also runs without a nick.
    EXPECT_EQ(world.Run(world.messages, 1824), kRunStopped) << "no private message arrived yet";
    world.host.Window(world.notify)->selectedEntry.clear();
    EXPECT_EQ(world.Run(world.notify, 1824), kRunStopped);
    EXPECT_EQ(world.Run(world.channel, 2424, true), kRunStopped);
    EXPECT_TRUE(world.host.sent.empty());
}

TEST(RunPopupItem, BlocksRunAsBlocks) {
    PopupWorld world;
    // The block takes indexes 0 to 4, so After is 2424 + 5 = 2429 and Inline is 2430. Lines inside
    // the block use up numbers too, but running such a number does nothing.
    world.popups.SetLines(PopupKind::NickList, {
                                                   "Kick {",
                                                   "  k1 # $1",
                                                   "  ; not run",
                                                   "  k2 $2",
                                                   "}",
                                                   "After:/k3",
                                                   "Inline:{ k4 $1 | k5 }",
                                               });
    world.Run(world.channel, 2424, true);
    EXPECT_EQ(world.host.sent, (std::vector<Sent>{{"K1 #chan carol\n", false}, {"K2 dave\n", false}}));
    world.host.Clear();
    world.Run(world.channel, 2429, true);
    EXPECT_EQ(world.host.sent, (std::vector<Sent>{{"K3\n", false}}));
    world.host.Clear();
    world.Run(world.channel, 2430, true);
    EXPECT_EQ(world.host.sent, (std::vector<Sent>{{"K4 carol\n", false}, {"K5\n", false}}));
    world.host.Clear();
    EXPECT_EQ(world.Run(world.channel, 2425, true), kRunStopped) << "a block's line is no item";
    EXPECT_TRUE(world.host.sent.empty());
}

TEST(RunPopupItem, InactivePopupsRunNothing) {
    PopupWorld world;
    world.popups.SetLines(PopupKind::Main, {"Hi:/x1"});
    // Running checks the switch as well as building does, so a number taken from a menu that was
    // built earlier has no effect.
    world.popups.SetActive(PopupKind::Main, false);
    EXPECT_EQ(world.Run(world.channel, 1224), kRunStopped);
    EXPECT_TRUE(world.host.sent.empty());
}

TEST(PopupFlags, FollowTheOptions) {
    Settings settings;
    settings.options[Opt::MainPopup] = 0;
    settings.options[Opt::NickListPopup] = 1;
    settings.options[Opt::QueryPopup] = 0;
    settings.options[Opt::MenuBarPopup] = 1;
    Popups popups;
    popups.ReadActiveFlags(settings);
    EXPECT_FALSE(popups.Active(PopupKind::Main));
    EXPECT_TRUE(popups.Active(PopupKind::NickList));
    EXPECT_FALSE(popups.Active(PopupKind::Query));
    EXPECT_TRUE(popups.Active(PopupKind::MenuBar));
    popups.SetActive(PopupKind::Main, true);
    popups.SetActive(PopupKind::MenuBar, false);
    popups.WriteActiveFlags(settings);
    EXPECT_EQ(settings.options[Opt::MainPopup], 1);
    EXPECT_EQ(settings.options[Opt::MenuBarPopup], 0);
}

// --- the file and the editor ---------------------------------------------

struct FileWorld {
    FileWorld() : config(dir.path, dir / "zolv.ini") {}
    // dir has to come before config, which is constructed from its path.
    testing::TempDir dir;
    ConfigFile config;
};

TEST(PopupsFile, RoundTripIsByteForByte) {
    FileWorld world;
    const std::string path = world.dir / "popups.ini";
    // The sections stand in the order Save writes them, with one blank line between, and the
    // byte-for-byte result depends on that. The first value holds an equals sign and quotes of its
    // own, so only the first equals sign may split key from text, and the indent of the kick line
    // has to survive.
    const std::string bytes =
        "[mPopup]\nmp0=&Join:/join $$?=\"Channel?\"\nmp1=Modes\nmp2=.Op:/mode # +o $1\n\n"
        "[qPopup]\nqp0=Whois:/whois $1\n\n"
        "[lPopup]\nlp0=Kick {\nlp1=  kick # $1\nlp2=}\n\n"
        "[bPopup]\nbp0=&Mine\nbp1=Ping:/ping $1\n";
    testing::WriteFile(path, bytes);
    Popups popups;
    popups.Load(world.config, path);
    EXPECT_EQ(popups.Lines(PopupKind::Main).size(), 3u);
    EXPECT_EQ(popups.Lines(PopupKind::NickList), (ScriptLines{"Kick {", "  kick # $1", "}"}));
    ASSERT_NE(popups.Menu(PopupKind::MenuBar), nullptr) << "rebuilt after loading";
    EXPECT_EQ(popups.Menu(PopupKind::MenuBar)->title, "&Mine");
    ASSERT_TRUE(popups.Save(world.config, path));
    EXPECT_EQ(testing::ReadFile(path), bytes);
}

TEST(PopupsFile, OtherSectionsStayAndMissingOnesReadEmpty) {
    FileWorld world;
    const std::string path = world.dir / "popups.ini";
    // The key x is not one Save would write. Load takes its value as a line all the same, and Save
    // names it qp0.
    testing::WriteFile(path, "[qPopup]\nx=Who:/whois $1\n\n[Mine]\nkeep=1\n");
    Popups popups;
    popups.Load(world.config, path);
    EXPECT_TRUE(popups.Lines(PopupKind::Main).empty());
    EXPECT_EQ(popups.Lines(PopupKind::Query), ScriptLines{"Who:/whois $1"});
    // The popup sections are written anew behind the others, so [Mine] moves to the front. Kinds
    // without lines still get their bare header.
    ASSERT_TRUE(popups.Save(world.config, path));
    EXPECT_EQ(testing::ReadFile(path),
              "[Mine]\nkeep=1\n\n[mPopup]\n\n[qPopup]\nqp0=Who:/whois $1\n\n[lPopup]\n\n[bPopup]\n");

    Popups none;
    none.Load(world.config, world.dir / "missing.ini");
    for (std::size_t k = 0; k < kPopupKinds; ++k) EXPECT_TRUE(none.Lines(static_cast<PopupKind>(k)).empty());
}

TEST(PopupsEditor, OkAppliesEveryPopupAndItsSwitch) {
    FileWorld world;
    const std::string path = world.dir / "popups.ini";
    Settings settings;
    Popups popups;
    popups.SetLines(PopupKind::Main, {"Old:/old"});
    {
        // The editor works on its own copy. Leaving the scope without Accept cancels the edits,
        // and neither the text nor the switch may reach popups.
        PopupsEditor cancelled(popups);
        cancelled.SetText("Lost:/lost\n");
        cancelled.SetMenuActive(false);
    }
    EXPECT_EQ(popups.Lines(PopupKind::Main), ScriptLines{"Old:/old"});
    EXPECT_TRUE(popups.Active(PopupKind::Main));

    PopupsEditor editor(popups);
    EXPECT_EQ(editor.Text(), "Old:/old\n");
    // Carriage returns and blank lines at the end are stripped, so this becomes the single line
    // New:/new.
    editor.SetText("New:/new\r\n\r\n");
    editor.Show(PopupKind::NickList);
    EXPECT_EQ(editor.Text(), "");
    std::string many;
    for (int i = 0; i < 650; ++i) many += "I" + std::to_string(i) + ":/x\n";
    editor.SetText(many);
    // The switch belongs to the popup being shown, so this turns off NickList and leaves Main on.
    // The Main text set before Show has to be kept as well.
    editor.SetMenuActive(false);
    // Accept replaces the lines and switches in popups, updates the options, writes the popup file
    // and saves the options to zolv.ini. The checks below look at each of these results.
    ASSERT_TRUE(editor.Accept(popups, settings, world.config, path));

    EXPECT_EQ(popups.Lines(PopupKind::Main), ScriptLines{"New:/new"});
    EXPECT_EQ(popups.Lines(PopupKind::NickList).size(), kPopupEditorMaxLines);
    EXPECT_FALSE(popups.Active(PopupKind::NickList));
    EXPECT_EQ(popups.Menu(PopupKind::NickList), nullptr);
    ASSERT_NE(popups.Menu(PopupKind::Main), nullptr);
    EXPECT_EQ(popups.Menu(PopupKind::Main)->entries, std::vector<PopupEntry>{Cmd("New", 1224)});
    EXPECT_EQ(settings.options[Opt::NickListPopup], 0);
    EXPECT_NE(testing::ReadFile(path).find("[mPopup]\nmp0=New:/new\n"), std::string::npos);
    EXPECT_NE(testing::ReadFile(world.dir / "zolv.ini").find("[Options]"), std::string::npos)
        << "the switches are saved with the options";
}

}  // namespace
}  // namespace zolv
