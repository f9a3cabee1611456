// PopupsEditorDialog.h: the "Zolv Popups" editor: the four popup menus, one shown at a time.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "editors/AliasEditorDialog.h"
#include "script/Popups.h"

class QButtonGroup;
class QCheckBox;
class QPlainTextEdit;
class QRadioButton;

namespace zolv {

class ConfigFile;
struct Settings;

// The popups editor: a choice of popup, its lines in one box and its
// "Menu is &Active" switch. Each popup keeps its own text (and undo
// history) while another one is shown. How it ends:
// - OK: every popup's non-blank lines and switch are taken, the popups
//   file and the switches (with the options) are written and the menus
//   rebuilt. When the file cannot be written a message box says so and the
//   dialog then closes as accepted all the same: the new menus are in use,
//   and OK in the editor opened again retries the file.
// - Cancel, Escape or the close box: nothing changes.
// accepted() therefore always means the popups were replaced.
class PopupsEditorDialog : public QDialog {
    Q_OBJECT
public:
    PopupsEditorDialog(PopupsEditor model, Popups& popups, Settings& settings, ConfigFile& config, std::string file,
                       QWidget* parent);

    // The popup on view.
    PopupKind Shown() const { return model.Shown(); }
    void ShowPopup(PopupKind kind);

signals:
    void helpRequested();

private:
    void Submit();

    PopupsEditor model;
    Popups& popups;
    Settings& settings;
    ConfigFile& config;
    std::string file;
    QButtonGroup* choice = nullptr;
    QPlainTextEdit* edit = nullptr;
    QCheckBox* active = nullptr;
    // One per popup kind; made after the box, so the box is destroyed first.
    std::vector<ScriptDocument> texts;
    bool saving = false;  // the failure box is open
};

}  // namespace zolv
