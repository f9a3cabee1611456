// Hosts.h: the windows that hold a ChildView: an MDI sub-window or a desktop window.
#pragma once

#include <QMdiSubWindow>
#include <QWidget>

#include "zolv/platform/Ids.h"

namespace zolv {

class QtUi;

// Both kinds pass closing, state changes, moves and activation to the QtUi;
// neither closes by itself: the core decides, and QtUi destroys the window.
class ChildSubWindow final : public QMdiSubWindow {
    Q_OBJECT
public:
    ChildSubWindow(QtUi& ui, WindowId id);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The core's buffer and logging items, added anew each time the menu opens.
    void AddCoreItems();

    QtUi& ui;
    WindowId id;
    QList<QAction*> coreItems;
};

class DesktopWindow final : public QWidget {
    Q_OBJECT
public:
    DesktopWindow(QtUi& ui, WindowId id, QWidget* content);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QtUi& ui;
    WindowId id;
};

}  // namespace zolv
