// TabbedDialog.cpp: the pages above OK, Cancel and Help.
#include "TabbedDialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zolv {

// Builds the button row, the page-switching shortcuts and the vertical layout on a dialog the
// caller has made. The buttons, shortcuts and layout belong to the dialog through Qt parenting, so
// the returned struct only lends pointers that stay valid while the dialog lives. The caller still
// has to connect OK and Help.
TabbedDialogButtons LayOutTabbedDialog(QDialog* dialog, QTabWidget* tabs) {
    auto button = [dialog](const char* name, const QString& text) {
        auto* b = new QPushButton(text, dialog);
        b->setObjectName(name);
        // Push buttons in a dialog are auto-default by default, so a focused Cancel or Help would
        // take Enter; turned off, Enter stays with OK.
        b->setAutoDefault(false);
        return b;
    };
    TabbedDialogButtons buttons{button("ok", QDialog::tr("OK")), button("cancel", QDialog::tr("Cancel")),
                                button("help", QDialog::tr("Help"))};
    buttons.ok->setDefault(true);
    QObject::connect(buttons.cancel, &QPushButton::clicked, dialog, &QDialog::reject);

    // Ctrl+Tab and Ctrl+Shift+Tab step through the pages from anywhere in
    // the dialog, wrapping at the ends.
    auto step = [tabs](int by) { tabs->setCurrentIndex((tabs->currentIndex() + by + tabs->count()) % tabs->count()); };
    // With three pages, stepping on from index 2 gives (2 + 1 + 3) % 3 = 0.
    QObject::connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), dialog), &QShortcut::activated, dialog,
                     [step] { step(1); });
    // Qt reports Tab with Shift held as Key_Backtab.
    QObject::connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), dialog), &QShortcut::activated,
                     dialog, [step] { step(-1); });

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
