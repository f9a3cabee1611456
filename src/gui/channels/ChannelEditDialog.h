// ChannelEditDialog.h: the channel dialog: topic, modes and the ban list of a channel.
#pragma once

#include <QDialog>

#include "ui/ChannelDialog.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QSpinBox;

namespace zolv {

// Built from the channel's record as the ban list ended. A non-operator can
// only change the topic (nothing at all with mode t); OK sends what changed.
class ChannelDialogWidget : public QDialog {
    Q_OBJECT
public:
    ChannelDialogWidget(ChannelDialogHost& host, ChannelDialogData data, QWidget* parent);

    QListWidget* Bans() const { return bans; }
    QLineEdit* Topic() const { return topic; }
    QCheckBox* ModeBox(int index) const { return boxes[index]; }
    QSpinBox* Limit() const { return limit; }
    QLineEdit* Key() const { return key; }

private:
    void RemoveBans();
    void Submit();
    ChannelModeBoxes Boxes() const;

    ChannelDialogHost& host;
    ChannelDialogData data;
    QListWidget* bans = nullptr;
    QLineEdit* topic = nullptr;
    QCheckBox* boxes[8] = {};  // n t i m p s, then l and k
    QSpinBox* limit = nullptr;
    QLineEdit* key = nullptr;
};

}  // namespace zolv
