// Variables.h: the global %variables, kept as "%name value" lines in their stored order.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zolv {

class ConfigFile;

enum class VariableChange { Set, Inc, Dec };

class Variables {
public:
    // Appends the value of `name` to `out`. A stored "" reads as one space.
    // False when the variable or its value is missing.
    bool Get(std::string_view name, std::string& out) const;
    bool Exists(std::string_view name) const;

    // Sets `name` to `value`, or removes it when `value` is empty. The first
    // line of that name is the one changed; later duplicates are dropped.
    // Returns the message a shown change prints (empty when nothing is printed).
    std::string Set(std::string_view name, std::string_view value, VariableChange change);
    // Removes every line of `name`; true when there was one (with a value or not).
    bool Remove(std::string_view name);
    void Clear();

    // The stored lines, in order, for saving.
    const std::vector<std::string>& Lines() const { return lines; }
    // Replaces the list with lines read from a script file.
    void Load(std::vector<std::string> fileLines);
    bool Changed() const { return changed; }
    void ClearChanged() { changed = false; }
    void MarkChanged() { changed = true; }

private:
    std::vector<std::string> lines;
    bool changed = false;
};

// The [Variables] section ("v0=...") of the variables file: reading and writing back.
inline constexpr std::string_view kVariablesSection = "Variables";
inline constexpr std::string_view kVariablesKeyPrefix = "v";
void LoadVariables(Variables& variables, ConfigFile& config, std::string_view file);
// Writes the section anew; an empty list writes none and only takes the old
// one out of the file. False when the file could not be written.
bool SaveVariables(const Variables& variables, ConfigFile& config, std::string_view file);

}  // namespace zolv
