// ChannelEditDialog.cpp: the channel dialog.
#include "channels/ChannelEditDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "QtText.h"

namespace zolv {
namespace {

// Edits a copy of a channel's record and turns the differences into lines for the host. The
// constructor fills the widgets from the copy and locks what a non-operator may not change. On OK,
// Submit gives the old values and those read by Boxes to ChannelDialogLines and sends each line it
// returns. Bans go their own way: RemoveBans sends at once, and Cancel does not bring them back.
// Captions and boxes share one order, in which 0 to 5 match the mode flags, 6 is the limit and 7
// the key.
constexpr const char* kModeCaptions[8] = {
    "&No outside messages (n)",
    "&Topic set by operators (t)",
    "&Invite only (i)",
    "&Moderated (m)",
    "&Private (p)",
    "&Secret (s)",
    "&Limit to (l)",
    "&Key (k)",
};

}  // namespace

ChannelDialogWidget::ChannelDialogWidget(ChannelDialogHost& host, ChannelDialogData given, QWidget* parent)
    : QDialog(parent), host(host), data(std::move(given)) {
    setWindowTitle(FromBytes("Channel " + data.channel));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(FromBytes(data.channel + " &ban list"), this));
    bans = new QListWidget(this);
    bans->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const std::string& mask : data.bans) bans->addItem(FromBytes(mask));
    layout->addWidget(bans);
    auto* remove = new QPushButton("&Remove bans", this);
    // Push buttons in a dialog are auto-default, so without this Enter in a field could remove
    // bans.
    remove->setAutoDefault(false);
    layout->addWidget(remove);

    layout->addWidget(new QLabel("T&opic:", this));
    topic = new QLineEdit(FromBytes(data.topic), this);
    layout->addWidget(topic);

    auto* grid = new QGridLayout;
    for (int i = 0; i < 8; ++i) {
        boxes[i] = new QCheckBox(kModeCaptions[i], this);
        // Two boxes a row, in columns 0 and 2. Boxes 6 and 7 land in row 3, which leaves columns 1
        // and 3 beside them for the limit and the key.
        grid->addWidget(boxes[i], i / 2, i % 2 * 2);
    }
    for (int i = 0; i < 6; ++i) boxes[i]->setChecked(data.modes.flags[i]);
    boxes[6]->setChecked(data.modes.limited);
    boxes[7]->setChecked(data.modes.keyed);
    limit = new QSpinBox(this);
    // The range is set before the value, since a new spin box stops at 99 and would cut a larger
    // limit.
    limit->setRange(0, 99999);
    limit->setValue(data.modes.limit);
    key = new QLineEdit(FromBytes(data.modes.key), this);
    grid->addWidget(limit, 3, 1);
    grid->addWidget(key, 3, 3);
    layout->addLayout(grid);

    if (!data.op) {
        const bool topicLocked = data.modes.flags[1];
        layout->addWidget(new QLabel(FromBytes(topicLocked ? kTextNotOperatorNothing : kTextNotOperatorTopic), this));
        for (QCheckBox* box : boxes) box->setEnabled(false);
        limit->setEnabled(false);
        key->setEnabled(false);
        remove->setEnabled(false);
        topic->setReadOnly(topicLocked);
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(box);
    connect(remove, &QPushButton::clicked, this, &ChannelDialogWidget::RemoveBans);
    connect(box, &QDialogButtonBox::accepted, this, &ChannelDialogWidget::Submit);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

ChannelModeBoxes ChannelDialogWidget::Boxes() const {
    ChannelModeBoxes shown;
    for (int i = 0; i < 6; ++i) shown.flags[i] = boxes[i]->isChecked();
    shown.limited = boxes[6]->isChecked();
    shown.limit = limit->value();
    shown.keyed = boxes[7]->isChecked();
    shown.key = ToBytes(key->text());
    return shown;
}

void ChannelDialogWidget::RemoveBans() {
    std::vector<std::string> masks;
    for (int row = 0; row < bans->count(); ++row)
        if (bans->item(row)->isSelected()) masks.push_back(ToBytes(bans->item(row)->text()));
    // Nothing selected, like a missing operator status, only beeps and leaves the list as it is.
    if (!data.op || masks.empty()) {
        host.Beep();
        return;
    }
    for (const std::string& line : RemoveBanLines(data.channel, masks)) host.SendChannelLine(line + "\n");
    // Goes from the last row up, because taking out a row moves the later ones: going down with
    // rows 1 and 2 selected, row 2 would become 1 and be skipped. takeItem hands over ownership,
    // hence the delete.
    for (int row = bans->count() - 1; row >= 0; --row)
        if (bans->item(row)->isSelected()) delete bans->takeItem(row);
}

void ChannelDialogWidget::Submit() {
    // data.topic and data.modes still hold what the dialog opened with, so they serve as the old
    // side of the comparison.
    for (const std::string& line :
         ChannelDialogLines(data.channel, data.op, data.topic, ToBytes(topic->text()), data.modes, Boxes()))
        host.SendChannelLine(line + "\n");
    accept();
}

}  // namespace zolv
