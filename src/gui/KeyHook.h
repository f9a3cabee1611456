// KeyHook.h: the program-wide keys seen before any control handles them.
#pragma once

#include <QObject>

#include "zolv/FrontEnd.h"

namespace zolv {

class QtUi;

// F1 and F10 anywhere in the program, the other function keys inside child
// windows, and Ctrl+Tab in tabbed dialogs. A key travels up through the
// parents of the focused control; it is looked at only once, on the control.
class KeyHook final : public QObject {
    Q_OBJECT
public:
    KeyHook(QtUi& ui, CoreLink& link);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QtUi& ui;
    CoreLink& link;
};

}  // namespace zolv
