// ChannelsListDialog.h: the channels list's parameters: the range of users,
// the match and hide texts, Apply, Get List and the lock of the hide criteria.
#pragma once

#include <QDialog>

#include "dialogs/ChannelsListDialogModel.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace zolv {

class ChannelsListDialog : public QDialog {
public:
    ChannelsListDialog(ChannelsListDialogModel& model, QWidget* parent);

private:
    // The fields into the model, before any of its actions.
    void TakeFields();
    // The lock decides what shows and what the lock button says.
    void ShowLockState();

    ChannelsListDialogModel& model;
    QSpinBox* minimum = nullptr;
    QSpinBox* maximum = nullptr;
    QComboBox* match = nullptr;
    QCheckBox* matchTopics = nullptr;
    QWidget* hideCriteria = nullptr;
    QCheckBox* hideMatching = nullptr;
    QLineEdit* hideText = nullptr;
    QCheckBox* hideNonAlnum = nullptr;
    QCheckBox* noSort = nullptr;
    QPushButton* apply = nullptr;
    QPushButton* lock = nullptr;
};

}  // namespace zolv
