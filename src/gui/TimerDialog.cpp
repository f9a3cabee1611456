// TimerDialog.cpp: the Timer dialog's widgets over its model; the time shown is read again every second.
#include "TimerDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "QtText.h"
#include "dialogs/TimerDialogModel.h"

namespace zolv {

// Shows the online timer and the command timers of the model and keeps both current. The
// constructor copies the model's settings into the widgets, then Refresh fills in the time and the
// list, and a child timer repeats that each second. The checkbox and radio buttons go back into
// the model only on OK, so Cancel drops them, while Reset acts on the model at once and stays done
// after Cancel. The model is held by reference and must outlive the dialog.
TimerDialog::TimerDialog(TimerDialogModel& dialogModel, std::function<void()> accepted, QWidget* parent)
    : QDialog(parent), model(dialogModel) {
    setWindowTitle("Timer");
    setObjectName("timer");
    auto* layout = new QVBoxLayout(this);

    auto* online = new QGroupBox("Online timer", this);
    auto* onlineLayout = new QVBoxLayout(online);
    running = new QCheckBox("&Count the time online", online);
    // Both radio buttons have the group box as parent, so Qt makes them exclusive, and OK needs to
    // read only keepTime.
    resetOnConnect = new QRadioButton("&Reset on connect", online);
    keepTime = new QRadioButton("&Keep until reset", online);
    time = new QLabel(online);
    time->setObjectName("time");
    auto* reset = new QPushButton("Re&set", online);
    onlineLayout->addWidget(running);
    onlineLayout->addWidget(resetOnConnect);
    onlineLayout->addWidget(keepTime);
    onlineLayout->addWidget(time);
    onlineLayout->addWidget(reset);
    layout->addWidget(online);

    layout->addWidget(new QLabel("Command timers:", this));
    timers = new QListWidget(this);
    timers->setObjectName("timers");
    layout->addWidget(timers);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);

    running->setChecked(model.running);
    (model.keepTime ? keepTime : resetOnConnect)->setChecked(true);
    Refresh();

    connect(reset, &QPushButton::clicked, this, [this] {
        model.Reset();
        Refresh();
    });
    // The callback runs after the fields are stored and before the dialog closes. It may be empty,
    // and calling an empty std::function would throw.
    connect(buttons, &QDialogButtonBox::accepted, this, [this, accepted = std::move(accepted)] {
        model.running = running->isChecked();
        model.keepTime = keepTime->isChecked();
        if (accepted) accepted();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* ticker = new QTimer(this);
    connect(ticker, &QTimer::timeout, this, &TimerDialog::Refresh);
    ticker->start(1000);
}

void TimerDialog::Refresh() {
    time->setText(FromBytes(model.OnlineTimeText()));
    QStringList lines;
    for (const std::string& line : model.TimerLines()) lines << FromBytes(line);
    QStringList shown;
    for (int i = 0; i < timers->count(); ++i) shown << timers->item(i)->text();
    // Refilling drops the selection and the scroll position, so it happens only when a text, the
    // order or the count differs.
    if (shown != lines) {
        timers->clear();
        timers->addItems(lines);
    }
}

}  // namespace zolv
