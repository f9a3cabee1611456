// ChildView.cpp: a child window's controls, their layout and the events they forward.
#include "ChildView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListView>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QUrl>
#include <algorithm>

#include "InputLine.h"
#include "ListModel.h"
#include "MultiLineInput.h"
#include "QtText.h"

namespace zolv {

namespace {

// Builds the controls of one child window, lays them out and passes the user's actions to the core
// through CoreLink, tagged with the window's id. A control that the window lacks is a null
// pointer, so code here tests before use. LayOut places everything from the current size, font and
// nick list width and has to run after any of these changes. Scrolling goes both ways: user
// actions go out as requests, and the core answers through SetScrollBar, whose values reach the
// bar by way of a throttle.
bool HasScrollBar(WindowKind kind) {
    switch (kind) {
        case WindowKind::Status:
        case WindowKind::Channel:
        case WindowKind::Query:
        case WindowKind::Finger:
        case WindowKind::Links:
            return true;
        default:
            return false;
    }
}

std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> files;
    if (!data->hasUrls()) return files;
    // Browsers drop web addresses too; only files on this machine are meant.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files.push_back(ToBytes(url.toLocalFile()));
    return files;
}

}  // namespace

// The flags in `controls` are settled first, because the creation of the widgets and LayOut both
// go by them.
ChildView::ChildView(WindowId id, const ChildSpec& childSpec, CoreLink& link, QWidget* parent)
    : QWidget(parent),
      id(id),
      kind(childSpec.kind),
      name(childSpec.name),
      onDesktop(childSpec.onDesktop),
      link(link),
      scrollThrottle(this, [this] { ApplyScrollBar(); }) {
    setObjectName(FromBytes(childSpec.name));
    controls.inputLine = childSpec.hasInputLine;
    controls.nickList = childSpec.hasNickList;
    // Nick list and list box share the one `list` widget, so the nick list wins if both are asked
    // for.
    controls.listBox = childSpec.hasListBox && !childSpec.hasNickList;
    controls.scrollBar = HasScrollBar(childSpec.kind);
    // A list box normally replaces the text. The links window has both, and ShowListView switches
    // between them.
    controls.textArea = !controls.listBox || childSpec.kind == WindowKind::Links;

    if (controls.textArea) {
        text = new TextView(id, link, metrics, this);
        connect(text, &TextView::AboutToPaint, this, &ChildView::AboutToPaint);
    }
    if (controls.scrollBar) {
        scrollBar = new QScrollBar(Qt::Vertical, this);
        scrollBar->setRange(0, 0);
        scrollBar->setSingleStep(1);
        // The bar paints all of its area: the window behind it, frame and
        // title, need no repaint when it moves.
        scrollBar->setAttribute(Qt::WA_OpaquePaintEvent);
        // A click on the bar leaves the keyboard focus where it was.
        scrollBar->setFocusPolicy(Qt::NoFocus);
        connect(scrollBar, &QScrollBar::actionTriggered, this, &ChildView::OnScrollAction);
    }
    if (controls.inputLine) {
        input = new InputLine(id, link, this);
        input->setFont(metrics.Font());
        input->setText(FromBytes(childSpec.inputText));
        WatchInput();
    }
    if (controls.nickList || controls.listBox) {
        list = new QListView(this);
        model = new ListModel(id, link, list);
        list->setModel(model);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setUniformItemSizes(true);  // channel lists run to thousands of rows
        list->setFont(metrics.Font());
        // Both filters are needed: keys arrive at the list itself, mouse presses at its viewport.
        list->installEventFilter(this);
        list->viewport()->installEventFilter(this);
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            std::vector<int> rows;
            for (const QModelIndex& index : list->selectionModel()->selectedIndexes()) rows.push_back(index.row());
            // The selection model promises no order of its indexes; the core gets the rows
            // ascending.
            std::sort(rows.begin(), rows.end());
            this->link.ListSelectionChanged(this->id, rows);
        });
        connect(list, &QListView::doubleClicked, this,
                [this](const QModelIndex& index) { this->link.ListActivated(this->id, index.row()); });
        // The links window shows its list only once it is filled.
        if (childSpec.kind == WindowKind::Links) list->hide();
    }
    nickListWidth = childSpec.nickListWidth;
    // Without a given width one is worked out from the font, which needs `metrics` and the style
    // but no finished layout.
    if (controls.nickList && nickListWidth <= 0) SetNickListWidth(0);
    setAcceptDrops(childSpec.acceptsDrops);
    setFocusPolicy(Qt::StrongFocus);
    LayOut();
}

ChildView::~ChildView() = default;

void ChildView::SetName(std::string_view newName) {
    name = std::string(newName);
    setObjectName(FromBytes(name));
}

// The height on screen: whatever the style wants, but not less than the core reckons with, and 0
// without an input box. With a font height of 15, the core's figure is 16 + 2 = 18 for one line
// and 32 + 2 = 34 for two.
int ChildView::InputHeight() const {
    if (multiInput) {
        // Two lines of text inside the box's frame.
        const int frame = 2 * multiInput->frameWidth() + 2 * int(multiInput->document()->documentMargin());
        return std::max(2 * (metrics.Height() + 1) + frame, CoreInputHeight());
    }
    if (!input) return 0;
    return std::max(input->sizeHint().height(), CoreInputHeight());
}

// The core doubles the line for the two-line box.
int ChildView::CoreInputHeight() const { return (multiInput ? 2 : 1) * (metrics.Height() + 1) + 2; }

// Null for a window without an input line. While SetMultiLineInput swaps the boxes both exist for
// a moment, and the two-line one takes precedence.
QWidget* ChildView::InputWidget() const {
    if (multiInput) return multiInput;
    return input;
}

QString ChildView::InputString() const {
    if (multiInput) return multiInput->Text();
    return input ? input->text() : QString();
}

int ChildView::InputCursor() const {
    if (multiInput) return multiInput->textCursor().position();
    return input ? input->cursorPosition() : 0;
}

void ChildView::SetInputString(const QString& text) {
    if (multiInput) {
        multiInput->SetText(text);
    } else if (input) {
        input->setText(text);
        // The cursor goes behind the new text, without selecting it.
        input->end(false);
    }
}

void ChildView::SetInputEnabled(bool enabled) {
    if (QWidget* box = InputWidget()) box->setEnabled(enabled);
}

void ChildView::SetMultiLineInput(bool on) {
    // The status window and windows without an input line keep what they have.
    if (!controls.inputLine || kind == WindowKind::Status || on == (multiInput != nullptr)) return;
    // Focus, enabled state and text are read from the old box here, before it is deleted, and
    // carried over to the new one.
    QWidget* old = InputWidget();
    const bool hadFocus = old && old->hasFocus();
    const bool enabled = !old || old->isEnabled();
    const QString text = InputString();
    if (on) {
        multiInput = new MultiLineInput(id, link, this);
        multiInput->setFont(metrics.Font());
        multiInput->SetText(text);
        delete input;
        input = nullptr;
    } else {
        input = new InputLine(id, link, this);
        input->setFont(metrics.Font());
        // The one-line box cannot hold line ends.
        QString flat = text;
        flat.replace(u'\n', u' ');
        input->setText(flat);
        delete multiInput;
        multiInput = nullptr;
    }
    // The new box has neither Backtab handler nor event filter yet; without this call files
    // dropped on it would not reach the core.
    WatchInput();
    InputWidget()->setEnabled(enabled);
    // A child created after its parent was shown stays hidden until it is shown itself.
    InputWidget()->show();
    LayOut();
    // The view's own size is unchanged, so no resizeEvent will report that the text area became
    // higher or lower.
    emit SizeChanged();
    // Focus comes last, when the box is visible and its enabled state is set; a disabled widget
    // does not take it.
    if (hadFocus) InputWidget()->setFocus();
}

void ChildView::WatchInput() {
    // Visibility is tested when the key is pressed, not now, as the list can be shown or hidden
    // later.
    auto toList = [this] {
        if (list && list->isVisible()) list->setFocus();
    };
    if (input) {
        input->onBacktab = toList;
        input->installEventFilter(this);
    }
    if (multiInput) {
        multiInput->onBacktab = toList;
        // Drags over a scrolling text box arrive at its viewport, so the filter sits there;
        // eventFilter compares against the same object.
        multiInput->viewport()->installEventFilter(this);
    }
}

Size ChildView::CoreClientSize() const {
    // The core reckons its text area from the client size with an input line
    // of one display line plus a two-pixel frame; the real edit box is as tall
    // as the style wants, so the size reported is the one that makes the
    // core's text area exactly the text view.
    if (!controls.textArea) return Size{width(), height()};
    const int extra = input ? CoreInputHeight() : 0;
    return Size{width(), geometry.textArea.height() + extra};
}

void ChildView::SetNickListWidth(int width) {
    // Zero or less asks for a default: ten sample letters, wide and narrow, plus a scroll bar and
    // 3 pixels. With W 12 and I 4 wide and a scroll bar of 16 that is 16 + 88 + 3 = 107.
    if (width <= 0) {
        const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        int text = 0;
        for (char c : std::string_view("WIWIWIWIWW")) text += metrics.CharWidth(char32_t(c));
        width = scroll + text + 3;
    }
    nickListWidth = width;
    LayOut();
}

void ChildView::SetWindowFont(std::string_view face, int pixelHeight, int weight) {
    // The metrics change first, because the controls take their font from them and LayOut the
    // input height.
    metrics.SetFont(face, pixelHeight, weight);
    if (input) input->setFont(metrics.Font());
    if (multiInput) multiInput->setFont(metrics.Font());
    if (list) list->setFont(metrics.Font());
    LayOut();
    // If the text view keeps its size, the layout alone would not make it paint again in the new
    // font.
    if (text) text->update();
}

void ChildView::ShowListView(bool on) {
    // Only a window with both views can switch; in one with a single view this does nothing.
    if (!list || !text) return;
    list->setVisible(on);
    text->setVisible(!on);
    // The scroll bar belongs to the text and disappears with it.
    if (scrollBar) scrollBar->setVisible(!on);
}

void ChildView::LayOut() {
    const int scrollWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    geometry = LayOutChild(controls, width(), height(), InputHeight(), scrollWidth, nickListWidth);
    if (text) text->setGeometry(geometry.textArea);
    if (scrollBar) scrollBar->setGeometry(geometry.scrollBar);
    if (QWidget* box = InputWidget()) box->setGeometry(geometry.inputLine);
    if (list) list->setGeometry(controls.nickList ? geometry.nickList : geometry.listBox);
}

void ChildView::resizeEvent(QResizeEvent*) {
    LayOut();
    // Sent after the layout, since CoreClientSize reads the geometry that LayOut has just stored.
    emit SizeChanged();
}

void ChildView::SetScrollBar(int maximum, int position) {
    if (!scrollBar) return;
    // The maximum is made non-negative first, because clamp needs an upper bound that is not below
    // the lower one.
    scrollMaximum = std::max(0, maximum);
    scrollPosition = std::clamp(position, 0, scrollMaximum);
    // Every printed line sets the range; a bar that already shows it is
    // not touched, so it is not painted again.
    if (!scrollThrottle.Pending() && scrollBar->maximum() == scrollMaximum && scrollBar->value() == scrollPosition)
        return;
    // ApplyScrollBar reads the two fields when it runs, so it shows the latest values however many
    // calls came before it.
    scrollThrottle.Request();
}

void ChildView::ApplyScrollBar() {
    // The core's own settings must not come back to it as scroll requests.
    const QSignalBlocker blocker(scrollBar);
    // A page is the number of whole lines in the text view, at least 1: 330 pixels at a font
    // height of 15 give 330 / 16 = 20.
    const int page = std::max(1, text ? text->height() / std::max(1, metrics.Height() + 1) : 1);
    if (scrollBar->pageStep() != page) scrollBar->setPageStep(page);
    // The range goes before the value, as Qt would cut a value beyond the old maximum.
    if (scrollBar->minimum() != 0 || scrollBar->maximum() != scrollMaximum) scrollBar->setRange(0, scrollMaximum);
    if (scrollBar->value() != scrollPosition) scrollBar->setValue(scrollPosition);
}

// Qt emits this signal after moving the slider position but before changing the value, which
// leaves room to ask the core first.
void ChildView::OnScrollAction(int action) {
    ScrollRequest request;
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            request = ScrollRequest::LineDown;
            break;
        case QAbstractSlider::SliderSingleStepSub:
            request = ScrollRequest::LineUp;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            request = ScrollRequest::PageDown;
            break;
        case QAbstractSlider::SliderPageStepSub:
            request = ScrollRequest::PageUp;
            break;
        case QAbstractSlider::SliderToMinimum:
            request = ScrollRequest::Top;
            break;
        case QAbstractSlider::SliderToMaximum:
            request = ScrollRequest::Bottom;
            break;
        case QAbstractSlider::SliderMove:
            request = ScrollRequest::Thumb;
            break;
        default:
            return;
    }
    // For a drag this is where the user holds the thumb; value() may still be the old position.
    const int thumb = scrollBar->sliderPosition();
    link.Scroll(id, request, thumb);
    scrollThrottle.Flush();  // the user waits to see where the core put it
    // The position is the core's to set: put the slider back to what it said
    // (SetScrollBar during the call moved the value) before Qt applies its own.
    scrollBar->setSliderPosition(scrollBar->value());
}

Control ChildView::ListControl() const { return controls.nickList ? Control::NickList : Control::ListBox; }

// True swallows the event, false lets the watched widget handle it as usual. The input box is
// tested first, since a window can have one without having a list.
bool ChildView::eventFilter(QObject* watched, QEvent* event) {
    if ((input && watched == input) || (multiInput && watched == multiInput->viewport()))
        return FilesEvent(event, static_cast<QWidget*>(watched));
    if (!list) return false;
    if (watched == list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Backtab) {
            FocusMain();
            return true;
        }
        if (key->key() == Qt::Key_Menu) {
            // Opened from the keyboard there is no mouse point, so both coordinates are -1 and the
            // last argument is true.
            link.ContextMenu(id, ListControl(), -1, -1, true);
            return true;
        }
        KeyEvent k{.shift = key->modifiers().testFlag(Qt::ShiftModifier),
                   .ctrl = key->modifiers().testFlag(Qt::ControlModifier),
                   .alt = key->modifiers().testFlag(Qt::AltModifier),
                   .repeat = key->isAutoRepeat()};
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                k.key = Key::Enter;
                break;
            case Qt::Key_Space:
                k.key = Key::Space;
                break;
            case Qt::Key_Insert:
                k.key = Key::Insert;
                break;
            case Qt::Key_Delete:
                k.key = Key::Delete;
                break;
            default:
                // Other keys, such as the arrows, stay with the list, which moves its selection by
                // them.
                return false;
        }
        // Space would toggle the selection; it opens the popup instead.
        return link.KeyDown(id, ListControl(), k) || k.key == Key::Space;
    }
    if (watched == list->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            // The press is in viewport coordinates, while the core is given a point in this view.
            const QPoint p = list->viewport()->mapTo(this, mouse->position().toPoint());
            link.ContextMenu(id, ListControl(), p.x(), p.y(), false);
            // The list never sees the right press, so it does not change the selection by itself.
            return true;
        }
    }
    return false;
}

void ChildView::dragEnterEvent(QDragEnterEvent* event) {
    if (!LocalFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

// No second look at the data: Qt sends moves only to a widget that accepted the enter event.
void ChildView::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

bool ChildView::FilesEvent(QEvent* event, QWidget* over) {
    // Files dropped on the input box are the window's, not text to insert.
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so the cast holds for both cases.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            // The filter sits on the box, whose own drop setting is separate, so the view's
            // setting is asked here. False leaves a drag of plain text to the box.
            if (LocalFiles(drag->mimeData()).empty() || !acceptDrops()) return false;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const std::vector<std::string> files = LocalFiles(drop->mimeData());
            if (files.empty() || !acceptDrops()) return false;
            drop->acceptProposedAction();
            // The drop position is relative to the box and is mapped to this view, as DropOn
            // expects.
            DropOn(files, over->mapTo(this, drop->position().toPoint()), drop->modifiers().testFlag(Qt::ShiftModifier),
                   true);
            return true;
        }
        default:
            return false;
    }
}

void ChildView::dropEvent(QDropEvent* event) {
    const std::vector<std::string> files = LocalFiles(event->mimeData());
    if (files.empty()) return;
    event->acceptProposedAction();
    DropOn(files, event->position().toPoint(), event->modifiers().testFlag(Qt::ShiftModifier), false);
}

void ChildView::DropOn(const std::vector<std::string>& files, QPoint p, bool shift, bool onInput) {
    // Shift counts if either the event or the keyboard's present state reports it.
    shift = shift || QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    Control where = onInput                                 ? Control::InputLine
                    : text && geometry.textArea.contains(p) ? Control::TextArea
                                                            : Control::Window;
    // Stays -1 unless the drop hits a list item; an invalid index also gives row -1.
    int row = -1;
    if (!onInput && list && list->isVisible() && list->geometry().contains(p)) {
        where = ListControl();
        // indexAt expects viewport coordinates, not those of this view.
        const QModelIndex index = list->indexAt(list->viewport()->mapFrom(this, p));
        row = index.row();
        // The nick under the point becomes the only one selected, Shift or not.
        if (index.isValid()) {
            list->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
            // NoUpdate moves only the current item, so the selection made in the line before stays
            // as it is.
            list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        } else {
            list->clearSelection();
        }
    }
    // The selection was changed before this call, so its signal has already told the core which
    // nick the files are for.
    link.FilesDropped(id, where, row, files, shift);
}

void ChildView::FocusMain() {
    // A disabled input box is passed over, since it could not take the focus; next comes a visible
    // list, and finally the view itself.
    if (QWidget* box = InputWidget(); box && box->isEnabled()) {
        box->setFocus();
    } else if (list && list->isVisible()) {
        list->setFocus();
    } else {
        setFocus();
    }
}

}  // namespace zolv
