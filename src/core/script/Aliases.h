// Aliases.h: the user's aliases, the alias command, their file section and editor.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/CommandInterpreter.h"
#include "script/ScriptText.h"
#include "zolv/util/Ascii.h"
#include "zolv/util/Result.h"
#include "zolv/util/StringList.h"

namespace zolv {

class ConfigFile;
struct Settings;

// The ordered text lines of one script section (aliases, one popup menu).
using ScriptLines = std::vector<std::string>;

// A script line list cut and cleaned as the editors accept it: every line
// of `text` (CR LF or LF ended) cut to `lineLimit` bytes, blank ones dropped,
// at most `maxLines` kept (0: no limit).
ScriptLines LinesFromEditorText(std::string_view text, std::size_t lineLimit, std::size_t maxLines = 0);
// The lines as an editor shows them, one per line ("\n" between).
std::string EditorTextFromLines(const ScriptLines& lines);

inline constexpr std::size_t kEditorLineLimit = 680;

// The alias lines in their stored order. A line is a name (a leading "/"
// is allowed) and its command; a command beginning with "{" opens a block
// that runs on over the following lines until its braces balance. The
// first line of a name wins, so a later duplicate is never used.
class AliasList final : public AliasTable {
public:
    AliasList() = default;
    explicit AliasList(ScriptLines lines);

    // AliasTable, for the interpreter.
    std::optional<std::size_t> FindAlias(std::string_view word) const override;
    std::size_t LineCount() const override { return lines.size(); }
    std::string_view Line(std::size_t index) const override { return lines[index]; }

    const ScriptLines& Lines() const { return lines; }
    // Replaces every line (loading, the editor). Does not mark a change.
    void Assign(ScriptLines newLines);
    void Assign(const StringList& list);
    StringList ToStringList() const;

    // Whether the alias line at `index` opens a block that does not close on
    // that line; such an alias is never removed by the alias command.
    bool IsOpenBlock(std::size_t index) const;
    // Puts a new line in front of all others, so it shadows any alias of its name.
    void AddFront(std::string line);
    void Erase(std::size_t index);

    // A change not yet written to the aliases file (the alias command).
    bool Changed() const { return changed; }
    void SetChanged(bool value) { changed = value; }

private:
    void Reindex() const;

    ScriptLines lines;
    bool changed = false;
    // First line of each name, found outside blocks; rebuilt after a change.
    mutable std::unordered_map<std::string, std::size_t, HashNoCase, EqualNoCase> index;
    mutable bool indexValid = false;
};

inline constexpr std::string_view kAliasesSection = "Aliases";
inline constexpr std::string_view kAliasesHeader = "[Aliases]";
inline constexpr std::string_view kAliasesKeyPrefix = "alias";

// The [Aliases] section of the aliases file (a full path). A missing file or
// section reads as no aliases; values are cut to 700 bytes.
ScriptLines LoadAliases(ConfigFile& config, std::string_view file);
// Writes the section anew at the end of the file ("alias0=" ... in order).
// On failure the file is left as it was.
Result<Ok> SaveAliases(ConfigFile& config, std::string_view file, const ScriptLines& lines);

// The alias command; `aliases` must outlive the interpreter.
void RegisterAliasCommand(CommandInterpreter& interpreter, AliasList& aliases);

// The alias editor's model: a text with one alias line per line. OK makes
// the non-blank lines the new list and writes the section at once; Cancel
// (dropping the editor) changes nothing.
class AliasEditor {
public:
    explicit AliasEditor(const AliasList& aliases) : text(EditorTextFromLines(aliases.Lines())) {}
    const std::string& Text() const { return text; }
    void SetText(std::string value) { text = std::move(value); }
    // The list is replaced even when the file cannot be written; the error
    // says why the file was not.
    Result<Ok> Accept(AliasList& aliases, ConfigFile& config, std::string_view file) const;

private:
    std::string text;
};

}  // namespace zolv
