// RemoteEditorDialog.h: the "Zolv Remote" editor: users, variables, commands,
// events and raw in one box chosen by radio buttons, with the switches.
#pragma once

#include <QDialog>
#include <array>
#include <memory>
#include <optional>

#include "editors/AliasEditorDialog.h"
#include "remote/RemoteEditor.h"

class QCheckBox;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;

namespace zolv {

class ConfigFile;
class Remote;
class Variables;
struct Settings;

// OK replaces every section and writes them at once; when a file cannot be
// written a message box says so and the dialog closes as accepted (the new
// lists are in use and are written again at shut-down). Cancel changes nothing.
class RemoteEditorDialog : public QDialog {
    Q_OBJECT
public:
    RemoteEditorDialog(RemoteEditor model, Remote& remote, Variables& variables, Settings& settings, ConfigFile& config,
                       QWidget* parent);

signals:
    void helpRequested();

private:
    void Show(RemoteEditorSection section);
    void Keep();  // the shown section's text and switch into the model
    void Submit();

    RemoteEditor model;
    Remote& remote;
    Variables& variables;
    Settings& settings;
    ConfigFile& config;
    RemoteEditorSection shown = RemoteEditorSection::Users;
    std::array<QRadioButton*, 5> choices{};
    QPlainTextEdit* edit = nullptr;
    QCheckBox* listening = nullptr;
    QSpinBox* defaultLevel = nullptr;
    QCheckBox* addressList = nullptr;
    std::array<std::optional<ScriptDocument>, 5> texts;
    bool saving = false;
};

}  // namespace zolv
