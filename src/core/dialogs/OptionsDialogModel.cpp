// OptionsDialogModel.cpp: the Options dialog's fields, their copies of the settings and OK.
#include "dialogs/OptionsDialogModel.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "config/ConfigFile.h"
#include "config/Settings.h"
#include "zolv/util/Ascii.h"
#include "zolv/util/Utf8.h"

namespace zolv {
namespace {

// Turns the settings into a flat table of editable fields and carries the edits back. The
// constructor lays the table out once; Open then copies the current values into it, the front end
// edits those copies, and Ok bounds them, stores them in the shared Settings and reports which
// groups to write. Fill and Ok both find a setting's storage through TargetOf, so reading and
// writing stay in step. SaveOptionsGroups does the file work afterwards and must run after Ok,
// because it writes what the settings hold by then. The log functions stand apart and work
// straight on the log directory.
constexpr std::size_t kWaveLimit = 350;
constexpr std::size_t kClickLimit = 255;
constexpr std::size_t kPathLimit = 256;
constexpr std::size_t kTextLimit = 256;
constexpr std::size_t kServiceNameLimit = 60;
constexpr std::size_t kLineSeparatorLimit = 30;
constexpr std::size_t kLineLimit = 700;

// The switches that turn a whole page's feature on.
constexpr std::array<Opt, 4> kLeadingSwitches = {Opt::ConnectOnStartup, Opt::NotifyActive, Opt::UrlCatcher,
                                                 Opt::SoundRequests};

// The meanings of each choice option, in value order.
std::vector<std::string_view> ChoicesOf(Opt option) {
    // The position of a string is the value stored in the option, so 1 means "Beep" and 2 "Play
    // sound". Reordering a list would change the meaning of values already saved.
    switch (option) {
        case Opt::DisconnectSound:
        case Opt::QuerySound:
        case Opt::NoticeSound:
        case Opt::InviteSound:
        case Opt::SendRequestSound:
            return {"Nothing", "Beep", "Play sound"};
        case Opt::UrlSendTopic:
            return {"Send only URL", "Send Topic and URL"};
        case Opt::UrlDoubleClickViews:
            return {"Edit URL(s)", "View URL"};
        default:
            return {};
    }
}

// The wave file that belongs to each event sound, laid out beside it.
OptionsSetting WaveOf(Opt option) {
    // None tells Build that the option has no wave file, and no extra field is added after it.
    switch (option) {
        case Opt::QuerySound:
            return OptionsSetting::WaveQuery;
        case Opt::NoticeSound:
            return OptionsSetting::WaveNotice;
        case Opt::InviteSound:
            return OptionsSetting::WaveInvite;
        case Opt::DisconnectSound:
            return OptionsSetting::WaveDisconnect;
        case Opt::SendRequestSound:
            return OptionsSetting::WaveSend;
        default:
            return OptionsSetting::None;
    }
}

// The default stands for WaveSend. Build calls this only with a result of WaveOf other than None,
// so the remaining case is the only one that can reach it.
std::string_view WaveKey(OptionsSetting wave) {
    switch (wave) {
        case OptionsSetting::WaveQuery:
            return "wave.query";
        case OptionsSetting::WaveNotice:
            return "wave.notice";
        case OptionsSetting::WaveInvite:
            return "wave.invite";
        case OptionsSetting::WaveDisconnect:
            return "wave.disconnect";
        default:
            return "wave.send";
    }
}

OptionsField OptionField(const OptionInfo& info) {
    // A field starts as a check box and is changed below when the table says number or choice. It
    // leaves `setting` at None, since `option` alone says what it edits.
    OptionsField field{.key = info.name,
                       .label = info.label,
                       .kind = OptionsFieldKind::Check,
                       .page = PageOf(info.editor),
                       .option = info.id};
    field.low = info.dialogLow;
    field.high = info.dialogHigh;
    if (info.kind == OptionKind::Number) field.kind = OptionsFieldKind::Number;
    if (info.kind == OptionKind::Choice) {
        field.kind = OptionsFieldKind::Choice;
        field.choices = ChoicesOf(info.id);
        // The upper bound follows the list and replaces the table's: three choices give 2, the
        // index of the last one.
        field.high = std::int32_t(field.choices.size()) - 1;
    }
    return field;
}

OptionsField TextField(OptionsSetting setting, std::string_view key, std::string_view label, OptionEditor page,
                       std::size_t maxLength) {
    // With `option` left unset, Fill, Ok and Find treat the field as one that edits `setting`. Ok
    // cuts the text to maxLength; typing is not limited here.
    return {.key = key,
            .label = label,
            .kind = OptionsFieldKind::Text,
            .page = PageOf(page),
            .setting = setting,
            .maxLength = maxLength};
}

OptionsField LinesField(OptionsSetting setting, std::string_view key, std::string_view label, OptionEditor page) {
    return {.key = key,
            .label = label,
            .kind = OptionsFieldKind::Lines,
            .page = PageOf(page),
            .setting = setting,
            .maxLength = kLineLimit};
}

std::vector<std::string> LinesOf(const StringList& list) {
    // Only the text of each item is taken. Ok compares lists through this function too, so two
    // lists count as equal when their texts match in the same order.
    std::vector<std::string> lines;
    for (const StringItem& item : list) lines.push_back(item.text);
    return lines;
}

// Empty lines are dropped, as the file would drop them.
StringList ListOf(const std::vector<std::string>& lines) {
    // The lines "a", "" and "b" become two items. A blank line added to an otherwise untouched
    // list therefore makes no difference when Ok compares it.
    StringList list;
    for (const std::string& line : lines)
        if (!line.empty()) list.Append(line);
    return list;
}

// The length kept comes from CutPoint, not from the bare limit.
std::string Cut(std::string_view text, std::size_t limit) { return std::string(text.substr(0, CutPoint(text, limit))); }

// Strips spaces and tabs from both ends; text made only of them becomes empty. The result points
// into the caller's characters, so it must be copied before they go away.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// What a setting outside the lists is stored in, and the group that writes it
// (none for the groups every OK writes).
struct Target {
    // At most one of `text` and `list` is set. Both are null for a setting that is not held as a
    // string or a list, and such a setting needs its own branch in Fill and Ok.
    std::string* text = nullptr;
    StringList* list = nullptr;
    bool OptionsSaveGroups::*group = nullptr;
};

Target TargetOf(Settings& s, OptionsSetting setting) {
    using S = OptionsSetting;
    using G = OptionsSaveGroups;
    // A new setting needs a case here to be both shown and stored. Several settings may name one
    // group: either drag-drop list, when changed, causes the whole drag-drop group to be written.
    switch (setting) {
        case S::NotifyList:
            return {.list = &s.notify, .group = &G::notify};
        case S::AutoOpList:
            return {.list = &s.autoOp, .group = &G::autoOp};
        case S::IgnoreList:
            return {.list = &s.ignore, .group = &G::ignore};
        case S::ProtectList:
            return {.list = &s.protect, .group = &G::protect};
        case S::PerformList:
            return {.list = &s.perform, .group = &G::perform};
        case S::DragDrop:
            return {.list = &s.dragDrop, .group = &G::dragDrop};
        case S::DragDropShift:
            return {.list = &s.dragDropShift, .group = &G::dragDrop};
        case S::ClickStatus:
            return {.text = &s.clicks.status, .group = &G::clicks};
        case S::ClickQuery:
            return {.text = &s.clicks.query, .group = &G::clicks};
        case S::ClickChannel:
            return {.text = &s.clicks.channel, .group = &G::clicks};
        case S::ClickNickList:
            return {.text = &s.clicks.nicklist, .group = &G::clicks};
        case S::WaveQuery:
            return {.text = &s.waves.query, .group = &G::waves};
        case S::WaveNotice:
            return {.text = &s.waves.notice, .group = &G::waves};
        case S::WaveInvite:
            return {.text = &s.waves.invite, .group = &G::waves};
        case S::WaveDisconnect:
            return {.text = &s.waves.disconnect, .group = &G::waves};
        case S::WaveSend:
            return {.text = &s.waves.send, .group = &G::waves};
        case S::DdeServiceName:
            return {.text = &s.dde.serviceName, .group = &G::dde};
        // There is no text to point to, as the value is an on/off state. The group is still given
        // so that Ok can mark it when the state flips.
        case S::DdeServerOn:
            return {.group = &G::dde};
        case S::WavesDir:
            return {.text = &s.dirs.wavesDir};
        case S::LogDir:
            return {.text = &s.dirs.logDir};
        case S::Browser:
            return {.text = &s.files.browser};
        case S::FingerFile:
            return {.text = &s.files.finger};
        case S::HighlightWords:
            return {.text = &s.highlight};
        case S::FingerReply:
            return {.text = &s.fingerReply};
        case S::QuitMessage:
            return {.text = &s.quitMessage};
        case S::TitleText:
            return {.text = &s.aptitle};
        case S::LineSeparator:
            return {.text = &s.lineSeparator};
        // The command character is a single char, not a string, so Fill and Ok reach it directly.
        case S::None:
        case S::CommandChar:
            break;
    }
    return {};
}

}  // namespace

// Only the layout is made here; the fields hold default values until Open. The settings are kept
// by reference and must outlive the model.
OptionsDialogModel::OptionsDialogModel(Settings& settings) : settings(settings) { Build(); }

// The layout: every option an Options page edits, in table order, with the
// other settings of the page placed where they belong.
void OptionsDialogModel::Build() {
    using enum OptionEditor;
    using S = OptionsSetting;
    fields.clear();
    auto add = [this](OptionsField field) { fields.push_back(std::move(field)); };

    // Lists and texts that lead their pages.
    add(LinesField(S::NotifyList, "notify", "&Notify list (nick, or +nick to look up with WHOIS):", NotifyList));
    add(LinesField(S::AutoOpList, "autoop", "A&uto-op list:", Control));
    add(LinesField(S::ProtectList, "protect", "Pro&tect list:", Control));
    add(LinesField(S::IgnoreList, "ignore", "I&gnore list:", Control));
    add(TextField(S::ClickStatus, "click.status", "&Status window:", DoubleClick, kClickLimit));
    add(TextField(S::ClickQuery, "click.query", "&Query window:", DoubleClick, kClickLimit));
    add(TextField(S::ClickChannel, "click.channel", "&Channel window:", DoubleClick, kClickLimit));
    add(TextField(S::ClickNickList, "click.nicklist", "&Nick list:", DoubleClick, kClickLimit));
    add(LinesField(S::DragDrop, "dragdrop", "&Dropped files (pattern:command):", DragDrop));
    add(LinesField(S::DragDropShift, "dragdrop.shift", "Dropped with S&hift held (pattern:command):", DragDrop));

    for (const OptionInfo& info : kOptionTable) {
        // Options edited outside the Options pages get no field, so looking one up with Find gives
        // null and Ok does not copy a value into it from a field.
        if (!IsOptionsPage(info.editor)) continue;
        add(OptionField(info));
        // Companion fields are added straight after their option. The sort at the end is stable,
        // so they stay behind it when both are on the same page.
        if (const S wave = WaveOf(info.id); wave != S::None)
            add(TextField(wave, WaveKey(wave), "Wave file:", EventBeeps, kWaveLimit));
        if (info.id == Opt::Highlight)
            add(TextField(S::HighlightWords, "highlight", "&Words (separated by commas):", Perform, kLineLimit));
        if (info.id == Opt::PerformOnConnect) add(LinesField(S::PerformList, "perform", "Perform commands:", Perform));
        if (info.id == Opt::LogQueries) add(TextField(S::LogDir, "logdir", "Log &directory:", Logging, kPathLimit));
        if (info.id == Opt::FingerServer) {
            add(TextField(S::FingerFile, "fingerfile", "Finger fi&le:", Servers, kPathLimit));
            add(TextField(S::FingerReply, "fingerreply", "Finger &reply:", Servers, kTextLimit));
        }
    }
    add(TextField(S::WavesDir, "wavesdir", "&Wave directory:", EventBeeps, kPathLimit));
    add(TextField(S::Browser, "browser", "&Browser:", UrlCatcher, kPathLimit));
    // This check box edits a setting rather than an option, and keeps the default range of 0 to 1.
    add({.key = "dde.on",
         .label = "DDE &server on",
         .kind = OptionsFieldKind::Check,
         .page = PageOf(Servers),
         .setting = S::DdeServerOn});
    add(TextField(S::DdeServiceName, "dde.service", "DDE service &name:", Servers, kServiceNameLimit));
    add(TextField(S::TitleText, "aptitle", "Title bar te&xt:", Extras, kTextLimit));
    add(TextField(S::QuitMessage, "quit", "&Quit message:", Extras, kTextLimit));
    add(TextField(S::LineSeparator, "linesep", "Line se&parator:", Extras, kLineSeparatorLimit));
    add(TextField(S::CommandChar, "commandchar", "Command &character:", Extras, 1));

    // The switch a page hangs on comes first on it.
    auto leads = [](const OptionsField& f) {
        // The test for a set option comes first because the search dereferences it.
        return f.option &&
               std::find(kLeadingSwitches.begin(), kLeadingSwitches.end(), *f.option) != kLeadingSwitches.end();
    };
    // Pages go in ascending order, and within a page a leading switch goes before the rest.
    // Everything else compares as equal and keeps the order in which it was added, which is why a
    // plain sort would not do.
    std::stable_sort(fields.begin(), fields.end(), [&](const OptionsField& a, const OptionsField& b) {
        return a.page != b.page ? a.page < b.page : leads(a) && !leads(b);
    });
}

// Overwrites the copies in every field, so edits left from an earlier opening are lost. Fields
// with an option are settled first and do not go on to TargetOf.
void OptionsDialogModel::Fill() {
    for (OptionsField& f : fields) {
        if (f.option) {
            // A number is shown as stored, even out of range, and is bounded only in Ok. A
            // three-way choice holding 7 is shown as 2, and OK then stores that 2.
            f.number = settings.options[*f.option];
            // A value the dialog cannot show (a choice it does not know) shows as the nearest.
            if (f.kind != OptionsFieldKind::Number) f.number = std::clamp(f.number, f.low, f.high);
            continue;
        }
        const Target target = TargetOf(settings, f.setting);
        if (target.text) f.text = *target.text;
        if (target.list) f.lines = LinesOf(*target.list);
        if (f.setting == OptionsSetting::DdeServerOn) f.number = settings.dde.serverStatus ? 1 : 0;
        if (f.setting == OptionsSetting::CommandChar)
            f.text = std::string(1, settings.commandChar ? settings.commandChar : '/');
    }
}

void OptionsDialogModel::Open() {
    // Page() gives 0 for a stored page out of range, so the two differ just then: a stored -3
    // reads as 0 and is replaced by 0.
    if (Page() != settings.options[Opt::OptionsPage]) settings.options[Opt::OptionsPage] = 0;
    Fill();
    open = true;
}

void OptionsDialogModel::RequestPage(OptionEditor page) {
    // Uses the same option that Page() reads, so the request also takes effect at once in an open
    // dialog. An editor that is not an Options page is ignored.
    if (IsOptionsPage(page)) settings.options[Opt::OptionsPage] = PageOf(page);
}

int OptionsDialogModel::Page() const {
    const int page = settings.options[Opt::OptionsPage];
    // HelpContext indexes the page table with this result, so it has to be in range whatever the
    // settings hold.
    return page >= 0 && page < int(kOptionsPageCount) ? page : 0;
}

void OptionsDialogModel::SetPage(int index) {
    // The page goes straight into the settings and not into a copy, so Cancel does not bring back
    // the earlier page.
    if (index >= 0 && index < int(kOptionsPageCount)) settings.options[Opt::OptionsPage] = index;
}

std::vector<OptionsField*> OptionsDialogModel::PageFields(int page) {
    // The pointers lead into `fields`, so edits made through them are what Ok reads. They hold as
    // long as that vector is not resized.
    std::vector<OptionsField*> out;
    for (OptionsField& f : fields)
        if (f.page == page) out.push_back(&f);
    return out;
}

OptionsField* OptionsDialogModel::Find(std::string_view key) {
    for (OptionsField& f : fields)
        if (f.key == key) return &f;
    return nullptr;
}

OptionsField* OptionsDialogModel::Find(Opt option) {
    // An unset `option` does not equal any value, so fields that edit a setting are passed over.
    for (OptionsField& f : fields)
        if (f.option == option) return &f;
    return nullptr;
}

OptionsField* OptionsDialogModel::Find(OptionsSetting setting) {
    // Fields with an option carry the setting None. Without the first test, a search for None
    // would return one of them instead of null.
    for (OptionsField& f : fields)
        if (!f.option && f.setting == setting) return &f;
    return nullptr;
}

// Changes the settings in memory only; the caller writes the file. The two rules that tie options
// together come after the loop, because they must see the final values whatever the order of the
// fields.
OptionsSaveGroups OptionsDialogModel::Ok() {
    OptionsSaveGroups groups;
    // The options and the text, files and directory groups are written on
    // every OK; the list sections only when they changed.
    groups.options = groups.textAndFiles = groups.directories = true;
    Settings& s = settings;
    auto text = [](const OptionsField& f) { return Cut(f.text, f.maxLength); };
    auto list = [](StringList& target, const OptionsField& f, bool& group) {
        // The edited lines are filtered before the comparison, so blank lines alone do not mark
        // the group. A changed order does.
        StringList edited = ListOf(f.lines);
        if (LinesOf(edited) == LinesOf(target)) return;
        target = std::move(edited);
        group = true;
    };
    // The flag is raised but not cleared here, so an unchanged field cannot undo the mark of an
    // earlier field in the same group.
    auto set = [](std::string& target, std::string value, bool& group) {
        if (target == value) return;
        target = std::move(value);
        group = true;
    };
    for (const OptionsField& f : fields) {
        if (f.option) {
            std::int32_t value = f.number;
            if (f.kind == OptionsFieldKind::Number) {
                // Numbers are bounded by the option's own description, and an out-of-range entry
                // is corrected rather than skipped as a choice would be.
                value = Describe(*f.option).ClampEdited(value);
            } else if (value < f.low || value > f.high) {
                continue;  // nothing valid was chosen: the setting stays
            }
            s.options[*f.option] = value;
            continue;
        }
        const Target target = TargetOf(s, f.setting);
        // Gives the helpers something to mark when the setting belongs to a group that is written
        // on every OK; the mark is then dropped.
        bool unused = false;
        bool& group = target.group ? groups.*target.group : unused;
        switch (f.setting) {
            case OptionsSetting::HighlightWords:
                // The text is cut first and trimmed after, so leading blanks count towards the
                // limit. The copy is made in the same statement because the trimmed view points
                // into a temporary string.
                s.highlight = std::string(Trimmed(text(f)));
                // The word list is derived from the text and must be rebuilt with it; the check
                // after the loop relies on it being current.
                s.highlightWords = HighlightWords(s.highlight);
                break;
            case OptionsSetting::DdeServiceName:
                // The service needs a name to be found by.
                if (const std::string name(Trimmed(text(f))); !name.empty()) set(s.dde.serviceName, name, group);
                break;
            case OptionsSetting::DdeServerOn:
                // Comparing first keeps the group unmarked when the state is the same. The service
                // name shares this group, so a change to either one writes both.
                if (s.dde.serverStatus != (f.number != 0)) {
                    s.dde.serverStatus = f.number != 0;
                    group = true;
                }
                break;
            // Only the first byte counts, and a leading space is treated like an empty box.
            case OptionsSetting::CommandChar:
                // An empty box keeps the character: a program without one could run no command.
                if (!f.text.empty() && f.text[0] != ' ') s.commandChar = f.text[0];
                break;
            default:
                if (target.text) set(*target.text, text(f), group);
                if (target.list) list(*target.list, f, group);
                break;
        }
    }
    // Highlighting with no words to look for would highlight nothing.
    if (s.highlightWords.empty()) s.options[Opt::Highlight] = 0;
    // Looking up the host name needs the address first.
    if (s.options.On(Opt::AlwaysLookUpHost)) s.options[Opt::AlwaysLookUpAddress] = 1;
    // The fields keep what was typed, not the bounded values; the next Open reads those back from
    // the settings.
    open = false;
    return groups;
}

// Nothing is copied back. The edited values stay in the fields until the next Open overwrites
// them.
void OptionsDialogModel::Cancel() { open = false; }

namespace {

bool IsLogName(std::string_view name) {
    // A bare ".log" is refused because something must come before the ending: "a.log" has five
    // characters and passes. Refusing a slash keeps the joined path to an entry directly in the
    // log directory.
    if (name.size() <= 4 || name.find('/') != std::string_view::npos || name == "..") return false;
    return EqualsNoCase(name.substr(name.size() - 4), ".log");
}

}  // namespace

std::vector<std::string> OptionsDialogModel::LogFiles() const {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code given, a directory that is missing or cannot be opened yields an empty
    // list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(settings.dirs.logDir, ec)) {
        const std::string name = entry.path().filename().string();
        // The name is tested first, so the file system is asked only about entries with a log
        // name. A directory called "old.log" is left out.
        if (IsLogName(name) && entry.is_regular_file(ec)) names.push_back(name);
    }
    // The order is by byte value, so "B.log" comes before "a.log".
    std::sort(names.begin(), names.end());
    return names;
}

std::string OptionsDialogModel::LogFilePath(std::string_view name) const {
    // The test for an empty directory also protects the call to back() below.
    if (!IsLogName(name) || settings.dirs.logDir.empty()) return {};
    std::string path = settings.dirs.logDir;
    // Both "/logs" and "/logs/" lead to "/logs/a.log".
    if (path.back() != '/') path += '/';
    path += name;
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) ? path : std::string{};
}

std::size_t OptionsDialogModel::DeleteLogFiles(const std::vector<std::string>& names) {
    std::size_t deleted = 0;
    for (const std::string& name : names) {
        // Each name is checked again just before its removal, so one that is malformed or already
        // gone is skipped. A name given twice is counted once, since the second check no longer
        // finds the file.
        const std::string path = LogFilePath(name);
        std::error_code ec;
        if (!path.empty() && std::filesystem::remove(path, ec)) ++deleted;
    }
    return deleted;
}

// A failed group does not stop the others: its error is collected and the next group is still
// tried. An empty result means that no step reported a failure.
std::vector<Error> SaveOptionsGroups(ConfigFile& config, Settings& settings, const OptionsSaveGroups& groups) {
    std::vector<Error> errors;
    auto take = [&](const Result<Ok>& r) {
        if (!r) errors.push_back(r.error());
    };
    // The group writes must stay between Begin and Commit, which make them one rewrite of the
    // file.
    config.Begin();
    if (groups.options) take(SaveOptions(config, settings));
    if (groups.textAndFiles) take(SaveTextAndFiles(config, settings));
    if (groups.directories) take(SaveDirectories(config, settings));
    if (groups.clicks) take(SaveClicks(config, settings));
    if (groups.waves) take(SaveWaves(config, settings));
    if (groups.dragDrop) take(SaveDragDrop(config, settings));
    if (groups.dde) take(SaveDde(config, settings));
    if (groups.notify) take(SaveListByName(config, settings, "Notify"));
    if (groups.ignore) take(SaveListByName(config, settings, "Ignore"));
    if (groups.autoOp) take(SaveListByName(config, settings, "AutoOp"));
    if (groups.protect) take(SaveListByName(config, settings, "Protect"));
    if (groups.perform) take(SaveListByName(config, settings, "Perform"));
    // Commit runs even after a group has failed. Its own error joins the list, followed by the
    // problems the config file gathered, which are taken last so that those from the commit can be
    // included.
    take(config.Commit());
    for (auto& e : config.TakeProblems()) errors.push_back(std::move(e));
    return errors;
}

}  // namespace zolv
