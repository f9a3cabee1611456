// TimerDialog.h: the Timer dialog: the online timer and the list of command timers.
#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QListWidget;
class QRadioButton;
class QTimer;

namespace zolv {

class TimerDialogModel;

class TimerDialog final : public QDialog {
public:
    // `accepted` runs after OK has put the fields into the model.
    TimerDialog(TimerDialogModel& model, std::function<void()> accepted, QWidget* parent);

private:
    void Refresh();

    TimerDialogModel& model;
    QCheckBox* running;
    QRadioButton* resetOnConnect;
    QRadioButton* keepTime;
    QLabel* time;
    QListWidget* timers;
};

}  // namespace zolv
