// Hosts.cpp: the host windows of child views.
#include "Hosts.h"

#include <QCloseEvent>
#include <QMenu>
#include <QVBoxLayout>

#include "QtText.h"
#include "QtUi.h"

namespace zolv {

// Passes what happens to a child view's host window on to QtUi under the host's WindowId. The
// move, resize and state handlers run the base class first and then report, while a close is
// refused and only reported. The sub-window also rebuilds the core's entries in its system menu at
// each aboutToShow, and paints a mark over itself while minimised.
ChildSubWindow::ChildSubWindow(QtUi& ui, WindowId id) : ui(ui), id(id) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (QMenu* menu = systemMenu()) connect(menu, &QMenu::aboutToShow, this, [this] { AddCoreItems(); });
}

void ChildSubWindow::AddCoreItems() {
    QMenu* menu = systemMenu();
    for (QAction* action : coreItems) {
        menu->removeAction(action);
        // A submenu's action belongs to its QMenu, so the menu is deleted and takes the action
        // with it.
        if (QMenu* sub = action->menu()) {
            sub->deleteLater();
        } else {
            action->deleteLater();
        }
    }
    // Emptied before the early return below, so the next opening never touches actions already due
    // for deletion.
    coreItems.clear();
    const std::vector<PopupItem> items = ui.Link().WindowMenuItems(id);
    if (items.empty()) return;
    // Taken once the old items are gone, so it is the menu's own first entry. Inserting each item
    // before it keeps their order; null appends.
    QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
    auto add = [&](QMenu* into, const PopupItem& item, QAction* before) {
        auto* action = new QAction(FromBytes(item.text), into);
        // Copied because the lambda runs after the local items vector is gone.
        const int command = item.command;
        if (ui.Link().WindowMenuChecked(id, command)) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        connect(action, &QAction::triggered, this, [this, command] { ui.Link().RunWindowCommand(id, command); });
        into->insertAction(before, action);
        return action;
    };
    for (const PopupItem& item : items) {
        if (item.submenu.empty()) {
            coreItems.push_back(add(menu, item, first));
            continue;
        }
        auto* sub = new QMenu(FromBytes(item.text), menu);
        for (const PopupItem& entry : item.submenu) add(sub, entry, nullptr);
        QAction* holder = sub->menuAction();
        menu->insertAction(first, holder);
        // Entries inside a submenu are not recorded, as they go with it. Items A and B{x, y} leave
        // three records: A, B's holder and the separator.
        coreItems.push_back(holder);
    }
    coreItems.push_back(menu->insertSeparator(first));
}

void ChildSubWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    ui.HostCloseRequested(id);
}

void ChildSubWindow::changeEvent(QEvent* event) {
    QMdiSubWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) ui.HostStateChanged(id);
}

void ChildSubWindow::moveEvent(QMoveEvent* event) {
    QMdiSubWindow::moveEvent(event);
    ui.HostMoved(id);
}

void ChildSubWindow::resizeEvent(QResizeEvent* event) {
    QMdiSubWindow::resizeEvent(event);
    ui.HostMoved(id);
}

void ChildSubWindow::paintEvent(QPaintEvent* event) {
    QMdiSubWindow::paintEvent(event);
    if (isMinimized()) ui.PaintMinimisedMark(id, *this);
}

DesktopWindow::DesktopWindow(QtUi& ui, WindowId id, QWidget* content) : QWidget(nullptr, Qt::Window), ui(ui), id(id) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the content a child of this window, so the two are destroyed together.
    layout->addWidget(content);
}

void DesktopWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    ui.HostCloseRequested(id);
}

void DesktopWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) ui.HostStateChanged(id);
    // Qt sends ActivationChange on gaining and on losing activation; only the gain is reported.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) ui.HostActivated(id);
}

void DesktopWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    ui.HostMoved(id);
}

void DesktopWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ui.HostMoved(id);
}

}  // namespace zolv
