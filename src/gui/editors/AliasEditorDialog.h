// AliasEditorDialog.h: the "Zolv Aliases" editor, and the script text box it shares with the popups editor.
#pragma once

#include <QDialog>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/Aliases.h"

class QHBoxLayout;

class QPlainTextEdit;
class QTextDocument;
class QWidget;

namespace zolv {

class ConfigFile;

// One script text (lines ended by "\n") as an editor box holds it. A line
// the user leaves as it was keeps its original bytes, so a line written in
// Windows-1252 is not rewritten as UTF-8 because another line was edited.
class ScriptDocument {
public:
    // The document is a child of `parent` and is laid out for a plain text box.
    ScriptDocument(std::string bytes, QObject* parent);

    QTextDocument* Document() const { return document; }
    // The text as it now stands, lines joined by "\n".
    std::string Bytes() const;

private:
    std::string original;
    std::vector<std::string> originalLines;
    std::vector<QString> shownLines;     // originalLines as displayed
    QHash<QString, std::size_t> lineOf;  // first original line of each shown text
    QTextDocument* document;
};

// The multi-line box of the script editors: one script line per line (no
// wrapping), a fixed-width font, Tab moving on to the next control.
QPlainTextEdit* NewScriptEdit(const char* name, QWidget* parent);
// Puts a document into a box made by NewScriptEdit, in the box's font.
void ShowScriptDocument(QPlainTextEdit* edit, const ScriptDocument& document);
// Appends OK (the default button), Cancel (rejects) and Help to `row`.
void AddEditorButtons(QDialog* dialog, QHBoxLayout* row, std::function<void()> submit, std::function<void()> help);

// Tells the user that an editor's lists are in use but their file could not
// be written ("Zolv", error icon); `then` runs once the box is closed.
void ShowEditorSaveError(QDialog* editor, std::string_view text, std::function<void()> then);

// The alias editor: every alias line in one box. How it ends:
// - OK: the non-blank lines become the alias list and the aliases file is
//   written at once. When the file cannot be written a message box says so
//   and the dialog then closes as accepted all the same: the new list is in
//   use and is written again when the program shuts down.
// - Cancel, Escape or the close box: the list and the file stay as they were.
// accepted() therefore always means the list was replaced.
class AliasEditorDialog : public QDialog {
    Q_OBJECT
public:
    AliasEditorDialog(AliasEditor model, AliasList& aliases, ConfigFile& config, std::string file, QWidget* parent);

signals:
    void helpRequested();

private:
    void Submit();

    AliasEditor model;
    AliasList& aliases;
    ConfigFile& config;
    std::string file;
    QPlainTextEdit* edit = nullptr;
    // Its document is made after the box, so the box is destroyed first and
    // never shows a freed document.
    std::optional<ScriptDocument> text;
    bool saving = false;  // the failure box is open
};

}  // namespace zolv
