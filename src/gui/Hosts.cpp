// Hosts.cpp: the host windows of child views.
#include "Hosts.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include "QtUi.h"

namespace zolv {

ChildSubWindow::ChildSubWindow(QtUi& ui, WindowId id) : ui(ui), id(id) { setAttribute(Qt::WA_DeleteOnClose, false); }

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
    layout->addWidget(content);
}

void DesktopWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    ui.HostCloseRequested(id);
}

void DesktopWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) ui.HostStateChanged(id);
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
