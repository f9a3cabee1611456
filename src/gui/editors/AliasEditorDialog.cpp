// AliasEditorDialog.cpp: the alias editor, and the script text box and save message of the editors.
#include "editors/AliasEditorDialog.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include "QtText.h"

namespace zolv {
namespace {

// Holds the alias editor and the pieces the script editors share: the document that remembers
// original bytes, the text box, the button row and the save message. The alias dialog loads its
// model's text into a ScriptDocument and shows that in the box. OK runs Submit, which reads the
// bytes back and has the model accept them; the dialog then closes at once, or after the message
// box if saving failed. Cancel just rejects, without touching the list.
constexpr std::string_view kTextAliasesCaption = "Zolv Aliases";
constexpr std::string_view kTextErrorCaption = "Zolv";

}  // namespace

// --- the script text box ---------------------------------------------------

ScriptDocument::ScriptDocument(std::string bytes, QObject* parent)
    : original(std::move(bytes)), document(new QTextDocument(parent)) {
    // QPlainTextEdit accepts only a document with this layout, so it has to be set before
    // ShowScriptDocument hands the document over.
    document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    std::string_view rest = original;
    // Both vectors grow together, so one index names the same line in each. "a\nb\n" gives the two
    // entries a and b; the empty last line the document shows after them has no entry, and Bytes()
    // writes it as empty, which restores the final "\n".
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        originalLines.emplace_back(rest.substr(0, end));
        shownLines.push_back(FromBytes(originalLines.back()));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    // Lines with different bytes can look alike once decoded. The check keeps the first one, where
    // a plain insert would replace it with the last.
    for (std::size_t i = 0; i < shownLines.size(); ++i)
        if (!lineOf.contains(shownLines[i])) lineOf.insert(shownLines[i], i);
    document->setPlainText(FromBytes(original));
    // Sets the state that Bytes() measures against: undoing back to here makes the document
    // unmodified again.
    document->setModified(false);
}

std::string ScriptDocument::Bytes() const {
    // Untouched, or every edit undone: the very bytes it was given.
    if (!document->isModified()) return original;
    std::string out;
    std::size_t index = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // The block's own text, not toPlainText(), which turns non-breaking
        // spaces into plain ones. Shift+Enter breaks a line inside a block.
        for (const QString& line : block.text().split(QChar::LineSeparator)) {
            if (index > 0) out += '\n';
            if (index < shownLines.size() && shownLines[index] == line) {
                out += originalLines[index];
            } else if (auto found = lineOf.constFind(line); found != lineOf.cend()) {
                out += originalLines[found.value()];  // a line moved, or copied
            } else {
                out += ToBytes(line);
            }
            ++index;
        }
    }
    return out;
}

QPlainTextEdit* NewScriptEdit(const char* name, QWidget* parent) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setTabChangesFocus(true);
    edit->setMinimumSize(480, 280);
    return edit;
}

void AddEditorButtons(QDialog* dialog, QHBoxLayout* row, std::function<void()> submit, std::function<void()> help) {
    auto* ok = new QPushButton(QObject::tr("OK"), dialog);
    ok->setObjectName("ok");
    ok->setDefault(true);
    auto* cancel = new QPushButton(QObject::tr("Cancel"), dialog);
    cancel->setObjectName("cancel");
    cancel->setAutoDefault(false);
    auto* helpButton = new QPushButton(QObject::tr("Help"), dialog);
    helpButton->setObjectName("help");
    helpButton->setAutoDefault(false);
    // OK does not close the dialog itself; `submit` decides when, so a failed save can keep it
    // open behind the message.
    QObject::connect(ok, &QPushButton::clicked, dialog, std::move(submit));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(helpButton, &QPushButton::clicked, dialog, std::move(help));
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addWidget(helpButton);
}

void ShowScriptDocument(QPlainTextEdit* edit, const ScriptDocument& document) {
    // The text is drawn in the document's default font, so without this the box's fixed-width font
    // would not show.
    document.Document()->setDefaultFont(edit->font());
    edit->setDocument(document.Document());
}

void ShowEditorSaveError(QDialog* editor, std::string_view text, std::function<void()> then) {
    // The core words it for the status window; a box needs no "*** ".
    if (text.starts_with("*** ")) text.remove_prefix(4);
    auto* box =
        new QMessageBox(QMessageBox::Critical, FromBytes(kTextErrorCaption), FromBytes(text), QMessageBox::Ok, editor);
    box->setObjectName("saveError");
    // The box frees itself when closed. The editor is its parent and the context of the connection
    // below, so if the editor goes first, `then` does not run.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Opened without a nested loop, so the program's loop runs on meanwhile.
    QObject::connect(box, &QMessageBox::finished, editor, [then = std::move(then)] {
        if (then) then();
    });
    box->open();
}

// --- the alias editor --------------------------------------------------------

AliasEditorDialog::AliasEditorDialog(AliasEditor model, AliasList& aliases, ConfigFile& config, std::string file,
                                     QWidget* parent)
    : QDialog(parent), model(std::move(model)), aliases(aliases), config(config), file(std::move(file)) {
    setObjectName("aliasEditor");
    setWindowTitle(FromBytes(kTextAliasesCaption));

    edit = NewScriptEdit("aliases", this);
    // The parameter has been moved from by now, so the text must come from the member.
    text.emplace(this->model.Text(), this);
    ShowScriptDocument(edit, *text);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    AddEditorButtons(
        this, buttons, [this] { Submit(); }, [this] { emit helpRequested(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit, 1);
    layout->addLayout(buttons);
    edit->setFocus();
}

void AliasEditorDialog::Submit() {
    if (saving) return;
    model.SetText(text->Bytes());
    const Result<Ok> saved = model.Accept(aliases, config, file);
    if (saved) {
        accept();
        return;
    }
    // ShowEditorSaveError returns at once, so this flag stops a second Submit while the box is
    // open. It is not reset, because closing the box also ends the editor.
    saving = true;
    ShowEditorSaveError(this, saved.error().text, [this] { accept(); });
}

}  // namespace zolv
