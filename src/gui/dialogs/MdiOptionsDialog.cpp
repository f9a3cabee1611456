// MdiOptionsDialog.cpp: the Windows dialog.
#include "dialogs/MdiOptionsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "QtText.h"

namespace zolv {

// Shows a check box for each kind of window and copies the ticks back to the model on OK alone.
// One index ties together a box, its name and its flag in the model, so names and flags must keep
// the same order.
MdiOptionsDialog::MdiOptionsDialog(MdiOptionsModel& mdiModel, QWidget* parent) : QDialog(parent), model(mdiModel) {
    setObjectName("mdioptions");
    setWindowTitle("Windows");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("Open as Desktop windows", this);
    auto* grid = new QGridLayout(group);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        boxes[i] = new QCheckBox(FromBytes(kDesktopKindNames[i]), group);
        boxes[i]->setChecked(model.desktop[i]);
        // Two columns, filled row by row: index 3 lands in row 1, column 1.
        grid->addWidget(boxes[i], int(i / 2), int(i % 2));
    }
    layout->addWidget(group);
    auto* note = new QLabel("Windows already open stay where they are.", this);
    note->setEnabled(false);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Written before accept(), so whoever reacts to the acceptance already reads the new
        // flags.
        for (std::size_t i = 0; i < boxes.size(); ++i) model.desktop[i] = boxes[i]->isChecked();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

}  // namespace zolv
