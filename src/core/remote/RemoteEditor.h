// RemoteEditor.h: the model of the remote editor: one text per section, the
// listening switches, the default level and the internal address list switch.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "zolv/util/Result.h"

namespace zolv {

class ConfigFile;
class Remote;
class Variables;
struct Settings;

enum class RemoteEditorSection { Users = 0, Variables = 1, Commands = 2, Events = 3, Raw = 4 };

class RemoteEditor {
public:
    RemoteEditor(const Remote& remote, const Variables& variables, const Settings& settings);

    const std::string& Text(RemoteEditorSection section) const { return texts[Slot(section)]; }
    void SetText(RemoteEditorSection section, std::string text) { texts[Slot(section)] = std::move(text); }
    // Users and Variables have no switch: false there.
    static bool HasSwitch(RemoteEditorSection section);
    bool Listening(RemoteEditorSection section) const { return listening[Slot(section)]; }
    void SetListening(RemoteEditorSection section, bool on) {
        if (HasSwitch(section)) listening[Slot(section)] = on;
    }
    int DefaultLevel() const { return defaultLevel; }
    void SetDefaultLevel(int level) { defaultLevel = level; }  // clamped to 1..999 on OK
    bool AddressList() const { return addressList; }
    void SetAddressList(bool on) { addressList = on; }

    // OK: every section's non-blank lines replace its list, the switches and
    // levels take effect, and the sections are written at once. The lists
    // are replaced even when a file cannot be written; the error says which.
    Result<Ok> Accept(Remote& remote, Variables& variables, Settings& settings, ConfigFile& config) const;

private:
    static std::size_t Slot(RemoteEditorSection section) { return static_cast<std::size_t>(section); }
    std::array<std::string, 5> texts;
    std::array<bool, 5> listening{};
    int defaultLevel = 1;
    bool addressList = false;
};

}  // namespace zolv
