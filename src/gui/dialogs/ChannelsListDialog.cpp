// ChannelsListDialog.cpp: the channels list's parameters dialog.
#include "dialogs/ChannelsListDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "QtText.h"

namespace zolv {

// Edits the parameters of the channels list held by the model. The constructor fills the widgets
// from the model, and TakeFields writes them back before Apply and Get List and once more when the
// dialog finishes, by OK or Cancel alike. ShowLockState follows the model's lock: locked, the hide
// criteria disappear and TakeFields leaves them alone; unlocked, they are loaded from the model
// again. The model is held by reference and must outlive the dialog.
ChannelsListDialog::ChannelsListDialog(ChannelsListDialogModel& listModel, QWidget* parent)
    : QDialog(parent), model(listModel) {
    setObjectName("channelslist");
    setWindowTitle("Channels List Parameters");
    auto* layout = new QVBoxLayout(this);

    auto* range = new QFormLayout;
    minimum = new QSpinBox(this);
    maximum = new QSpinBox(this);
    for (QSpinBox* box : {minimum, maximum}) box->setRange(0, 999);
    minimum->setValue(model.minimum);
    // A negative maximum shows as the top of the range, 999, and TakeFields then stores that 999.
    // A maximum of 50 shows as 50.
    maximum->setValue(model.maximum < 0 ? 999 : model.maximum);
    range->addRow("M&inimum users:", minimum);
    range->addRow("Ma&ximum users:", maximum);
    match = new QComboBox(this);
    match->setEditable(true);
    // Enter adds no typed text to the drop-down, whose entries come from the model's history.
    match->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& text : model.History()) match->addItem(FromBytes(text));
    // Set after the history is in, because the first item added to an empty combo box becomes its
    // current text.
    match->setCurrentText(FromBytes(model.matchText));
    range->addRow("&Match text:", match);
    layout->addLayout(range);
    matchTopics = new QCheckBox("Match text in &topics", this);
    matchTopics->setChecked(model.matchTopics);
    layout->addWidget(matchTopics);

    // One container for both criteria widgets lets ShowLockState show or hide them together,
    // without a gap in the layout.
    hideCriteria = new QWidget(this);
    auto* hide = new QVBoxLayout(hideCriteria);
    hide->setContentsMargins(0, 0, 0, 0);
    hideMatching = new QCheckBox("&Hide channels which match these criteria", hideCriteria);
    hideMatching->setChecked(model.hideMatching);
    hideText = new QLineEdit(FromBytes(model.hideText), hideCriteria);
    hideText->setObjectName("hidetext");
    hideText->setPlaceholderText("Words to hide, in names (and topics when matched there)");
    hide->addWidget(hideMatching);
    hide->addWidget(hideText);
    layout->addWidget(hideCriteria);

    hideNonAlnum = new QCheckBox("Hide &non-alphanumeric channels", this);
    hideNonAlnum->setChecked(model.hideNonAlnum);
    noSort = new QCheckBox("&Do not sort channel list", this);
    noSort->setChecked(model.noSort);
    layout->addWidget(hideNonAlnum);
    layout->addWidget(noSort);

    auto* actions = new QHBoxLayout;
    apply = new QPushButton("&Apply", this);
    auto* getList = new QPushButton("&Get List!", this);
    lock = new QPushButton(this);
    // Otherwise Enter in a field could press one of these three in place of OK.
    for (QPushButton* button : {apply, getList, lock}) {
        button->setAutoDefault(false);
        actions->addWidget(button);
    }
    layout->addLayout(actions);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(box);
    apply->setEnabled(model.CanApply());
    // The lock button has no caption until this call.
    ShowLockState();

    connect(apply, &QPushButton::clicked, this, [this] {
        // The model works on its own members, so the fields go in first. Whether Apply is possible
        // is asked again afterwards, as applying may change the answer.
        TakeFields();
        model.Apply();
        apply->setEnabled(model.CanApply());
    });
    connect(getList, &QPushButton::clicked, this, [this] {
        TakeFields();
        // The dialog stays open when GetList returns false. On success accept emits finished,
        // which runs TakeFields a second time with the same widgets.
        if (model.GetList()) accept();
    });
    connect(lock, &QPushButton::clicked, this, [this] {
        model.LockOrUnlock();
        ShowLockState();
    });
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // OK and Cancel both keep the fields: the program stores them on close.
    connect(this, &QDialog::finished, this, [this] { TakeFields(); });
}

void ChannelsListDialog::TakeFields() {
    model.minimum = minimum->value();
    model.maximum = maximum->value();
    model.matchText = ToBytes(match->currentText());
    model.matchTopics = matchTopics->isChecked();
    model.hideNonAlnum = hideNonAlnum->isChecked();
    model.noSort = noSort->isChecked();
    // While locked, the two hide widgets are out of sight and may differ from the model, so the
    // model's values stand.
    if (!model.Locked()) {
        model.hideMatching = hideMatching->isChecked();
        model.hideText = ToBytes(hideText->text());
    }
}

void ChannelsListDialog::ShowLockState() {
    const bool locked = model.Locked();
    hideCriteria->setVisible(!locked);
    lock->setText(locked ? "Unloc&k" : "Loc&k");
    // Unlocked, the criteria show what the model holds now.
    if (!locked) {
        hideMatching->setChecked(model.hideMatching);
        hideText->setText(FromBytes(model.hideText));
    }
    // Fits the window to its content after the criteria have appeared or gone.
    adjustSize();
}

}  // namespace zolv
