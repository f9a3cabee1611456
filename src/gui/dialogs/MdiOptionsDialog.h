// MdiOptionsDialog.h: which kinds of window open as desktop windows.
#pragma once

#include <QDialog>
#include <array>

#include "dialogs/MdiOptionsModel.h"

class QCheckBox;

namespace zolv {

class MdiOptionsDialog : public QDialog {
public:
    MdiOptionsDialog(MdiOptionsModel& model, QWidget* parent);

private:
    MdiOptionsModel& model;
    std::array<QCheckBox*, kDesktopKindNames.size()> boxes{};
};

}  // namespace zolv
