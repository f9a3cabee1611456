// QtDialogs.h: message boxes, prompts and the named dialogs on Qt Widgets.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <string>

#include "zolv/platform/Dialogs.h"

class QDialog;
class QWidget;

namespace zolv {

class QtDialogs final : public QObject, public Dialogs {
    Q_OBJECT
public:
    using Factory = std::function<QDialog*(QWidget* parent)>;

    explicit QtDialogs(QWidget* parent = nullptr);
    ~QtDialogs() override;

    void SetParent(QWidget* parent) { this->parent = parent; }
    // Makes a dialog known to Open under `name` (ASCII case-insensitive).
    void Register(std::string_view name, Factory factory);
    // The open dialog of an id, or null.
    QDialog* Find(DialogId id) const;

    Answer MessageBox(std::string_view text, std::string_view caption, Buttons buttons, MessageIcon icon) override;
    std::optional<std::string> AskText(std::string_view prompt, std::string_view caption,
                                       std::string_view initial) override;
    std::optional<std::string> ChooseFile(FileDialogKind kind, std::string_view title, std::string_view start) override;
    std::optional<std::string> AskSecret(std::string_view prompt, std::string_view caption) override;
    DialogId Open(std::string_view name, std::function<void(bool accepted)> closed) override;
    DialogId OpenForm(const Form& form, std::function<void(const FormAnswer& answer)> answered) override;
    void Close(DialogId id) override;
    bool ModalOpen() const override;

private:
    // A one-line prompt; a secret one does not show what is typed.
    std::optional<std::string> Prompt(std::string_view prompt, std::string_view caption, std::string_view initial,
                                      bool secret);

    QPointer<QWidget> parent;
    std::map<std::string, Factory> factories;  // keys lower-cased
    std::map<DialogId, QPointer<QDialog>> open;
    std::uint64_t nextId = 0;
    int nestedBoxes = 0;
};

// The About box: the program's name, version and a line of credits.
QDialog* MakeAboutDialog(QWidget* parent);

}  // namespace zolv
