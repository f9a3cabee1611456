// FontDialog.h: a window's font: face, style and size, with "Set as default"
// for channel and query windows.
#pragma once

#include <QDialog>

#include "ui/WindowFonts.h"

class QCheckBox;
class QFontDialog;
class QLabel;

namespace zolv {

class FontDialog : public QDialog {
public:
    FontDialog(FontDialogModel& model, QWidget* parent);

    QFontDialog* Chooser() const { return chooser; }
    QCheckBox* DefaultBox() const { return setDefault; }

private:
    void TakeChoice();

    FontDialogModel& model;
    QFontDialog* chooser = nullptr;
    QCheckBox* setDefault = nullptr;
    QLabel* sample = nullptr;
};

// The Qt font a window font stands for ("FixedSys": the system's fixed font).
QFont WindowQFont(const FontChoice& font);

}  // namespace zolv
