// QtDialogs.cpp: message boxes, text prompts and dialogs opened by name.
#include "QtDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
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
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(u'\r', u'\n');
    return s;
}

}  // namespace

QtDialogs::QtDialogs(QWidget* parent) : parent(parent) { Register("about", MakeAboutDialog); }

QtDialogs::~QtDialogs() {
    for (auto& [id, dialog] : open)
        if (dialog) delete dialog.data();
}

void QtDialogs::Register(std::string_view name, Factory factory) { factories[ToLowerAscii(name)] = std::move(factory); }

QDialog* QtDialogs::Find(DialogId id) const {
    auto it = open.find(id);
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
            return buttons == Buttons::YesNo ? Answer::No : (buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel);
    }
}

std::optional<std::string> QtDialogs::AskText(std::string_view prompt, std::string_view caption,
                                              std::string_view initial) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(FromBytes(caption));
    dialog.setLabelText(BoxText(prompt));
    dialog.setTextValue(FromBytes(initial));
    dialog.setInputMode(QInputDialog::TextInput);
    ++nestedBoxes;
    const int result = dialog.exec();
    --nestedBoxes;
    if (result != QDialog::Accepted) return std::nullopt;
    return ToBytes(dialog.textValue());
}

DialogId QtDialogs::Open(std::string_view name, std::function<void(bool accepted)> closed) {
    auto it = factories.find(ToLowerAscii(name));
    if (it == factories.end()) return DialogId{};
    QDialog* dialog = it->second(parent);
    if (!dialog) return DialogId{};
    const DialogId id{++nextId};
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    open[id] = dialog;
    connect(dialog, &QDialog::finished, this, [this, id, closed = std::move(closed)](int result) {
        // Forget the id first: the callback may open the dialog again.
        open.erase(id);
        if (closed) closed(result == QDialog::Accepted);
    });
    dialog->open();
    return id;
}

void QtDialogs::Close(DialogId id) {
    if (QDialog* dialog = Find(id)) dialog->reject();
}

bool QtDialogs::ModalOpen() const { return nestedBoxes > 0 || QApplication::activeModalWidget() != nullptr; }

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
