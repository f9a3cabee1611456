// FrameWindow.h: the main window: menu bar, accelerators and the MDI area.
#pragma once

#include <QMainWindow>
#include <functional>
#include <map>

#include "zolv/FrontEnd.h"
#include "zolv/platform/Ui.h"

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace zolv {
class ToolbarView;
}

namespace zolv {

class FrameWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit FrameWindow(CoreLink& link);

    QMdiArea* Area() const { return area; }
    ToolbarView& Toolbar() const { return *toolbar; }
    // The menu item carrying `command`, or none.
    QAction* MenuAction(int command) const;
    QMenu* Menu(std::string_view title) const;

    void SetConnectionState(ConnectionState state);
    // The user's menu after "&DCC"; no items removes it.
    void SetUserMenu(const QString& title, const std::vector<PopupItem>& items);
    QMenu* UserMenu() const { return userMenu; }
    // The finger entry's popup; its first item gives the entry its text.
    void SetFingerMenu(const std::vector<PopupItem>& items);
    // Adds the window accelerators to a desktop window, which the frame's own
    // shortcuts do not reach.
    void AddWindowAccelerators(QWidget* window);
    // An accelerator pressed: a command whose menu item is greyed is not run.
    void Accelerate(int command);

    void Tile();
    void Cascade();
    void ArrangeIcons();

    // The frame's geometry when neither maximised nor minimised (its inside,
    // as setGeometry() takes it: the part a window manager never changes).
    QRect NormalPlacement() const { return normal; }
    // Takes the present position and size as the normal ones (before showing).
    void NoteNormalPlacement();

    // Lets the frame close without asking the core (after its shut-down).
    void AllowClose() { closeAllowed = true; }

    // The title shown for a child in the Window menu.
    std::function<QString(QMdiSubWindow*)> childTitle;

signals:
    // The core has shut down after a close request: the loop is to end.
    void ShutDown();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void TrackNormalPlacement();

    void BuildMenus();
    void RebuildWindowList();
    void RebuildHelpAdditions();

    CoreLink& link;
    QMdiArea* area;
    ToolbarView* toolbar;
    QMenu* userMenu = nullptr;
    QMenu* fingerMenu = nullptr;
    std::map<int, QAction*> actions;
    std::map<std::string, QMenu*, std::less<>> menus;
    std::vector<QAction*> windowListActions;
    std::vector<QAction*> helpAdditions;
    bool closeAllowed = false;
    QRect normal;
};

}  // namespace zolv
