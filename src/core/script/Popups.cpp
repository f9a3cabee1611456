// Popups.cpp: popup line syntax, building the menus, running their items, the popups file and editor.
#include "script/Popups.h"

#include <bitset>
#include <utility>

#include "config/ConfigFile.h"
#include "config/Settings.h"
#include "ui/WindowList.h"
#include "zolv/util/Utf8.h"

namespace zolv {

namespace {

// Turns the text lines of four popup lists into menus and runs the line behind a chosen menu
// number. ParsePopupLine classifies a single line, and Build uses it to nest entries by their dots
// and to record which numbers are items. Popups keeps lines, active flags and built menus in
// parallel arrays indexed by kind, so a change of lines or flag goes through Rebuild. RunPopupItem
// builds again from the current lines, maps the number back to a line and hands its command or
// block to the interpreter. The editor works on copies and changes the popups only in Accept.
struct PopupSection {
    std::string_view section;
    std::string_view header;      // as ReadListSection looks for it
    std::string_view headerLine;  // as RemoveSections matches it
    std::string_view keyPrefix;
};

// The order must match the values of PopupKind, because Load and Save use one index for both this
// table and the lists: index 2 is NickList and reads [lPopup].
constexpr PopupSection kSections[kPopupKinds] = {
    {"mPopup", "[mPopup]", "[mPopup]\n", "mp"},
    {"qPopup", "[qPopup]", "[qPopup]\n", "qp"},
    {"lPopup", "[lPopup]", "[lPopup]\n", "lp"},
    {"bPopup", "[bPopup]", "[bPopup]\n", "bp"},
};

// Where the active switches live among the options.

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The menu-bar menu's title, when its first line is one: a line without
// ":" that is not followed by a dotted line.
std::optional<std::string_view> MenuBarTitle(const ScriptLines& lines) {
    if (lines.empty() || lines[0].find(':') != std::string::npos) return std::nullopt;
    // "Tools" followed by ".Open:/x" is a submenu caption, not a title. Only the line directly
    // after is looked at.
    if (lines.size() > 1 && SkipLeadingSpaces(lines[1]).starts_with('.')) return std::nullopt;
    // A blank first line gives an empty title rather than none: it still takes up the title line,
    // and Build then shows the default title.
    return TrimRight(SkipLeadingSpaces(lines[0]));
}

// The dots of the next line that is not blank or a comment, or -1.
int NextDots(const ScriptLines& lines, std::size_t after) {
    for (std::size_t i = after + 1; i < lines.size(); ++i) {
        const PopupLine next = ParsePopupLine(lines[i]);
        // A line made only of dots parses as Empty, so it is passed over here as well.
        if (next.type != PopupLine::Type::Empty && next.type != PopupLine::Type::Comment) return next.dots;
    }
    return -1;
}

// A submenu counts as a command, which holds because Build adds a submenu only after this same
// test has passed for its children.
bool HasCommands(const std::vector<PopupEntry>& entries) {
    for (const PopupEntry& entry : entries)
        if (entry.type != PopupEntry::Type::Separator) return true;
    return false;
}

// The brace count after a block item's command line.
int OpeningBraces(std::string_view command) {
    // The leading brace is cut off and counted as the 1, so "{ /x }" on one line comes to 0 and no
    // following line is taken as part of the block.
    const int braces = 1 + CountBlockBraces(command.substr(1));
    return braces < 0 ? 0 : braces;
}

struct Built {
    std::optional<PopupMenu> menu;
    std::bitset<kPopupNumbers> items;  // which numbers are items
};

Built Build(PopupKind kind, const ScriptLines& lines) {
    Built built;
    std::size_t first = 0;
    PopupMenu menu;
    if (kind == PopupKind::MenuBar) {
        const std::optional<std::string_view> title = MenuBarTitle(lines);
        // Numbers are counted from the line after the title, so RunPopupItem has to add the same
        // offset when it looks up the line.
        first = title ? 1 : 0;
        menu.title = title && !title->empty() ? std::string(*title) : std::string(kMenuBarDefaultTitle);
    }

    // The open submenus, innermost last; the root holds the menu's entries.
    std::vector<PopupEntry> open(1);
    // Needs at least one submenu above the root. The submenu is moved out before the pop, so that
    // back() is then its parent; one holding nothing but separators is dropped.
    auto close = [&open] {
        PopupEntry done = std::move(open.back());
        open.pop_back();
        if (HasCommands(done.children)) open.back().children.push_back(std::move(done));
    };
    int blockBraces = 0;
    for (std::size_t i = first; i < lines.size(); ++i) {
        const std::string_view raw = lines[i];
        // The lines of an item's block are its commands.
        if (blockBraces > 0) {
            // Block lines make no entries but still use up numbers, since the number comes from
            // the line index.
            if (!IsScriptComment(raw)) blockBraces += CountBlockBraces(raw);
            continue;
        }
        const PopupLine line = ParsePopupLine(raw);
        // Blank lines and comments are skipped before any submenu is closed, so they can stand
        // inside a submenu without ending it.
        if (line.type == PopupLine::Type::Empty || line.type == PopupLine::Type::Comment) continue;
        while (open.size() - 1 > static_cast<std::size_t>(line.dots)) close();
        // The depth actually reached, which can be less than the dots: a line with three dots
        // while one submenu is open lands at depth 1.
        const int depth = static_cast<int>(open.size()) - 1;
        const std::size_t number = i - first;

        switch (line.type) {
            case PopupLine::Type::Separator:
                open.back().children.push_back({PopupEntry::Type::Separator, {}, 0, {}});
                break;
            case PopupLine::Type::Caption:
                // The next line is compared with the real depth, not with this line's dots. A
                // caption with nothing deeper after it makes no entry at all.
                if (depth < kMaxPopupDepth && NextDots(lines, i) > depth)
                    open.push_back({PopupEntry::Type::Submenu, std::string(line.caption), 0, {}});
                break;
            case PopupLine::Type::Item:
                // Must come before the check below: a block whose caption is empty makes no entry,
                // yet its lines still have to be skipped instead of being parsed as items.
                if (!line.command.empty() && line.command.front() == '{') blockBraces = OpeningBraces(line.command);
                // Numbers past the popup's range belong to the next popup.
                if (line.caption.empty() || line.command.empty() || number >= kPopupNumbers) break;
                // For the query popup the base is 1224 + 600 = 1824, so its line with index 4 gets
                // command 1828.
                open.back().children.push_back({PopupEntry::Type::Command,
                                                std::string(line.caption),
                                                PopupBase(kind) + static_cast<int>(number),
                                                {}});
                built.items.set(number);
                break;
            case PopupLine::Type::Empty:
            case PopupLine::Type::Comment:
                break;
        }
    }
    while (open.size() > 1) close();
    // A menu with only separators counts as no menu.
    if (!HasCommands(open.back().children)) {
        built.items.reset();
        return built;
    }
    menu.entries = std::move(open.back().children);
    built.menu = std::move(menu);
    return built;
}

ScriptLines ReadPopupSection(ConfigFile& config, std::string_view header, std::string_view file) {
    ScriptLines lines;
    // The key names are not read: any key of the section holds a line.
    for (const StringItem& item : ReadListSection(config, header, {}, file)) {
        const std::string_view text = item.text;
        lines.emplace_back(text.substr(0, CutPoint(text, kMaxSourceLine)));
    }
    return lines;
}

// The nick a query popup's items get: the window's partner.
std::string QueryNick(const ScriptHost& host, WindowId window) {
    const std::string name = host.WindowName(window);
    // The message window is not named after one person, so the nick is that of the last sender.
    if (EqualsNoCase(name, kMessageWindowName)) return host.LastMessageSender();
    // The nick is what follows the last space: "Chat Bob" gives "Bob".
    if (StartsWithNoCase(name, "Chat ") || StartsWithNoCase(name, "Serving ")) return name.substr(name.rfind(' ') + 1);
    return name;
}

}  // namespace

std::optional<PopupKind> PopupOfCommand(int command) {
    const int first = PopupBase(PopupKind::Main);
    // Valid commands run from 1224 to 3623, four ranges of 600: 1823 is the last of Main and 1824
    // the first of Query.
    if (command < first || command >= first + kPopupNumbers * static_cast<int>(kPopupKinds)) return std::nullopt;
    return static_cast<PopupKind>((command - first) / kPopupNumbers);
}

// Caption and command are views into `raw`, so the caller must keep that text alive while it uses
// the result.
PopupLine ParsePopupLine(std::string_view raw) {
    PopupLine line;
    std::string_view text = SkipLeadingSpaces(raw);
    if (text.empty()) return line;
    if (IsScriptComment(text)) {
        line.type = PopupLine::Type::Comment;
        return line;
    }
    const std::size_t dots = text.find_first_not_of('.');
    // When the line is nothing but dots, all of it is counted and the result stays Empty.
    line.dots = static_cast<int>(dots == std::string_view::npos ? text.size() : dots);
    text = SkipLeadingSpaces(text.substr(static_cast<std::size_t>(line.dots)));
    if (text.empty()) return line;
    // Whatever follows the dash is ignored, so "-Foo:/x" is a separator and not an item.
    if (text.front() == '-') {
        line.type = PopupLine::Type::Separator;
        return line;
    }
    const std::size_t colon = text.find(':');
    const std::size_t brace = text.find('{');
    // Whichever comes first decides: "Op {" begins a block here, while in "Say:/echo {x}" the
    // brace is part of the command.
    if (brace != std::string_view::npos && (colon == std::string_view::npos || brace < colon)) {
        // "Caption {": the block begins on this line.
        line.type = PopupLine::Type::Item;
        line.caption = TrimRight(text.substr(0, brace));
        // The brace stays in the command, as Build and RunPopupItem recognise a block by its first
        // character.
        line.command = text.substr(brace);
    } else if (colon != std::string_view::npos) {
        line.type = PopupLine::Type::Item;
        line.caption = TrimRight(text.substr(0, colon));
        // Only the first colon splits the line: "Time:/echo 10:30" keeps "10:30" in its command.
        line.command = SkipLeadingSpaces(text.substr(colon + 1));
    } else {
        line.type = PopupLine::Type::Caption;
        line.caption = TrimRight(text);
    }
    return line;
}

std::optional<PopupMenu> BuildPopupMenu(PopupKind kind, const ScriptLines& lines) { return Build(kind, lines).menu; }

// --- the four popups -----------------------------------------------------

Popups::Popups() { active.fill(true); }

void Popups::SetLines(PopupKind kind, ScriptLines lines) {
    lists[Index(kind)] = std::move(lines);
    Rebuild(kind);
}

void Popups::SetActive(PopupKind kind, bool on) {
    // Nothing to rebuild here, since the menu already matches the flag and the lines.
    if (active[Index(kind)] == on) return;
    active[Index(kind)] = on;
    Rebuild(kind);
}

void Popups::ReadActiveFlags(const Settings& settings) {
    SetActive(PopupKind::Main, settings.options[Opt::MainPopup] != 0);
    SetActive(PopupKind::NickList, settings.options[Opt::NickListPopup] != 0);
    SetActive(PopupKind::Query, settings.options[Opt::QueryPopup] != 0);
    SetActive(PopupKind::MenuBar, settings.options[Opt::MenuBarPopup] != 0);
}

void Popups::WriteActiveFlags(Settings& settings) const {
    settings.options[Opt::MainPopup] = Active(PopupKind::Main) ? 1 : 0;
    settings.options[Opt::NickListPopup] = Active(PopupKind::NickList) ? 1 : 0;
    settings.options[Opt::QueryPopup] = Active(PopupKind::Query) ? 1 : 0;
    settings.options[Opt::MenuBarPopup] = Active(PopupKind::MenuBar) ? 1 : 0;
}

void Popups::Rebuild(PopupKind kind) {
    const std::size_t k = Index(kind);
    // Cleared first, so an inactive popup keeps its lines but has no menu.
    menus[k].reset();
    if (!active[k]) return;
    menus[k] = Build(kind, lists[k]).menu;
}

// The pointer is into the stored menu and is no longer valid once that popup is rebuilt.
const PopupMenu* Popups::Menu(PopupKind kind) const {
    const auto& menu = menus[Index(kind)];
    return menu ? &*menu : nullptr;
}

int Popups::RunPopupItem(CommandInterpreter& interpreter, const PopupContext& context, int command) const {
    const std::optional<PopupKind> kind = PopupOfCommand(command);
    // An inactive popup has no menu, so its old command numbers run nothing.
    if (!kind || !Menu(*kind)) return kRunStopped;
    const ScriptLines& lines = Lines(*kind);
    // The number must still name an item of the menu as built: a stale
    // number from a menu shown before an edit must not run another line.
    const Built built = Build(*kind, lines);
    const std::size_t number = static_cast<std::size_t>(command - PopupBase(*kind));
    if (!built.items.test(number)) return kRunStopped;
    // Undoes the title offset from Build: with a title, number 0 is the line at index 1.
    const std::size_t lineIndex =
        number + ((*kind == PopupKind::MenuBar && MenuBarTitle(lines)) ? std::size_t{1} : std::size_t{0});
    const PopupLine line = ParsePopupLine(lines[lineIndex]);

    ScriptHost& host = interpreter.Host();
    const WindowKind windowKind = host.KindOf(context.window);
    PopupKind rules = *kind;
    // The menu-bar menu has no parameters of its own. It borrows the rules of the popup that fits
    // the active window, and Main's rules pass no parameters.
    if (rules == PopupKind::MenuBar) {
        if (windowKind == WindowKind::Query || windowKind == WindowKind::NotifyList)
            rules = PopupKind::Query;
        else if (windowKind == WindowKind::Channel && context.nickListFocused)
            rules = PopupKind::NickList;
        else
            rules = PopupKind::Main;
    }

    WindowId runWindow = context.window;
    std::string parameters;
    if (rules == PopupKind::Query) {
        if (windowKind == WindowKind::Query) {
            parameters = QueryNick(host, context.window);
        } else if (windowKind == WindowKind::NotifyList) {
            parameters = host.SelectedListEntry(context.window);
            // The nick comes from the notify list's selection, but the command runs in the status
            // window.
            runWindow = host.StatusWindow();
        }
        // Also reached with a query popup item in any other kind of window, where no nick was
        // filled in.
        if (parameters.empty()) return kRunStopped;
    } else if (rules == PopupKind::NickList) {
        if (windowKind != WindowKind::Channel) return kRunStopped;
        const std::size_t count = host.MemberCount(context.window);
        for (std::size_t i = 0; i < count; ++i) {
            const ChannelMember member = host.Member(context.window, i);
            if (!member.selected) continue;
            // Leading status signs are not part of the nick: "@+Bob" becomes "Bob". Several
            // selected nicks are joined as "Ann Bob".
            std::string_view nick = member.nick;
            while (!nick.empty() && (nick.front() == '@' || nick.front() == '+')) nick.remove_prefix(1);
            if (nick.empty()) continue;
            if (!parameters.empty()) parameters += ' ';
            parameters += nick;
        }
        if (parameters.empty()) return kRunStopped;
    }

    if (line.command.front() != '{')
        return interpreter.RunCommandLine(runWindow, line.command, RunMode::Script, parameters);
    // A block: the rest of its first line, then the popup's next lines up to
    // the brace that closes it.
    std::vector<std::string_view> block;
    const std::string_view head = SkipLeadingSpaces(line.command.substr(1));
    // Starts at 1 for the brace cut off above. The counting has to agree with Build's, so that the
    // lines run here are the ones Build skipped as the block.
    int braces = 1;
    if (!head.empty()) {
        block.push_back(head);
        if (!IsScriptComment(head)) braces += CountBlockBraces(head);
    }
    // An unclosed block ends with the list. The line that closes the block is passed on too.
    for (std::size_t i = lineIndex + 1; braces > 0 && i < lines.size(); ++i) {
        block.push_back(lines[i]);
        if (!IsScriptComment(lines[i])) braces += CountBlockBraces(lines[i]);
    }
    if (block.empty()) return kRunStopped;
    return interpreter.RunLines(runWindow, block, parameters, RunMode::Script, true);
}

void Popups::Load(ConfigFile& config, std::string_view file) {
    for (std::size_t k = 0; k < kPopupKinds; ++k) {
        lists[k] = ReadPopupSection(config, kSections[k].header, file);
        Rebuild(static_cast<PopupKind>(k));
    }
}

Result<Ok> Popups::Save(ConfigFile& config, std::string_view file) const {
    config.Begin();
    // The old sections go first, so that the appended ones do not stand beside them.
    Result<Ok> done = RemoveSections(config, file, kSections[0].headerLine, kSections[1].headerLine,
                                     kSections[2].headerLine, kSections[3].headerLine);
    // Stops at the first failure, which is then the error returned.
    for (std::size_t k = 0; k < kPopupKinds && done; ++k) {
        StringList list;
        for (const std::string& line : lists[k]) list.Append(line);
        done = AppendListSection(config, kSections[k].section, kSections[k].keyPrefix, list, file);
    }
    // Called even after a failure, so that each Begin is paired with a Commit.
    Result<Ok> committed = config.Commit();
    if (!done) return done.error();
    return committed;
}

// --- the editor ----------------------------------------------------------

PopupsEditor::PopupsEditor(const Popups& popups) {
    for (std::size_t k = 0; k < kPopupKinds; ++k) {
        texts[k] = EditorTextFromLines(popups.Lines(static_cast<PopupKind>(k)));
        active[k] = popups.Active(static_cast<PopupKind>(k));
    }
}

Result<Ok> PopupsEditor::Accept(Popups& popups, Settings& settings, ConfigFile& config, std::string_view file) const {
    for (std::size_t k = 0; k < kPopupKinds; ++k) {
        const PopupKind kind = static_cast<PopupKind>(k);
        popups.SetActive(kind, active[k]);
        // Rebuilds after the flag is set, so the final menu reflects both the new switch and the
        // new lines.
        popups.SetLines(kind, LinesFromEditorText(texts[k], kEditorLineLimit, kPopupEditorMaxLines));
    }
    popups.WriteActiveFlags(settings);
    Result<Ok> saved = popups.Save(config, file);
    // The options are saved even when the popups file could not be; if both fail, the popups error
    // is the one reported.
    Result<Ok> options = SaveOptions(config, settings);
    if (!saved) return saved.error();
    return options;
}

}  // namespace zolv
