// TabbedDialog.cpp: the pages above OK, Cancel and Help.
#include "TabbedDialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zolv {

TabbedDialogButtons LayOutTabbedDialog(QDialog* dialog, QTabWidget* tabs) {
    auto button = [dialog](const char* name, const QString& text) {
        auto* b = new QPushButton(text, dialog);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    TabbedDialogButtons buttons{button("ok", QDialog::tr("OK")), button("cancel", QDialog::tr("Cancel")),
                                button("help", QDialog::tr("Help"))};
    buttons.ok->setDefault(true);
    QObject::connect(buttons.cancel, &QPushButton::clicked, dialog, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(buttons.ok);
    row->addWidget(buttons.cancel);
    row->addWidget(buttons.help);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(tabs);
    layout->addLayout(row);
    return buttons;
}

}  // namespace zolv
