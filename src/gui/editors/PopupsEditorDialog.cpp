// PopupsEditorDialog.cpp: the popups editor's choice of popup, its text box, switch and buttons.
#include "editors/PopupsEditorDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "QtText.h"

namespace zolv {
namespace {

// Edits the popup menus one at a time in a single box. Each kind has its own ScriptDocument, and
// ShowPopup only swaps the one on view, while the active switch goes into the dialog's model at
// every toggle. The model works on its current popup, so Show has to come before its text or
// switch is read or set. Submit gathers all the texts and calls Accept, the one place where the
// popups, settings and config are handed over.
constexpr std::string_view kTextPopupsCaption = "Zolv Popups";
constexpr std::string_view kTextMenuActive = "Menu is &Active";

// The popups in the order of their kinds.
struct PopupChoice {
    const char* objectName;
    std::string_view label;
};
// The row number is used as button id, PopupKind and index into `texts`, so moving a row would put
// its label on another popup's text.
constexpr PopupChoice kPopupChoices[kPopupKinds] = {
    {"mainPopup", "Main window"},
    {"queryPopup", "Query/Chat window"},
    {"nickListPopup", "Channel Names List"},
    {"menuBarPopup", "Menu &Bar"},
};

}  // namespace

PopupsEditorDialog::PopupsEditorDialog(PopupsEditor model, Popups& popups, Settings& settings, ConfigFile& config,
                                       std::string file, QWidget* parent)
    : QDialog(parent),
      model(std::move(model)),
      popups(popups),
      settings(settings),
      config(config),
      file(std::move(file)) {
    setObjectName("popupsEditor");
    setWindowTitle(FromBytes(kTextPopupsCaption));

    auto* kinds = new QGroupBox(this);
    auto* kindsLayout = new QHBoxLayout(kinds);
    choice = new QButtonGroup(this);
    for (std::size_t k = 0; k < kPopupKinds; ++k) {
        auto* button = new QRadioButton(FromBytes(kPopupChoices[k].label), kinds);
        button->setObjectName(kPopupChoices[k].objectName);
        choice->addButton(button, static_cast<int>(k));
        kindsLayout->addWidget(button);
    }
    kindsLayout->addStretch();

    edit = NewScriptEdit("popup", this);
    active = new QCheckBox(FromBytes(kTextMenuActive), this);
    active->setObjectName("menuActive");

    // The loop below moves the model through every kind, so the popup it started on is remembered
    // and shown afterwards.
    const PopupKind first = this->model.Shown();
    texts.reserve(kPopupKinds);
    for (std::size_t k = 0; k < kPopupKinds; ++k) {
        this->model.Show(static_cast<PopupKind>(k));
        texts.emplace_back(this->model.Text(), this);
    }
    ShowPopup(first);
    // A change of choice signals twice, once for the button released and once for the one pressed;
    // only the second may show a popup.
    connect(choice, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked) ShowPopup(static_cast<PopupKind>(id));
    });
    connect(active, &QCheckBox::toggled, this, [this](bool on) { this->model.SetMenuActive(on); });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(active);
    bottom->addStretch();
    AddEditorButtons(
        this, bottom, [this] { Submit(); }, [this] { emit helpRequested(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(kinds);
    layout->addWidget(edit, 1);
    layout->addLayout(bottom);
    edit->setFocus();
}

void PopupsEditorDialog::ShowPopup(PopupKind kind) {
    const std::size_t index = static_cast<std::size_t>(kind);
    // A kind out of range is ignored before the model or the widgets change.
    if (index >= kPopupKinds) return;
    model.Show(kind);
    {
        // Checking the button would make the group signal and call ShowPopup again. Blocking the
        // group leaves the buttons' own exclusive switching intact.
        const QSignalBlocker quiet(choice);
        choice->button(static_cast<int>(index))->setChecked(true);
    }
    ShowScriptDocument(edit, texts[index]);
    // Keeps this display of the switch from being written back to the model as if the user had
    // toggled it.
    const QSignalBlocker quiet(active);
    active->setChecked(model.MenuActive());
}

void PopupsEditorDialog::Submit() {
    if (saving) return;
    const PopupKind shown = model.Shown();
    for (std::size_t k = 0; k < kPopupKinds; ++k) {
        model.Show(static_cast<PopupKind>(k));
        model.SetText(texts[k].Bytes());
    }
    // Puts the model back on the popup on view, which Shown() reports while a failure box is open.
    model.Show(shown);
    const Result<Ok> saved = model.Accept(popups, settings, config, file);
    if (saved) {
        accept();
        return;
    }
    // Blocks a second OK until the message box closes, which then accepts the dialog.
    saving = true;
    ShowEditorSaveError(this, saved.error().text, [this] { accept(); });
}

}  // namespace zolv
