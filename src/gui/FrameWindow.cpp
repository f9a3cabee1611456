// FrameWindow.cpp: the frame's menus, accelerators, window arrangement and closing.
#include "FrameWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <algorithm>

#include "Arrange.h"
#include "Icons.h"
#include "Menus.h"
#include "QtText.h"
#include "ToolbarView.h"

namespace zolv {

namespace {

// Builds the main window from tables of menus and accelerators and passes the chosen commands to
// the core through CoreLink. Menu items are filed by command number as the menus are built; the
// connection state, the accelerators and the finger entry look them up there later. The Window
// menu's child list and the Help menu's additions are rebuilt whenever their menu is about to
// open. Tiling, cascading and icon arranging first collect the MDI children, then get positions
// from a helper and apply them by index. Closing the frame asks the core, which may refuse.
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

}  // namespace

FrameWindow::FrameWindow(CoreLink& link) : link(link), area(new QMdiArea(this)) {
    setObjectName("frame");
    setWindowTitle("Zolv");
    setWindowIcon(ProgramIcon());
    setMinimumSize(100, 100);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(area);
    toolbar = new ToolbarView(link, this);
    addToolBar(Qt::TopToolBarArea, toolbar);
    // Has to come before SetConnectionState below, which changes the connect and DCC items created
    // here.
    BuildMenus();
    for (const Accelerator& a : kAltAccelerators) {
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(a.keys));
        // Application-wide, so these keys also work while a desktop window is active. The window
        // accelerators are added to each window instead.
        action->setShortcutContext(Qt::ApplicationShortcut);
        const int command = a.command;
        connect(action, &QAction::triggered, this, [this, command] { Accelerate(command); });
        addAction(action);
    }
    AddWindowAccelerators(this);
    SetConnectionState(ConnectionState::Disconnected);
}

void FrameWindow::BuildMenus() {
    for (const MenuDefinition& definition : kMenuBar) {
        QMenu* menu = menuBar()->addMenu(Text(definition.title));
        // The key keeps the ampersand, so a lookup has to pass "&Window", not "Window".
        menus.emplace(std::string(definition.title), menu);
        for (const MenuEntry& entry : definition.items) {
            if (entry.command == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(Text(entry.text));
            action->setData(entry.command);
            // If a command stood in the tables twice, MenuAction would find only the later item.
            actions[entry.command] = action;
            const int command = entry.command;
            connect(action, &QAction::triggered, this, [this, command] { this->link.RunMenuCommand(command); });
        }
    }
    connect(Menu("&Window"), &QMenu::aboutToShow, this, &FrameWindow::RebuildWindowList);
    connect(Menu("&Help"), &QMenu::aboutToShow, this, &FrameWindow::RebuildHelpAdditions);
}

namespace {

// Fills a menu recursively. The submenu test comes first, so an item with children becomes a
// submenu even if its command is 0, which otherwise marks a separator. The actions hold a
// reference to link, so link has to outlive the menu.
void AddUserItems(QMenu& menu, const std::vector<PopupItem>& items, CoreLink& link) {
    for (const PopupItem& item : items) {
        if (!item.submenu.empty()) {
            AddUserItems(*menu.addMenu(FromBytes(item.text)), item.submenu, link);
        } else if (item.command == 0) {
            menu.addSeparator();
        } else {
            QAction* action = menu.addAction(FromBytes(item.text));
            action->setEnabled(item.enabled);
            const int command = item.command;
            QObject::connect(action, &QAction::triggered, &menu, [&link, command] { link.RunMenuCommand(command); });
        }
    }
}

}  // namespace

void FrameWindow::SetUserMenu(const QString& title, const std::vector<PopupItem>& items) {
    if (userMenu) {
        menuBar()->removeAction(userMenu->menuAction());
        // Deleted from the event loop, not here, so the menu can be replaced even while one of its
        // own actions is being handled.
        userMenu->deleteLater();
        userMenu = nullptr;
    }
    if (items.empty()) return;
    userMenu = new QMenu(title, this);
    AddUserItems(*userMenu, items, link);
    menuBar()->insertMenu(Menu("&Window")->menuAction(), userMenu);
}

void FrameWindow::SetFingerMenu(const std::vector<PopupItem>& items) {
    QAction* entry = MenuAction(111);
    // An empty list keeps the popup and text of the previous call, unlike in SetUserMenu, where it
    // removes the menu.
    if (!entry || items.empty()) return;
    if (!fingerMenu) {
        fingerMenu = new QMenu(this);
        entry->setMenu(fingerMenu);
    }
    fingerMenu->clear();
    AddUserItems(*fingerMenu, items, link);
    entry->setText(FromBytes(items.front().text));
}

QAction* FrameWindow::MenuAction(int command) const {
    auto it = actions.find(command);
    return it == actions.end() ? nullptr : it->second;
}

QMenu* FrameWindow::Menu(std::string_view title) const {
    auto it = menus.find(title);
    return it == menus.end() ? nullptr : it->second;
}

void FrameWindow::SetConnectionState(ConnectionState state) {
    std::string_view text = kTextConnect;
    if (state == ConnectionState::Connecting) text = kTextCancelConnect;
    if (state == ConnectionState::Connected) text = kTextDisconnect;
    MenuAction(kCmdConnect)->setText(Text(text));
    // Connecting does not count: the DCC items stay grey until the connection stands, and
    // Accelerate then refuses their keys as well.
    const bool connected = state == ConnectionState::Connected;
    MenuAction(kCmdDccSend)->setEnabled(connected);
    MenuAction(kCmdDccChat)->setEnabled(connected);
}

// A window shortcut works only in the window its action belongs to, so each top-level window needs
// its own set. The frame handles them all, whichever window holds the action.
void FrameWindow::AddWindowAccelerators(QWidget* window) {
    for (const Accelerator& a : kWindowAccelerators) {
        auto* action = new QAction(window);
        action->setShortcut(QKeySequence(a.keys));
        action->setShortcutContext(Qt::WindowShortcut);
        const int command = a.command;
        connect(action, &QAction::triggered, this, [this, command] { Accelerate(command); });
        window->addAction(action);
    }
}

void FrameWindow::Accelerate(int command) {
    // As with the menu: a greyed item's command is not reachable by its key.
    if (QAction* item = MenuAction(command); item && !item->isEnabled()) return;
    // A command without any menu item gets here too; only an existing, disabled item stops it.
    link.RunMenuCommand(command);
}

void FrameWindow::RebuildWindowList() {
    QMenu* menu = Menu("&Window");
    // The separator is in this list as well, so the loop leaves just the menu's fixed entries.
    for (QAction* action : windowListActions) {
        menu->removeAction(action);
        action->deleteLater();
    }
    windowListActions.clear();
    const QList<QMdiSubWindow*> children = area->subWindowList(QMdiArea::CreationOrder);
    int number = 0;
    for (QMdiSubWindow* child : children) {
        // Hidden children are left out, but minimised ones are listed whether or not they count as
        // visible.
        if (!child->isVisible() && !child->isMinimized()) continue;
        if (number == 0) windowListActions.push_back(menu->addSeparator());
        const QString title = childTitle ? childTitle(child) : child->windowTitle();
        // The title is filled in last, so a "%1" inside it is not taken for a placeholder. The
        // third child listed shows "&3" before its title and carries kCmdFirstChild + 2.
        QAction* action = menu->addAction(QString("&%1 %2").arg(number + 1).arg(title));
        action->setData(kCmdFirstChild + number);
        action->setCheckable(true);
        action->setChecked(child == area->activeSubWindow());
        connect(action, &QAction::triggered, this, [this, child] {
            if (child->isMinimized()) child->showNormal();
            area->setActiveSubWindow(child);
        });
        windowListActions.push_back(action);
        ++number;
    }
}

void FrameWindow::RebuildHelpAdditions() {
    QMenu* menu = Menu("&Help");
    for (QAction* action : helpAdditions) {
        menu->removeAction(action);
        action->deleteLater();
    }
    helpAdditions.clear();
    QAction* about = MenuAction(kCmdAbout);
    for (const MenuItem& item : link.HelpMenuAdditions()) {
        QAction* action = new QAction(menu);
        if (item.command == 0) {
            action->setSeparator(true);
        } else {
            action->setText(FromBytes(item.text));
            action->setData(item.command);
            const int command = item.command;
            connect(action, &QAction::triggered, this, [this, command] { this->link.RunMenuCommand(command); });
        }
        // Each addition goes directly before the same About item, which keeps the core's order: A
        // and then B give A, B, About.
        menu->insertAction(about, action);
        helpAdditions.push_back(action);
    }
}

void FrameWindow::Tile() {
    std::vector<QMdiSubWindow*> normal;
    int iconRow = 0;
    int minimumHeight = 60;
    for (QMdiSubWindow* child : area->subWindowList(QMdiArea::CreationOrder)) {
        if (child->isMinimized()) {
            // The tallest icon sets the height of the row: icons 24 and 30 high in a viewport of
            // 600 leave 570 for the tiles.
            iconRow = std::max(iconRow, child->height());
        } else if (child->isVisible()) {
            normal.push_back(child);
            minimumHeight = std::max(minimumHeight, child->minimumSizeHint().height());
        }
    }
    QRect space = area->viewport()->rect();
    // The icons keep their row along the bottom.
    space.setHeight(std::max(1, space.height() - iconRow));
    const std::vector<QRect> rects = TileHorizontally(int(normal.size()), space, minimumHeight);
    for (std::size_t i = 0; i < normal.size(); ++i) {
        // Maximised children were counted above too; they return to the normal state before they
        // take their tile.
        if (normal[i]->isMaximized()) normal[i]->showNormal();
        normal[i]->setGeometry(rects[i]);
    }
}

void FrameWindow::Cascade() {
    std::vector<QMdiSubWindow*> normal;
    QSize minimum(0, 0);
    int iconRow = 0;
    // The style gives only the smallest step. With a title bar of 24 and a frame of 4 it is 28; a
    // child whose content starts at 31 raises it to 31 for the whole cascade.
    int step =
        style()->pixelMetric(QStyle::PM_TitleBarHeight) + style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    // Bottom first: the active child stays on top, at the last slot.
    for (QMdiSubWindow* child : area->subWindowList(QMdiArea::StackingOrder)) {
        if (child->isMinimized()) iconRow = std::max(iconRow, child->height());
        if (child->isMinimized() || !child->isVisible()) continue;
        // Restored before it is measured, so that the content's top edge is read for a normal
        // window.
        if (child->isMaximized()) child->showNormal();
        normal.push_back(child);
        // Grows to the largest width and the largest height found, which may come from different
        // children: 200x80 and 150x120 give 200x120.
        minimum = minimum.expandedTo(child->minimumSizeHint()).expandedTo(child->minimumSize());
        // Each step shows the whole title bar of the window behind.
        if (const QWidget* content = child->widget()) step = std::max(step, content->geometry().top());
    }
    QRect space = area->viewport()->rect();
    // As with tiling, the icons keep their row along the bottom.
    space.setHeight(std::max(1, space.height() - iconRow));
    const std::vector<QRect> rects = CascadeRects(int(normal.size()), space, step, minimum);
    for (std::size_t i = 0; i < normal.size(); ++i) {
        normal[i]->setGeometry(rects[i]);
        // Raising in list order rebuilds the same stacking, as the list starts with the bottom
        // child.
        normal[i]->raise();
    }
}

// Moves the minimised children without resizing them. Both vectors are filled together, so index i
// means the same child in icons, sizes and the returned points.
void FrameWindow::ArrangeIcons() {
    std::vector<QMdiSubWindow*> icons;
    std::vector<QSize> sizes;
    for (QMdiSubWindow* child : area->subWindowList(QMdiArea::CreationOrder)) {
        if (!child->isMinimized()) continue;
        child->lower();  // behind every other child
        icons.push_back(child);
        sizes.push_back(child->size());
    }
    const std::vector<QPoint> points = IconPositions(sizes, area->viewport()->rect());
    for (std::size_t i = 0; i < icons.size(); ++i) icons[i]->move(points[i]);
}

void FrameWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        link.SystemColoursChanged();
    QMainWindow::changeEvent(event);
}

// Takes the geometry whatever the window state is, whereas TrackNormalPlacement skips the
// minimised, maximised and full-screen states.
void FrameWindow::NoteNormalPlacement() { normal = geometry(); }

void FrameWindow::TrackNormalPlacement() {
    // In these states the last normal geometry is kept, so NormalPlacement still tells where the
    // frame belongs once it is restored.
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    normal = geometry();
}

void FrameWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    TrackNormalPlacement();
}

void FrameWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    TrackNormalPlacement();
}

void FrameWindow::closeEvent(QCloseEvent* event) {
    if (closeAllowed) {
        event->accept();
        return;
    }
    // Refused in advance, so the frame stays open if the core says no.
    event->ignore();
    // The core asks its questions and shuts down; it says whether that happened.
    if (link.FrameCloseRequested()) {
        // Later close events are accepted at the top, so the core is not asked to shut down a
        // second time.
        closeAllowed = true;
        event->accept();
        emit ShutDown();
    }
}

}  // namespace zolv
