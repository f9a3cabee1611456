// DccSendDialog.h: "Zolv DCC Send", drawn from the core's send dialog model.
#pragma once

#include <QDialog>

#include "dialogs/DccSendModel.h"

// The dialog borrows its model by reference, so the model has to outlive it. The widget pointers
// start as null and can be used only once they have been set.
class QCheckBox;
class QKeyEvent;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace zolv {

class DccSendDialog : public QDialog {
public:
    DccSendDialog(DccSendModel& model, QWidget* parent);
    ~DccSendDialog() override;

protected:
    // Replaces QDialog's own handler, in which Escape rejects the dialog and Enter presses the
    // default button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Refresh();
    void SelectionChanged();
    void Send();

    DccSendModel& model;
    QComboBox* nick = nullptr;
    QLineEdit* directory = nullptr;
    QListWidget* directories = nullptr;
    QListWidget* files = nullptr;
    QComboBox* filter = nullptr;
    QLabel* count = nullptr;
    QLabel* size = nullptr;
    QLineEdit* packetSize = nullptr;
    QCheckBox* minimise = nullptr;
    QCheckBox* fastSend = nullptr;
    QCheckBox* fillSpaces = nullptr;
};

}  // namespace zolv
