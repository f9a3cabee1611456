// TabbedDialog.h: the frame shared by the Setup and Options dialogs.
#pragma once

class QDialog;
class QPushButton;
class QTabWidget;

namespace zolv {

struct TabbedDialogButtons {
    QPushButton* ok;
    QPushButton* cancel;
    QPushButton* help;
};

// Lays out `tabs` above a row of OK (the default), Cancel and Help on the
// right; Cancel rejects the dialog, the other two are the caller's. Ctrl+Tab
// and Ctrl+Shift+Tab switch pages.
TabbedDialogButtons LayOutTabbedDialog(QDialog* dialog, QTabWidget* tabs);

}  // namespace zolv
