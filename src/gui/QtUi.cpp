// QtUi.cpp: child windows in the MDI area or on the desktop, and the frame's state.
#include "QtUi.h"

#include <QApplication>
#include <QGuiApplication>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include "ChildView.h"
#include "FrameWindow.h"
#include "Hosts.h"
#include "Icons.h"
#include "InputLine.h"
#include "KeyHook.h"
#include "ListModel.h"
#include "Menus.h"
#include "QtText.h"
#include "ToolbarView.h"

namespace zolv {

namespace {

// Carries out the core's window calls on Qt widgets and reports back what the user does to those
// windows. Children are kept by id in one map, where an entry holds a ChildView and its host,
// either an MDI sub-window or a desktop window. Calls from the core look the id up and pass over
// unknown ones. Host events are compared with the state or size last reported and mostly reach the
// core from the event loop through Later. stateBeingSet and quietCreation mute the echoes of
// changes made here.
ShowState StateOf(const QWidget* host) {
    // Tested first because Qt can keep the maximised flag on a minimised window; such a window
    // counts as minimised.
    if (host->isMinimized()) return ShowState::Minimised;
    if (host->isMaximized()) return ShowState::Maximised;
    return ShowState::Normal;
}

void ApplyState(QWidget* host, ShowState state) {
    switch (state) {
        case ShowState::Minimised:
            host->showMinimized();
            break;
        case ShowState::Maximised:
            host->showMaximized();
            break;
        case ShowState::Normal:
            host->showNormal();
            break;
    }
}

}  // namespace

QtUi::QtUi(CoreLink& link)
    : link(link), frame(std::make_unique<FrameWindow>(link)), hook(std::make_unique<KeyHook>(*this, link)) {
    // Installed on the application, the hook sees events before the widgets they are meant for;
    // the destructor takes it out again.
    qApp->installEventFilter(hook.get());
    frame->childTitle = [](QMdiSubWindow* sub) { return sub->windowTitle(); };
    connect(frame->Area(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        // Qt sends a null sub-window when the area has no active child any more. quietCreation is
        // set while CreateChild shuffles the activation for a minimised window.
        if (!sub || quietCreation) return;
        for (const auto& [id, child] : children)
            if (child.sub == sub) HostActivated(id);
    });
    connect(frame.get(), &FrameWindow::ShutDown, this, [this] {
        // Desktop children are top-level windows of their own and would stay on the screen when
        // the frame goes, so they are hidden before the loop is told to quit.
        for (auto& [id, child] : children)
            if (child.desktop) child.desktop->hide();
        QCoreApplication::quit();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        const bool active = state == Qt::ApplicationActive;
        // Reported from the event loop, so that the core does not run inside Qt's own handling of
        // the change. The value is the one at the time of the signal.
        QTimer::singleShot(0, this, [this, active] { this->link.FrameActivated(active); });
    });
}

QtUi::~QtUi() {
    qApp->removeEventFilter(hook.get());
    // Only desktop windows are deleted by hand, since the MDI area owns the sub-windows added to
    // it.
    for (auto& [id, child] : children)
        if (child.desktop) delete child.desktop;
    children.clear();
}

const QtUi::Child* QtUi::Find(WindowId id) const {
    auto it = children.find(id);
    return it == children.end() ? nullptr : &it->second;
}

QtUi::Child* QtUi::Find(WindowId id) {
    auto it = children.find(id);
    return it == children.end() ? nullptr : &it->second;
}

QWidget* QtUi::HostOf(const Child& child) const { return child.sub ? static_cast<QWidget*>(child.sub) : child.desktop; }

namespace {

void AddPopupItems(QMenu& menu, const std::vector<PopupItem>& items, CoreLink& link) {
    for (const PopupItem& item : items) {
        // A submenu is looked for before the command, so an entry that has one is not taken for a
        // separator even if its command is 0.
        if (!item.submenu.empty()) {
            QMenu* sub = menu.addMenu(FromBytes(item.text));
            AddPopupItems(*sub, item.submenu, link);
            continue;
        }
        if (item.command == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(FromBytes(item.text));
        action->setEnabled(item.enabled);
        // Copied out because the item may be gone by the time the user picks the action.
        const int command = item.command;
        QObject::connect(action, &QAction::triggered, &menu, [&link, command] {
            // The command runs from the loop, after the menu has closed.
            QTimer::singleShot(0, qApp, [&link, command] { link.RunMenuCommand(command); });
        });
    }
}

}  // namespace

void QtUi::SetUserMenu(std::string_view title, const std::vector<PopupItem>& items) {
    frame->SetUserMenu(FromBytes(title), items);
}

void QtUi::ShowPopupMenu(WindowId id, const std::vector<PopupItem>& items, int x, int y) {
    if (items.empty()) return;
    // The menu belongs to the child's host, or to the frame if the id is unknown. It is shown
    // without blocking and deletes itself once closed.
    auto* menu = new QMenu(Host(id) ? Host(id) : static_cast<QWidget*>(frame.get()));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    AddPopupItems(*menu, items, link);
    QPoint where = QCursor::pos();
    // The coordinates are relative to the child's view. A negative one, or an id without a view,
    // leaves the menu at the mouse pointer.
    if (x >= 0 && y >= 0) {
        if (ChildView* view = View(id)) where = view->mapToGlobal(QPoint(x, y));
    }
    menu->popup(where);
}

ChildView* QtUi::View(WindowId id) const {
    const Child* child = Find(id);
    return child ? child->view : nullptr;
}

QWidget* QtUi::Host(WindowId id) const {
    const Child* child = Find(id);
    return child ? HostOf(*child) : nullptr;
}

WindowId QtUi::FocusedChild(Control* control) const {
    QWidget* focus = QApplication::focusWidget();
    // The focus usually sits on a widget inside the view, so the search climbs through the parents
    // until it meets a ChildView.
    for (QWidget* w = focus; w; w = w->parentWidget()) {
        auto* view = qobject_cast<ChildView*>(w);
        // A view may outlive its map entry, as DestroyChild deletes the host later; such a view no
        // longer counts.
        if (!view || !Find(view->Id())) continue;
        if (control) {
            *control = Control::Window;
            // The control starts as Window and is narrowed by these tests. The list's viewport is
            // compared as well as the list itself, since either may be the focus widget.
            if (focus && focus == view->InputWidget()) *control = Control::InputLine;
            if (view->List() && (focus == view->List() || focus == view->List()->viewport()))
                *control = view->Kind() == WindowKind::Channel ? Control::NickList : Control::ListBox;
            if (focus == view->Text()) *control = Control::TextArea;
        }
        return view->Id();
    }
    if (control) *control = Control::Window;
    return WindowId{};
}

// Runs the call on a later turn of the event loop, and only if the child still exists by then.
// Anything queued for a window that has been destroyed is dropped.
void QtUi::Later(WindowId id, std::function<void()> call) {
    QTimer::singleShot(0, this, [this, id, call = std::move(call)] {
        if (Find(id)) call();
    });
}

bool QtUi::CreateChild(WindowId id, const ChildSpec& childSpec) {
    // Refuses an empty id and one that is already in use, before anything is built.
    if (!id || Find(id)) return false;
    auto* view = new ChildView(id, childSpec, link);
    view->SetWindowFont(childSpec.fontFace, childSpec.fontPixelHeight, childSpec.fontWeight);
    if (childSpec.multiLineInput) view->SetMultiLineInput(true);
    Child child;
    child.view = view;
    connect(view, &ChildView::SizeChanged, this, [this, id] { NoteSize(id); });
    // A paint must not run on a width the core has not heard of yet.
    connect(view, &ChildView::AboutToPaint, this, [this, id] { FlushSize(id); });
    const Placement& p = childSpec.placement;
    QWidget* host = nullptr;
    // Read before the new window joins the area, so that the activation can be handed back to this
    // child if the new one opens minimised.
    QMdiSubWindow* previous = frame->Area()->activeSubWindow();
    if (childSpec.onDesktop) {
        auto* desktop = new DesktopWindow(*this, id, view);
        frame->AddWindowAccelerators(desktop);
        child.desktop = desktop;
        host = desktop;
    } else {
        auto* sub = new ChildSubWindow(*this, id);
        sub->setWidget(view);
        frame->Area()->addSubWindow(sub);
        child.sub = sub;
        host = sub;
    }
    host->setWindowTitle(FromBytes(childSpec.title.empty() ? childSpec.name : childSpec.title));
    host->setWindowIcon(KindIcon(childSpec.kind));
    if (p.hasSize) {
        // Stored sizes are raised to at least 50 by 100, so a damaged or tiny value still gives a
        // window that can be seen.
        host->resize(std::max(50, p.width), std::max(100, p.height));
    } else if (!childSpec.onDesktop) {
        const QSize area = frame->Area()->viewport()->size();
        // Two thirds of the visible area, but at least 250 by 150: an area of 900 by 600 gives 600
        // by 400.
        host->resize(std::max(250, area.width() * 2 / 3), std::max(150, area.height() * 2 / 3));
    } else {
        host->resize(640, 400);
    }
    if (p.hasPosition) {
        host->move(p.x, p.y);
    } else if (!childSpec.onDesktop) {
        // Left to itself the MDI area puts a new window in the first free
        // space, which may lie outside the visible area; cascade instead.
        const QSize area = frame->Area()->viewport()->size();
        const int step = CascadeStep();
        // Counts the steps that keep the window inside the area. With an area of 900 by 600, a
        // window of 600 by 400 and a step of 30, the smaller of 10 and 6 plus one gives 7 slots,
        // the last at 180, 180. If the window does not fit, one slot remains.
        const int slotCount =
            std::max(1, std::min((area.width() - host->width()) / step, (area.height() - host->height()) / step) + 1);
        // The new window is already in the list, hence the minus one. With 7 slots the eighth
        // window gets 7 % 7 = 0 and starts again in the corner.
        const int slot = int(frame->Area()->subWindowList().size() - 1) % slotCount;
        host->move(slot * step, slot * step);
    }
    const bool minimised = p.state == ShowState::Minimised;
    // Only a window that is not minimised, opened while the frame is the
    // active application, takes the keyboard focus.
    const bool takesFocus = childSpec.activate && !minimised;
    host->setAttribute(Qt::WA_ShowWithoutActivating, !takesFocus);
    // Entered before the window is shown, because the events that showing causes look the child up
    // by id. The map holds a copy, so later changes go through the iterator and not through the
    // local child.
    auto [it, inserted] = children.emplace(id, child);
    (void)inserted;
    // Taken before the state is applied, so that a child opened maximised or minimised still has a
    // normal rectangle to report.
    it->second.normal = host->geometry();
    // HostStateChanged ignores this id until the value is cleared, as the core asked for the state
    // itself.
    stateBeingSet = id;
    if (child.sub && minimised) {
        // An icon behind the active child. Showing it makes it the active
        // child for a moment, and the area would hand it a maximised
        // child's state: the maximised child would be restored for good.
        QMdiArea* area = frame->Area();
        // The area's option is kept and put back afterwards, since it applies to all its children
        // and not just to this one.
        const bool wasKept = area->testOption(QMdiArea::DontMaximizeSubWindowOnActivation);
        quietCreation = true;
        area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
        ApplyState(host, p.state);
        if (previous && previous != child.sub) area->setActiveSubWindow(previous);
        area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, wasKept);
        quietCreation = false;
    } else if (child.sub) {
        // A new frame child comes on top as the active child, whether or not
        // the frame has the focus (with no window manager it never has).
        ApplyState(host, p.state);
        frame->Area()->setActiveSubWindow(child.sub);
        child.sub->raise();
    } else {
        ApplyState(host, p.state);
        if (takesFocus) {
            child.desktop->raise();
            child.desktop->activateWindow();
        }
    }
    stateBeingSet = {};
    // The state and the size as they are now become the baseline. Later events are compared with
    // them, so the effects of the creation itself are not reported as changes by the user.
    it->second.reportedState = StateOf(host);
    if (takesFocus) view->FocusMain();
    it->second.reportedSize = view->CoreClientSize();
    return true;
}

void QtUi::DestroyChild(WindowId id) {
    auto it = children.find(id);
    if (it == children.end()) return;
    // The entry is copied and erased before the host is touched. Events caused by hiding it, and
    // calls still queued through Later, then find no child and do nothing.
    Child child = it->second;
    children.erase(it);
    QWidget* host = HostOf(child);
    host->hide();
    // Deleted later: this may run inside the host's own close event.
    host->deleteLater();
}

void QtUi::SetTitle(WindowId id, std::string_view title) {
    if (const Child* child = Find(id)) HostOf(*child)->setWindowTitle(FromBytes(title));
}

void QtUi::RenameChild(WindowId id, std::string_view name) {
    if (const Child* child = Find(id)) child->view->SetName(name);
}

void QtUi::SetShowState(WindowId id, ShowState state) {
    Child* child = Find(id);
    if (!child) return;
    // The core knows: no notification back.
    stateBeingSet = id;
    ApplyState(HostOf(*child), state);
    stateBeingSet = {};
    // Read back from the host instead of copied from the argument, so that later changes are
    // compared with what the window really became.
    child->reportedState = StateOf(HostOf(*child));
    // The active child restored from its icon is not activated anew.
    if (child->reportedState != ShowState::Minimised) Later(id, [this, id] { FocusChild(id); });
}

void QtUi::Activate(WindowId id) {
    const Child* child = Find(id);
    if (!child) return;
    if (child->sub) {
        // The area keeps track of the active child for frame windows; for a desktop window the
        // window system has to be asked instead.
        frame->Area()->setActiveSubWindow(child->sub);
        child->sub->raise();
    } else {
        child->desktop->raise();
        child->desktop->activateWindow();
    }
    // The child that was the active one already hears of no activation.
    Later(id, [this, id] { FocusChild(id); });
}

ShowState QtUi::GetShowState(WindowId id) const {
    const Child* child = Find(id);
    return child ? StateOf(HostOf(*child)) : ShowState::Normal;
}

Placement QtUi::GetPlacement(WindowId id) const {
    const Child* child = Find(id);
    if (!child) return Placement{};
    // The last normal rectangle, not the current one: for a maximised child this is the place it
    // returns to when restored, while the state says that it is maximised.
    const QRect r = child->normal;
    return Placement{.x = r.x(),
                     .y = r.y(),
                     .width = r.width(),
                     .height = r.height(),
                     .state = StateOf(HostOf(*child)),
                     .hasPosition = true,
                     .hasSize = true};
}

Size QtUi::ClientSize(WindowId id) const {
    const Child* child = Find(id);
    return child ? child->view->CoreClientSize() : Size{};
}

Size QtUi::FrameClientSize() const {
    // The viewport is the part of the area in which children are visible, and the same measure
    // CreateChild uses for its default sizes.
    const QSize s = frame->Area()->viewport()->size();
    return Size{s.width(), s.height()};
}

void QtUi::InvalidateText(WindowId id) {
    if (const Child* child = Find(id); child && child->view->Text()) child->view->Text()->RequestPaint();
}

void QtUi::TextPrinted(WindowId, std::string_view, int) {
    // The text view paints from the core's buffer; only stream front ends use this.
}

void QtUi::InvalidateIcon(WindowId id) {
    const Child* child = Find(id);
    if (!child) return;
    if (child->sub) {
        // A minimised frame child is a title bar: the mark is drawn over it.
        child->sub->update();
        return;
    }
    // A minimised desktop window is the desktop's: only its icon can carry the mark.
    constexpr int kSize = 32;
    // Drawing starts from a fresh picture of the window's kind each time, so an earlier mark does
    // not stay behind.
    QImage image = KindImage(child->view->Kind(), kSize);
    {
        // The inner block ends the painter before the image is converted below; an image should
        // not be used while a painter is still active on it.
        QPainter painter(&image);
        QtCanvas canvas(painter, child->view->Metrics().Font());
        link.PaintIcon(id, canvas, Rect{0, 0, kSize, kSize});
    }
    HostOf(*child)->setWindowIcon(QIcon(QPixmap::fromImage(image)));
}

void QtUi::SetScrollBar(WindowId id, int maximum, int position) {
    if (const Child* child = Find(id)) child->view->SetScrollBar(maximum, position);
}

const TextMetrics& QtUi::Metrics(WindowId id) const {
    const Child* child = Find(id);
    // An unknown id gets the shared default metrics, so there is an object to refer to either way.
    return child ? static_cast<const TextMetrics&>(child->view->Metrics()) : defaultMetrics;
}

int QtUi::ScrollBarWidth() const { return frame->style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

Rgb QtUi::SystemColour(SystemColourRole role) const {
    const QPalette palette = QApplication::palette();
    QColor c;
    switch (role) {
        case SystemColourRole::WindowText:
            c = palette.color(QPalette::Text);
            break;
        case SystemColourRole::Window:
            c = palette.color(QPalette::Base);
            break;
        case SystemColourRole::AppWorkspace:
            c = palette.color(QPalette::Dark);
            break;  // the MDI area's colour
    }
    return Rgb{std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())};
}

int QtUi::CascadeStep() const {
    const QStyle* style = frame->style();
    // A title bar of 24 and a frame of 4 give a step of 26, which leaves the title of the window
    // below in view. The floor of 8 also keeps CreateChild, which divides by the step, from
    // dividing by zero.
    return std::max(
        8, style->pixelMetric(QStyle::PM_TitleBarHeight) + style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth) - 2);
}

Size QtUi::DesktopSize() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the inside of the frame stands in for the desktop.
    if (!screen) return FrameClientSize();
    const QSize s = screen->availableGeometry().size();
    return Size{s.width(), s.height()};
}

void QtUi::SetInputText(WindowId id, std::string_view text) {
    if (const Child* child = Find(id)) child->view->SetInputString(FromBytes(text));
}

std::string QtUi::InputText(WindowId id) const {
    const Child* child = Find(id);
    return child ? ToBytes(child->view->InputString()) : std::string();
}

std::size_t QtUi::InputCursor(WindowId id) const {
    const Child* child = Find(id);
    if (!child) return 0;
    // Qt counts the cursor in UTF-16 units and the core in bytes, so the text before the cursor is
    // converted and measured: in "né" with the cursor at 2 the result is 3.
    return ToBytes(child->view->InputString().left(child->view->InputCursor())).size();
}

void QtUi::SetInputEnabled(WindowId id, bool enabled) {
    if (const Child* child = Find(id)) child->view->SetInputEnabled(enabled);
}

void QtUi::SetMultiLineInput(WindowId id, bool on) {
    if (const Child* child = Find(id)) child->view->SetMultiLineInput(on);
}

void QtUi::FocusInput(WindowId id) {
    if (const Child* child = Find(id)) child->view->FocusMain();
}

void QtUi::ListChanged(WindowId id, ListChange change) {
    // A view without a list has no model, and the change is then ignored.
    if (const Child* child = Find(id); child && child->view->Model()) child->view->Model()->Apply(change);
}

void QtUi::ShowListView(WindowId id, bool list) {
    if (const Child* child = Find(id)) child->view->ShowListView(list);
}

void QtUi::SetFrameTitle(std::string_view title) { frame->setWindowTitle(FromBytes(title)); }

// True while any window of the program is active, so a desktop child or a dialog counts as well as
// the frame.
bool QtUi::FrameActive() const { return QApplication::activeWindow() != nullptr; }

void QtUi::RaiseFrame() {
    // Only a minimised frame is restored; a maximised one must not shrink because it is raised.
    if (frame->isMinimized()) frame->showNormal();
    frame->show();
    frame->raise();
    frame->activateWindow();
}

void QtUi::ConnectionStateChanged(ConnectionState state) { frame->SetConnectionState(state); }

void QtUi::ToolbarButtonChanged(int slot, const ToolbarButton& button) { frame->Toolbar().SetButton(slot, button); }

void QtUi::SetOnTop(WindowId id, bool onTop) {
    const Child* child = Find(id);
    // Only desktop children can stay on top; for a frame child the call does nothing.
    if (!child || !child->desktop) return;
    QWidget* window = child->desktop;
    // Leaving early when nothing changes spares the window from being hidden and shown again.
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop) return;
    // Changing a window's flags hides it: show it again as it was, without
    // taking the focus.
    const bool shown = window->isVisible();
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (shown) window->show();
    window->setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void QtUi::SetToolbarOptions(const ToolbarOptions& options) { frame->Toolbar().SetOptions(options); }

void QtUi::Beep() { QApplication::beep(); }

bool QtUi::BreakChordHeld() const {
    // Asks for the keys held at this moment, not those of the last event handled, so the chord is
    // noticed even while the event loop is kept waiting. Other modifiers held along with Ctrl and
    // Shift do not matter.
    const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    return mods.testFlag(Qt::ControlModifier) && mods.testFlag(Qt::ShiftModifier);
}

void QtUi::ShowFrame(const Placement& stored) {
    // The stored rectangle is used only if both its parts are there; a size or a position alone
    // falls through to the centred default.
    if (stored.hasSize && stored.hasPosition) {
        // The inside of the frame, as FramePlacement gives it: its outer
        // corner moves with the decoration, which is not known before showing.
        frame->setGeometry(stored.x, stored.y, std::max(100, stored.width), std::max(100, stored.height));
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->availableGeometry();
        // Five sixths of the width and three quarters of the height, centred: a free area of 1920
        // by 1080 at 0, 0 gives 1600 by 810 at 160, 135.
        const int w = s.width() / 2 + s.width() / 3;
        const int h = s.height() / 2 + s.height() / 4;
        frame->setGeometry(s.x() + (s.width() - w) / 2, s.y() + (s.height() - h) / 2, w, h);
    }
    // Noted before the state is applied, while the frame still has its normal rectangle;
    // afterwards it may be maximised or minimised.
    frame->NoteNormalPlacement();
    // A frame that starts minimised should not take the focus. The attribute is cleared right
    // after, so that showing the frame later activates it as usual.
    if (stored.state == ShowState::Minimised) frame->setAttribute(Qt::WA_ShowWithoutActivating, true);
    ApplyState(frame.get(), stored.state);
    frame->setAttribute(Qt::WA_ShowWithoutActivating, false);
}

Placement QtUi::FramePlacement() const {
    // As with GetPlacement, the rectangle is the normal one and only the state is the current one.
    // ShowFrame takes both back in the same form.
    const QRect r = frame->NormalPlacement();
    return Placement{.x = r.x(),
                     .y = r.y(),
                     .width = r.width(),
                     .height = r.height(),
                     .state = StateOf(frame.get()),
                     .hasPosition = true,
                     .hasSize = true};
}

void QtUi::Arrange(Arrangement arrangement) {
    switch (arrangement) {
        case Arrangement::Tile:
            frame->Tile();
            break;
        case Arrangement::Cascade:
            frame->Cascade();
            break;
        case Arrangement::ArrangeIcons:
            frame->ArrangeIcons();
            break;
    }
}

void QtUi::RequestFrameClose() { frame->close(); }

void QtUi::SetWindowFont(WindowId id, std::string_view face, int pixelHeight, int weight) {
    if (const Child* child = Find(id)) child->view->SetWindowFont(face, pixelHeight, weight);
}

void QtUi::SetNickListWidth(WindowId id, int width) {
    if (const Child* child = Find(id)) child->view->SetNickListWidth(width);
}

void QtUi::ShowList(WindowId id, bool shown) {
    if (const Child* child = Find(id); child && child->view->List()) child->view->List()->setVisible(shown);
}

void QtUi::HostCloseRequested(WindowId id) {
    if (!Find(id)) return;
    // The core decides: if it returns false the window stays open. DestroyChild looks the id up
    // again, so it does no harm if the child went away during the call.
    if (link.CloseRequested(id)) DestroyChild(id);
}

void QtUi::HostStateChanged(WindowId id) {
    Child* child = Find(id);
    // The states a window passes through while the core sets one are not
    // the user's: reported late, they would undo what the core did since.
    if (!child || id == stateBeingSet) return;
    const ShowState state = StateOf(HostOf(*child));
    // Qt can announce a state change that makes no difference here; only a real move between the
    // three states goes on to the core.
    if (state == child->reportedState) return;
    child->reportedState = state;
    Later(id, [this, id, state] { link.ShowStateChanged(id, state); });
    if (state != ShowState::Minimised) {
        // NoteSize skips minimised windows, so a size that changed in the meantime is picked up
        // here, once the window is back.
        NoteSize(id);
        // Restoring the active child from its icon activates nothing anew.
        Later(id, [this, id] { FocusChild(id); });
    }
}

void QtUi::HostActivated(WindowId id) {
    // Both calls only queue work, so the caller can go on looping over the children. The core is
    // told first and the focus is moved after that.
    Later(id, [this, id] { link.Activated(id); });
    Later(id, [this, id] { FocusChild(id); });
}

void QtUi::FocusChild(WindowId id) {
    const Child* child = Find(id);
    if (!child) return;
    QWidget* host = HostOf(*child);
    // Only the child that is still the active one, and not as an icon.
    if (host->isMinimized() || !host->isVisible()) return;
    if (child->sub && frame->Area()->activeSubWindow() != child->sub) return;
    if (child->desktop && !child->desktop->isActiveWindow()) return;
    // A click on the nick list or the input line keeps the focus there.
    const QWidget* focus = QApplication::focusWidget();
    ChildView* view = child->view;
    // Moving the focus to the main control here would undo the click that has just activated the
    // window.
    if (focus &&
        (focus == view->InputWidget() || (view->List() && view->List()->isAncestorOf(focus)) || focus == view->List()))
        return;
    view->FocusMain();
}

void QtUi::PaintMinimisedMark(WindowId id, QWidget& host) {
    const Child* child = Find(id);
    if (!child) return;
    // Qt lets a widget be painted only during its own paint event, so this has to be called from
    // there. The mark may cover the whole host and is given in the host's coordinates.
    QPainter painter(&host);
    QtCanvas canvas(painter, child->view->Metrics().Font());
    link.PaintIcon(id, canvas, Rect{0, 0, host.width(), host.height()});
}

void QtUi::HostMoved(WindowId id) {
    Child* child = Find(id);
    if (!child) return;
    QWidget* host = HostOf(*child);
    // Only a window that is neither minimised nor maximised updates the rectangle, so GetPlacement
    // goes on giving the place to restore to.
    if (!host->isMinimized() && !host->isMaximized()) child->normal = host->geometry();
    NoteSize(id);
}

void QtUi::NoteSize(WindowId id) {
    Child* child = Find(id);
    // One pending report is enough: FlushSize reads the size when it runs, so a drag through 600,
    // 610 and 640 can end in a single report of 640.
    if (!child || child->sizePending) return;
    // A minimised window keeps the width its text was cut for.
    if (HostOf(*child)->isMinimized()) return;
    if (child->view->CoreClientSize() == child->reportedSize) return;
    child->sizePending = true;
    Later(id, [this, id] { FlushSize(id); });
}

void QtUi::FlushSize(WindowId id) {
    Child* child = Find(id);
    // Called both from the queue and just before a paint. Whichever comes first clears the flag,
    // and the other then returns here.
    if (!child || !child->sizePending) return;
    child->sizePending = false;
    const Size size = child->view->CoreClientSize();
    // The size may have gone back to the reported one since NoteSize queued this, and then there
    // is nothing to tell.
    if (size == child->reportedSize) return;
    // Stored before the core is called, so that a size change noted during the call is compared
    // with the new value. The child is not touched afterwards, as the core may destroy it in that
    // call.
    child->reportedSize = size;
    link.Resized(id, size);
}

}  // namespace zolv
