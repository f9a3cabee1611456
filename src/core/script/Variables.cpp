// Variables.cpp: lookup and change of the %variables list and its [Variables] section.
#include "script/Variables.h"

#include <utility>

#include "config/ConfigFile.h"
#include "zolv/util/Ascii.h"

namespace zolv {

namespace {

// The name of a stored line: from its first "%" up to the next space.
std::string_view NameOf(std::string_view line) {
    const std::size_t start = line.find('%');
    if (start == std::string_view::npos) return {};
    const std::size_t end = line.find(' ', start);
    return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// The value of a stored line: after the name's space, leading spaces removed.
std::string_view ValueOf(std::string_view line) {
    const std::size_t start = line.find('%');
    if (start == std::string_view::npos) return {};
    std::size_t pos = line.find(' ', start);
    if (pos == std::string_view::npos) return {};
    while (pos < line.size() && line[pos] == ' ') ++pos;
    return line.substr(pos);
}

bool Named(std::string_view line, std::string_view name) { return EqualsNoCase(NameOf(line), name); }

}  // namespace

bool Variables::Get(std::string_view name, std::string& out) const {
    for (const std::string& line : lines) {
        if (!Named(line, name)) continue;
        const std::string_view value = ValueOf(line);
        if (value.empty()) return false;
        // Two double quotes are how a file stores a value that is one space.
        if (value == "\"\"")
            out += ' ';
        else
            out += value;
        return true;
    }
    return false;
}

bool Variables::Exists(std::string_view name) const {
    for (const std::string& line : lines)
        if (Named(line, name)) return !ValueOf(line).empty();
    return false;
}

std::string Variables::Set(std::string_view name, std::string_view value, VariableChange change) {
    std::size_t target = lines.size();
    for (std::size_t i = 0; i < lines.size();) {
        if (!Named(lines[i], name)) {
            ++i;
            continue;
        }
        if (target == lines.size()) {
            target = i++;
            continue;
        }
        // A later line of the same name could never be read: drop it.
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
    }
    std::string message;
    if (value.empty()) {
        if (target == lines.size()) return message;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(target));
        changed = true;
        message = "*** Unset ";
        message += name;
        return message;
    }
    if (target == lines.size()) lines.emplace_back();
    std::string& line = lines[target];
    line.assign(name);
    line += ' ';
    line += value;
    changed = true;
    message = change == VariableChange::Set ? "*** Set " : change == VariableChange::Inc ? "*** Inc " : "*** Dec ";
    message += name;
    message += " to ";
    message += value;
    return message;
}

bool Variables::Remove(std::string_view name) {
    bool found = false;
    for (std::size_t i = 0; i < lines.size();) {
        if (Named(lines[i], name)) {
            // A line without a value is still a line of that name: it goes, and says so.
            found = true;
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
        } else {
            ++i;
        }
    }
    return found;
}

void Variables::Clear() {
    lines.clear();
    changed = true;
}

void Variables::Load(std::vector<std::string> fileLines) {
    lines = std::move(fileLines);
    changed = false;
}

void LoadVariables(Variables& variables, ConfigFile& config, std::string_view file) {
    std::string header = "[";
    header += kVariablesSection;
    header += ']';
    variables.Load(ReadListSection(config, header, {}, file).Texts());
}

bool SaveVariables(const Variables& variables, ConfigFile& config, std::string_view file) {
    std::string header = "[";
    header += kVariablesSection;
    header += ']';
    if (variables.Lines().empty()) {
        // Nothing to write, but the variables the file still holds were
        // unset: left there, they would all come back at the next start.
        if (ReadListSection(config, header, {}, file).empty()) return true;
        return RemoveSections(config, file, header + '\n').ok();
    }
    if (!RemoveSections(config, file, header + '\n')) return false;
    StringList list;
    for (const std::string& line : variables.Lines()) list.Append(line);
    return AppendListSection(config, kVariablesSection, kVariablesKeyPrefix, list, file).ok();
}

}  // namespace zolv
