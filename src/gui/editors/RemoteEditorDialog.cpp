// RemoteEditorDialog.cpp: the remote editor.
#include "editors/RemoteEditorDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "QtText.h"

namespace zolv {
namespace {

// Edits the remote sections in one box, with radio buttons to choose among them. Each section's
// text waits in its own document and reaches the model only in Submit. The listening check box is
// shared, so Keep has to store its state for the section on view before Show changes `shown`.
// Submit runs Keep a last time, gathers texts and options, and calls Accept, which is where the
// remote, variables, settings and config are handed over; Cancel never gets there.
constexpr std::string_view kTextRemoteCaption = "Zolv Remote";

struct Choice {
    RemoteEditorSection section;
    const char* label;
    const char* name;
};
// The row number becomes the button id and is cast to a RemoteEditorSection, so the rows must
// stand in the order of that enum.
constexpr Choice kChoices[] = {
    {RemoteEditorSection::Users, "&Users", "users"},
    {RemoteEditorSection::Variables, "&Variables", "variables"},
    {RemoteEditorSection::Commands, "&Commands", "commands"},
    {RemoteEditorSection::Events, "&Events", "events"},
    {RemoteEditorSection::Raw, "&Raw", "raw"},
};

}  // namespace

RemoteEditorDialog::RemoteEditorDialog(RemoteEditor given, Remote& remote, Variables& variables, Settings& settings,
                                       ConfigFile& config, QWidget* parent)
    : QDialog(parent),
      model(std::move(given)),
      remote(remote),
      variables(variables),
      settings(settings),
      config(config) {
    setObjectName("remoteEditor");
    setWindowTitle(FromBytes(kTextRemoteCaption));

    auto* choiceRow = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    for (std::size_t i = 0; i < std::size(kChoices); ++i) {
        auto* button = new QRadioButton(tr(kChoices[i].label), this);
        button->setObjectName(kChoices[i].name);
        group->addButton(button, int(i));
        choiceRow->addWidget(button);
        choices[i] = button;
    }
    listening = new QCheckBox(tr("Liste&ning"), this);
    listening->setObjectName("listening");
    choiceRow->addStretch();
    choiceRow->addWidget(listening);

    edit = NewScriptEdit("remoteText", this);
    // Document i belongs to the section whose value is i; Show and Submit rely on the same match.
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i].emplace(model.Text(static_cast<RemoteEditorSection>(i)), this);

    auto* optionRow = new QHBoxLayout;
    auto* levelLabel = new QLabel(tr("&Default level"), this);
    defaultLevel = new QSpinBox(this);
    defaultLevel->setObjectName("defaultLevel");
    defaultLevel->setRange(1, 999);
    // A level outside the range is shown as the nearest end, and OK then stores that: 0 becomes 1
    // and 1500 becomes 999.
    defaultLevel->setValue(std::clamp(model.DefaultLevel(), 1, 999));
    levelLabel->setBuddy(defaultLevel);
    addressList = new QCheckBox(tr("Intern&al address list"), this);
    addressList->setObjectName("addressList");
    addressList->setChecked(model.AddressList());
    optionRow->addWidget(levelLabel);
    optionRow->addWidget(defaultLevel);
    optionRow->addSpacing(16);
    optionRow->addWidget(addressList);
    optionRow->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    AddEditorButtons(
        this, buttons, [this] { Submit(); }, [this] { emit helpRequested(); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choiceRow);
    layout->addWidget(edit, 1);
    layout->addLayout(optionRow);
    layout->addLayout(buttons);

    // Keep must come first: Show overwrites the check box, and a tick not yet stored would be
    // lost.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        Keep();
        Show(static_cast<RemoteEditorSection>(id));
    });
    // setChecked() does not emit idClicked, so the first section is shown by an explicit call,
    // which must name the same section as this button.
    choices[0]->setChecked(true);
    Show(RemoteEditorSection::Users);
    edit->setFocus();
}

void RemoteEditorDialog::Show(RemoteEditorSection section) {
    shown = section;
    ShowScriptDocument(edit, *texts[std::size_t(section)]);
    // A section without a switch shows the box disabled and unticked. Keep makes the same test, so
    // that forced state is never stored as a setting.
    const bool hasSwitch = RemoteEditor::HasSwitch(section);
    listening->setEnabled(hasSwitch);
    listening->setChecked(hasSwitch && model.Listening(section));
}

// Only the switch needs storing, since edits to the text already live in the section's document.
void RemoteEditorDialog::Keep() {
    if (RemoteEditor::HasSwitch(shown)) model.SetListening(shown, listening->isChecked());
}

void RemoteEditorDialog::Submit() {
    if (saving) return;
    // The tick of the section on view may have changed since the last section click, so it is
    // stored now.
    Keep();
    for (std::size_t i = 0; i < texts.size(); ++i)
        model.SetText(static_cast<RemoteEditorSection>(i), texts[i]->Bytes());
    model.SetDefaultLevel(defaultLevel->value());
    model.SetAddressList(addressList->isChecked());
    const Result<Ok> saved = model.Accept(remote, variables, settings, config);
    if (saved) {
        accept();
        return;
    }
    // Stays set while the message box is open, so another OK does nothing; closing the box accepts
    // the dialog.
    saving = true;
    ShowEditorSaveError(this, saved.error().text, [this] { accept(); });
}

}  // namespace zolv
