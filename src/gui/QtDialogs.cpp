// QtDialogs.cpp: message boxes, text prompts and dialogs opened by name.
#include "QtDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "Icons.h"
#include "QtText.h"
#include "zolv/util/Ascii.h"

namespace zolv {

namespace {

// Texts use CR (or CR LF) between lines, as the messages were written.
QString BoxText(std::string_view text) {
    QString s = FromBytes(text);
    // Pairs go first: "a\r\nb" must give one line break, and replacing the lone CRs before them
    // would leave two.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(u'\r', u'\n');
    return s;
}

}  // namespace

// The About box goes through the same table as any other named dialog, so Open needs no special
// case for it.
QtDialogs::QtDialogs(QWidget* parent) : parent(parent) { Register("about", MakeAboutDialog); }

QtDialogs::~QtDialogs() {
    // A dialog already destroyed, for instance along with its parent window, reads as null through
    // its QPointer and is skipped, so nothing is deleted twice.
    for (auto& [id, dialog] : open)
        if (dialog) delete dialog.data();
}

// Open and OpenForm lower-case the name they look up in the same way, so "About" finds "about".
// Registering a name again replaces its earlier factory.
void QtDialogs::Register(std::string_view name, Factory factory) { factories[ToLowerAscii(name)] = std::move(factory); }

QDialog* QtDialogs::Find(DialogId id) const {
    auto it = open.find(id);
    // The result is also null when the entry is still in the map but its dialog has been
    // destroyed.
    return it == open.end() ? nullptr : it->second.data();
}

Answer QtDialogs::MessageBox(std::string_view text, std::string_view caption, Buttons buttons, MessageIcon icon) {
    QMessageBox box(parent);
    box.setWindowTitle(FromBytes(caption));
    box.setText(BoxText(text));
    switch (icon) {
        case MessageIcon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case MessageIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case MessageIcon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case MessageIcon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case MessageIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
    }
    // Each set names a default button for Enter and an escape button for Escape or closing the
    // window, so leaving the box without a click still gives an answer that belongs to the set.
    switch (buttons) {
        case Buttons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            box.setDefaultButton(QMessageBox::Ok);
            box.setEscapeButton(QMessageBox::Ok);
            break;
        case Buttons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case Buttons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            box.setEscapeButton(QMessageBox::No);
            break;
        case Buttons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Yes);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
    }
    // exec runs an event loop of its own, so timers go on firing while the box is up and may open
    // another one. A counter, unlike a flag, stays above zero until the outermost box has closed.
    ++nestedBoxes;
    const int result = box.exec();
    --nestedBoxes;
    switch (result) {
        case QMessageBox::Ok:
            return Answer::Ok;
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            // Cancel has no case of its own and lands here too. What is left is mapped to an
            // answer the set offers: No for YesNo, Ok for a lone Ok, Cancel for the other two
            // sets.
            return buttons == Buttons::YesNo ? Answer::No : (buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel);
    }
}

// No value means the prompt was cancelled; an empty string means it was accepted with nothing
// typed.
std::optional<std::string> QtDialogs::AskText(std::string_view prompt, std::string_view caption,
                                              std::string_view initial) {
    return Prompt(prompt, caption, initial, false);
}

std::optional<std::string> QtDialogs::AskSecret(std::string_view prompt, std::string_view caption) {
    return Prompt(prompt, caption, {}, true);
}

// Blocks in exec until the user answers, and counts itself in nestedBoxes for that time as
// MessageBox does.
std::optional<std::string> QtDialogs::Prompt(std::string_view prompt, std::string_view caption,
                                             std::string_view initial, bool secret) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(FromBytes(caption));
    dialog.setLabelText(BoxText(prompt));
    dialog.setTextValue(FromBytes(initial));
    dialog.setInputMode(QInputDialog::TextInput);
    if (secret) dialog.setTextEchoMode(QLineEdit::Password);
    ++nestedBoxes;
    const int result = dialog.exec();
    --nestedBoxes;
    if (result != QDialog::Accepted) return std::nullopt;
    return ToBytes(dialog.textValue());
}

std::optional<std::string> QtDialogs::ChooseFile(FileDialogKind kind, std::string_view title, std::string_view start) {
    // The start is a directory, or a directory with a name or a mask such as "*.txt".
    QString directory = FromBytes(start);
    // The tilde stands for the home directory only when alone or before a slash: "~/logs" is
    // expanded, "~logs" stays an ordinary name.
    if (directory == u'~' || directory.startsWith(QLatin1String("~/"))) directory.replace(0, 1, QDir::homePath());
    QString name;
    if (!QFileInfo(directory).isDir()) {
        const qsizetype slash = directory.lastIndexOf(u'/');
        name = directory.mid(slash + 1);
        directory = slash < 0 ? QString() : directory.left(slash + 1);
    }
    QFileDialog dialog(parent, FromBytes(title), directory);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setViewMode(kind == FileDialogKind::Dir ? QFileDialog::Detail : QFileDialog::List);
    // A name with a wildcard filters the list, while a plain name is preselected in it. If the
    // start was an existing directory the name is empty and neither happens.
    if (name.contains(u'*') || name.contains(u'?')) {
        dialog.setNameFilter(name);
    } else if (!name.isEmpty()) {
        dialog.selectFile(name);
    }
    ++nestedBoxes;
    const int result = dialog.exec();
    --nestedBoxes;
    const QStringList chosen = dialog.selectedFiles();
    // A cancelled dialog may still list a selection, so the result code has to be checked too; the
    // test for an empty list protects front().
    if (result != QDialog::Accepted || chosen.isEmpty()) return std::nullopt;
    return ToBytes(chosen.front());
}

// Returns at once, and the outcome comes later through closed. An unknown name, or a factory that
// returns null, gives a default id, and closed is then not called.
DialogId QtDialogs::Open(std::string_view name, std::function<void(bool accepted)> closed) {
    auto it = factories.find(ToLowerAscii(name));
    if (it == factories.end()) return DialogId{};
    QDialog* dialog = it->second(parent);
    if (!dialog) return DialogId{};
    // The numbering starts at 1 and is shared with OpenForm, so two dialogs do not get the same
    // id.
    const DialogId id{++nextId};
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    open[id] = dialog;
    connect(dialog, &QDialog::finished, this, [this, id, closed = std::move(closed)](int result) {
        // Forget the id first: the callback may open the dialog again.
        open.erase(id);
        if (closed) closed(result == QDialog::Accepted);
    });
    // Does not block, unlike exec, so nestedBoxes is left alone. The map entry and the finished
    // handler must be in place before the dialog is shown.
    dialog->open();
    return id;
}

DialogId QtDialogs::OpenForm(const Form& form, std::function<void(const FormAnswer&)> answered) {
    // A registered full dialog takes the place of the generated form. Its result is dropped: the
    // caller gets a default FormAnswer whether the dialog was accepted or not.
    if (!form.fullDialog.empty() && factories.contains(ToLowerAscii(form.fullDialog)))
        return Open(form.fullDialog, [answered = std::move(answered)](bool) {
            if (answered) answered(FormAnswer{});
        });
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(FromBytes(form.title));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    if (!form.text.empty()) layout->addWidget(new QLabel(BoxText(form.text), dialog));
    auto* fields = new QFormLayout;
    layout->addLayout(fields);
    // How each field's value is read back when a button is pressed.
    std::vector<std::function<std::string()>> readers;
    for (const FormField& field : form.fields) {
        const QString label = FromBytes(field.label.empty() ? field.name : field.label);
        switch (field.kind) {
            case FormField::Kind::Check: {
                auto* box = new QCheckBox(label, dialog);
                // A check field travels as "1" or "0"; any starting value other than "1" leaves
                // the box unchecked.
                box->setChecked(field.value == "1");
                fields->addRow(box);
                readers.push_back([box] { return std::string(box->isChecked() ? "1" : "0"); });
                break;
            }
            case FormField::Kind::Choice: {
                auto* combo = new QComboBox(dialog);
                // Being editable, the box can show and return a value that is not among the
                // choices.
                combo->setEditable(true);
                for (const std::string& choice : field.choices) combo->addItem(FromBytes(choice));
                combo->setCurrentText(FromBytes(field.value));
                fields->addRow(label, combo);
                readers.push_back([combo] { return ToBytes(combo->currentText()); });
                break;
            }
            case FormField::Kind::Text:
            case FormField::Kind::OpenFiles:
            case FormField::Kind::SaveFile: {
                auto* edit = new QLineEdit(FromBytes(field.value), dialog);
                if (field.kind == FormField::Kind::Text) {
                    fields->addRow(label, edit);
                } else {
                    auto* row = new QHBoxLayout;
                    row->addWidget(edit);
                    auto* browse = new QPushButton(field.kind == FormField::Kind::SaveFile ? "?" : "...", dialog);
                    row->addWidget(browse);
                    fields->addRow(label, row);
                    const bool save = field.kind == FormField::Kind::SaveFile;
                    const QString caption = FromBytes(field.browseCaption);
                    const QString start = FromBytes(field.browseDirectory);
                    // The click comes after OpenForm has returned, when the form it was given may
                    // be gone, so caption and start are captured as copies.
                    connect(browse, &QPushButton::clicked, dialog, [dialog, edit, save, caption, start] {
                        // Our own list, not the desktop's: it sorts and matches names as the program does.
                        if (save) {
                            // The dialog starts from the name already in the field, or from the
                            // browse directory if the field is empty. Cancelling returns an empty
                            // name and leaves the field as it was.
                            const QString chosen = QFileDialog::getSaveFileName(
                                dialog, caption, edit->text().isEmpty() ? start : edit->text(), "*", nullptr,
                                QFileDialog::DontUseNativeDialog);
                            if (!chosen.isEmpty()) edit->setText(chosen);
                        } else {
                            const QStringList chosen = QFileDialog::getOpenFileNames(
                                dialog, caption, start, "All files (*)", nullptr, QFileDialog::DontUseNativeDialog);
                            // Several files share the one field with a tab between them, so "/a"
                            // and "/b" are stored as "/a", a tab, "/b".
                            if (!chosen.isEmpty()) edit->setText(chosen.join(u'\t'));
                        }
                    });
                }
                readers.push_back([edit] { return ToBytes(edit->text()); });
                break;
            }
        }
    }
    auto* buttons = new QDialogButtonBox(dialog);
    layout->addWidget(buttons);
    const DialogId id{++nextId};
    // Shared between the button handlers, which fill it, and the finished handler, which delivers
    // it. If the form is closed without a button, the fields keep the values they came with and
    // the button number keeps its default.
    auto answer = std::make_shared<FormAnswer>();
    answer->fields = form.fields;
    for (std::size_t i = 0; i < form.buttons.size(); ++i) {
        QPushButton* button = buttons->addButton(FromBytes(form.buttons[i]), QDialogButtonBox::ActionRole);
        if (i == 0) button->setDefault(true);
        connect(button, &QPushButton::clicked, dialog, [dialog, answer, readers, i] {
            answer->button = int(i);
            // Each field added one reader in form order, so the same index fits both lists.
            for (std::size_t f = 0; f < readers.size() && f < answer->fields.size(); ++f)
                answer->fields[f].value = readers[f]();
            // Every button accepts the dialog, whatever its label says; the caller tells them
            // apart by the index in answer->button.
            dialog->accept();
        });
    }
    open[id] = dialog;
    // finished is emitted for a rejected dialog as well, so the caller also hears of a form that
    // was closed or cancelled.
    connect(dialog, &QDialog::finished, this, [this, id, answer, answered = std::move(answered)](int) {
        open.erase(id);
        if (answered) answered(*answer);
    });
    dialog->open();
    return id;
}

void QtDialogs::Close(DialogId id) {
    // Ends the dialog as if the user had cancelled it, so the finished handler still removes the
    // entry and runs the callback. An unknown id is ignored.
    if (QDialog* dialog = Find(id)) dialog->reject();
}

// The counter covers the blocking boxes run with exec; the question to Qt covers dialogs shown
// with open, which do not count themselves.
bool QtDialogs::ModalOpen() const { return nestedBoxes > 0 || QApplication::activeModalWidget() != nullptr; }

// The dialog is returned unshown. Open gives it an id, has it deleted on closing and shows it.
QDialog* MakeAboutDialog(QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName("about");
    dialog->setWindowTitle("About Zolv");
    auto* layout = new QVBoxLayout(dialog);
    auto* icon = new QLabel(dialog);
    icon->setPixmap(ProgramIcon().pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto* title = new QLabel(QString("<b>Zolv</b> version %1").arg(QString::fromUtf8(ZOLV_VERSION)), dialog);
    title->setObjectName("version");
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* credits = new QLabel("An IRC client for Linux, written in C++ with Qt.", dialog);
    credits->setAlignment(Qt::AlignCenter);
    layout->addWidget(credits);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    return dialog;
}

}  // namespace zolv
