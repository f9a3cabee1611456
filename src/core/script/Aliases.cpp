// Aliases.cpp: the alias list and its look-up, the alias command, the aliases file and the editor.
#include "script/Aliases.h"

#include <utility>

#include "config/ConfigFile.h"
#include "config/Settings.h"
#include "zolv/util/Utf8.h"

namespace zolv {

namespace {

constexpr std::string_view kTextAliasNoParameters = "* /alias: insufficient parameters";
constexpr std::string_view kTextAliasRemoved = "* /alias: removed alias from list";
constexpr std::string_view kTextAliasNotRemoved = "* /alias: unable to remove alias";
constexpr std::string_view kTextAliasNotFound = "* /alias: no such alias in list";
constexpr std::string_view kTextAliasReplaced = "* /alias: replaced existing alias";
constexpr std::string_view kTextAliasAdded = "* /alias: added alias to list";

// The first word of an alias line (without one leading "/") and the command after it.
struct AliasParts {
    std::string_view name;
    std::string_view body;
};

// Cuts at the first space and returns views into `line`, so the parts live no longer than its
// text. "  /hi  msg x" gives the name "hi" and the body "msg x"; a line without a space has an
// empty body, and a lone "/" an empty name, which callers must test for.
AliasParts SplitAlias(std::string_view line) {
    line = SkipLeadingSpaces(line);
    const std::size_t end = line.find(' ');
    AliasParts parts;
    parts.name = line.substr(0, end);
    if (!parts.name.empty() && parts.name.front() == '/') parts.name.remove_prefix(1);
    if (end != std::string_view::npos) parts.body = SkipLeadingSpaces(line.substr(end));
    return parts;
}

// The brace count after a block's opening line: its leading "{" and the
// braces of the rest of the line.
int OpeningBraces(std::string_view body) { return 1 + CountBlockBraces(body.substr(1)); }

bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

ScriptLines CutValues(const StringList& list) {
    ScriptLines lines;
    lines.reserve(list.size());
    for (const StringItem& item : list) {
        const std::string_view text = item.text;
        lines.emplace_back(text.substr(0, CutPoint(text, kMaxSourceLine)));
    }
    return lines;
}

}  // namespace

ScriptLines LinesFromEditorText(std::string_view text, std::size_t lineLimit, std::size_t maxLines) {
    ScriptLines lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without the test, npos + 1 would wrap to 0 and the last line of a text with no final
        // newline would be read again for ever.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = line.substr(0, CutPoint(line, lineLimit));
        if (IsBlank(line)) continue;
        if (maxLines != 0 && lines.size() >= maxLines) break;
        lines.emplace_back(line);
    }
    return lines;
}

// The last line gets its newline too: {"a", "b"} becomes "a\nb\n". LinesFromEditorText reads that
// back as the same two lines, since nothing is left after the final newline.
std::string EditorTextFromLines(const ScriptLines& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

// --- the alias list ------------------------------------------------------

AliasList::AliasList(ScriptLines initial) : lines(std::move(initial)) {}

void AliasList::Assign(ScriptLines newLines) {
    lines = std::move(newLines);
    // The index holds positions in `lines`, so every change of the list has to drop it.
    indexValid = false;
}

void AliasList::Assign(const StringList& list) { Assign(CutValues(list)); }

StringList AliasList::ToStringList() const {
    StringList list;
    for (const std::string& line : lines) list.Append(line);
    return list;
}

// Walks the list once, following braces to tell names from block commands. For "hi {", "msg x",
// "}", "bye quit" the count goes 1, 1, 0, and the index gets hi at 0 and bye at 3. Const because
// FindAlias calls it; the index is mutable.
void AliasList::Reindex() const {
    index.clear();
    int braces = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = SkipLeadingSpaces(lines[i]);
        // Comments are passed over before braces are counted, as CallAlias does when it collects a
        // block; the two must agree on where a block ends.
        if (line.empty() || IsScriptComment(line)) continue;
        // Lines of an earlier alias's block are its commands, never names.
        if (braces > 0) {
            braces += CountBlockBraces(line);
            continue;
        }
        const AliasParts parts = SplitAlias(line);
        // try_emplace leaves an existing entry alone, which is what makes the first line of a name
        // win.
        if (!parts.name.empty()) index.try_emplace(std::string(parts.name), i);
        if (!parts.body.empty() && parts.body.front() == '{') braces = OpeningBraces(parts.body);
        if (braces < 0) braces = 0;
    }
    indexValid = true;
}

std::optional<std::size_t> AliasList::FindAlias(std::string_view word) const {
    if (!word.empty() && word.front() == '/') word.remove_prefix(1);
    if (word.empty() || lines.empty()) return std::nullopt;
    if (!indexValid) Reindex();
    const auto found = index.find(word);
    if (found == index.end()) return std::nullopt;
    return found->second;
}

// A block closed on its own line is not open: "hi { msg x }" counts 1 - 1 = 0, while "hi { msg x"
// stays at 1.
bool AliasList::IsOpenBlock(std::size_t at) const {
    if (at >= lines.size()) return false;
    const AliasParts parts = SplitAlias(lines[at]);
    return !parts.body.empty() && parts.body.front() == '{' && OpeningBraces(parts.body) > 0;
}

void AliasList::AddFront(std::string line) {
    lines.insert(lines.begin(), std::move(line));
    indexValid = false;
}

void AliasList::Erase(std::size_t at) {
    if (at >= lines.size()) return;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
    indexValid = false;
}

// --- the aliases file ----------------------------------------------------

ScriptLines LoadAliases(ConfigFile& config, std::string_view file) {
    // The key names are not read: any key of the section holds a line.
    return CutValues(ReadListSection(config, kAliasesHeader, {}, file));
}

Result<Ok> SaveAliases(ConfigFile& config, std::string_view file, const ScriptLines& lines) {
    StringList list;
    for (const std::string& line : lines) list.Append(line);
    // One rewrite of the file: the old section out, the new one at the end.
    config.Begin();
    Result<Ok> removed = RemoveSections(config, file, "[Aliases]\n");
    Result<Ok> appended = removed ? AppendListSection(config, kAliasesSection, kAliasesKeyPrefix, list, file)
                                  : Result<Ok>(removed.error());
    // Runs on failure as well, to close what Begin opened; an earlier error is reported ahead of
    // its result.
    Result<Ok> committed = config.Commit();
    if (!appended) return appended.error();
    return committed;
}

// --- the alias command ---------------------------------------------------

void RegisterAliasCommand(CommandInterpreter& interpreter, AliasList& aliases) {
    interpreter.RegisterCommand("alias", [&aliases](CommandCall& call) {
        ScriptHost& host = call.interpreter.Host();
        const bool typed = call.mode == RunMode::Typed;
        auto tell = [&](std::string_view text) {
            if (typed) host.Print(call.window, text, kColourInfo);
        };
        const std::string_view name = call.Word(1);
        if (name.empty()) {
            // This message is printed for scripts too, unlike those sent through `tell`, and the
            // result stops the run.
            host.Print(call.window, kTextAliasNoParameters, kColourInfo);
            return kRunStopped;
        }
        bool removed = false;
        bool blockKept = false;
        // Takes out the first line of the name, the one in use. A later duplicate then takes its
        // place: with "hi a" and "hi b" stored, "/alias hi" leaves "hi b" active.
        if (const std::optional<std::size_t> found = aliases.FindAlias(name)) {
            // A block spans lines the command cannot see as one alias: it stays.
            if (aliases.IsOpenBlock(*found)) {
                blockKept = true;
            } else {
                aliases.Erase(*found);
                removed = true;
                aliases.SetChanged(true);
            }
        }
        if (call.Count() <= 2) {
            tell(removed ? kTextAliasRemoved : blockKept ? kTextAliasNotRemoved : kTextAliasNotFound);
            return kRunCompleted;
        }
        // A replacement moves to the front rather than keeping its place, and there it also
        // shadows a block of the same name that was kept above. Joined writes the words with
        // single spaces between them.
        aliases.AddFront(call.Joined(1));
        aliases.SetChanged(true);
        tell(removed ? kTextAliasReplaced : kTextAliasAdded);
        return kRunCompleted;
    });
}

Result<Ok> AliasEditor::Accept(AliasList& aliases, ConfigFile& config, std::string_view file) const {
    // The list is set first and saved from there, so that the file gets the cut and cleaned lines.
    // The editor's 680 bytes lie under the 700 that loading allows, so a saved line is not cut
    // again.
    aliases.Assign(LinesFromEditorText(text, kEditorLineLimit));
    Result<Ok> saved = SaveAliases(config, file, aliases.Lines());
    // A list the file does not hold yet is written again at shut-down.
    aliases.SetChanged(!saved);
    return saved;
}

}  // namespace zolv
