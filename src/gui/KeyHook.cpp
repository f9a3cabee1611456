// KeyHook.cpp: the application event filter for function keys and page switching.
#include "KeyHook.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "QtUi.h"

namespace zolv {

// Filters key presses and takes Ctrl+Tab and the function keys; returning false lets Qt deliver
// the rest as usual. A press must first be addressed to the focused control. Ctrl+Tab then turns a
// page of the active PagedDialog, and a function key goes to the core, whose answer decides
// whether it is swallowed.
KeyHook::KeyHook(QtUi& ui, CoreLink& link) : ui(ui), link(link) {}

bool KeyHook::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    QWidget* focus = QApplication::focusWidget();
    // With no focused control, a top-level window stands in for it. The widget test must precede
    // the cast, since the filter can also see objects that are not widgets.
    if (focus ? watched != focus : !(watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const auto mods = key->modifiers();
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    const bool alt = mods.testFlag(Qt::AltModifier);

    if (ctrl && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
        auto* dialog = dynamic_cast<PagedDialog*>(QApplication::activeWindow());
        if (!dialog) return false;
        // Shift+Tab usually arrives as Backtab, but Tab with Shift held steps back as well.
        dialog->StepPage(key->key() == Qt::Key_Backtab || shift ? -1 : 1);
        return true;
    }
    if (key->key() < Qt::Key_F1 || key->key() > Qt::Key_F12) return false;
    const int number = key->key() - Qt::Key_F1 + 1;
    Control control = Control::Window;
    const WindowId child = ui.FocusedChild(&control);
    // F1 and F10 belong to the whole program (dialogs included); the other
    // keys only to the controls of child windows.
    const bool programWide = (number == 1 && !shift && !ctrl && !alt && !key->isAutoRepeat()) || (number == 10 && !alt);
    // Outside a child window Shift+F10 still passes, with an empty id, but Shift+F1 does not.
    if (!child && !programWide) return false;
    const KeyEvent k{.key = Key::Function,
                     .function = number,
                     .shift = shift,
                     .ctrl = ctrl,
                     .alt = alt,
                     .repeat = key->isAutoRepeat()};
    return link.KeyDown(child, control, k);
}

}  // namespace zolv
