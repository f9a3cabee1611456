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
#include "QtText.h"

namespace zolv {

namespace {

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

ChildView::ChildView(WindowId id, const ChildSpec& spec, CoreLink& link, QWidget* parent)
    : QWidget(parent), id(id), kind(spec.kind), name(spec.name), onDesktop(spec.onDesktop), link(link) {
    setObjectName(FromBytes(spec.name));
    controls.inputLine = spec.hasInputLine;
    controls.nickList = spec.hasNickList;
    controls.listBox = spec.hasListBox && !spec.hasNickList;
    controls.scrollBar = HasScrollBar(spec.kind);
    controls.textArea = !controls.listBox || spec.kind == WindowKind::Links;

    if (controls.textArea) {
        text = new TextView(id, link, metrics, this);
        connect(text, &TextView::AboutToPaint, this, &ChildView::AboutToPaint);
    }
    if (controls.scrollBar) {
        scrollBar = new QScrollBar(Qt::Vertical, this);
        scrollBar->setRange(0, 0);
        scrollBar->setFocusPolicy(Qt::NoFocus);
        connect(scrollBar, &QScrollBar::actionTriggered, this, &ChildView::OnScrollAction);
    }
    if (controls.inputLine) {
        input = new InputLine(id, link, this);
        input->setFont(metrics.Font());
        input->setText(FromBytes(spec.inputText));
    }
    if (controls.nickList || controls.listBox) {
        list = new QListView(this);
        model = new ListModel(id, link, list);
        list->setModel(model);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setUniformItemSizes(true);  // channel lists run to thousands of rows
        list->setFont(metrics.Font());
        list->installEventFilter(this);
        list->viewport()->installEventFilter(this);
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            std::vector<int> rows;
            for (const QModelIndex& index : list->selectionModel()->selectedIndexes()) rows.push_back(index.row());
            std::sort(rows.begin(), rows.end());
            this->link.ListSelectionChanged(this->id, rows);
        });
        connect(list, &QListView::doubleClicked, this,
                [this](const QModelIndex& index) { this->link.ListActivated(this->id, index.row()); });
        // The links window shows its list only once it is filled.
        if (spec.kind == WindowKind::Links) list->hide();
    }
    nickListWidth = spec.nickListWidth;
    if (controls.nickList && nickListWidth <= 0) SetNickListWidth(0);
    setAcceptDrops(spec.acceptsDrops);
    setFocusPolicy(Qt::StrongFocus);
    LayOut();
}

ChildView::~ChildView() = default;

int ChildView::InputHeight() const {
    if (!input) return 0;
    return std::max(input->sizeHint().height(), CoreInputHeight());
}

int ChildView::CoreInputHeight() const { return metrics.Height() + 1 + 2; }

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
    metrics.SetFont(face, pixelHeight, weight);
    if (input) input->setFont(metrics.Font());
    if (list) list->setFont(metrics.Font());
    LayOut();
    if (text) text->update();
}

void ChildView::LayOut() {
    const int scrollWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    geometry = LayOutChild(controls, width(), height(), InputHeight(), scrollWidth, nickListWidth);
    if (text) text->setGeometry(geometry.textArea);
    if (scrollBar) scrollBar->setGeometry(geometry.scrollBar);
    if (input) input->setGeometry(geometry.inputLine);
    if (list) list->setGeometry(controls.nickList ? geometry.nickList : geometry.listBox);
}

void ChildView::resizeEvent(QResizeEvent*) {
    LayOut();
    emit SizeChanged();
}

void ChildView::SetScrollBar(int maximum, int position) {
    if (!scrollBar) return;
    // The core's own settings must not come back to it as scroll requests.
    const QSignalBlocker blocker(scrollBar);
    scrollBar->setSingleStep(1);
    scrollBar->setRange(0, std::max(0, maximum));
    scrollBar->setValue(position);
    scrollBar->setPageStep(std::max(1, text ? text->height() / std::max(1, metrics.Height() + 1) : 1));
}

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
    const int thumb = scrollBar->sliderPosition();
    link.Scroll(id, request, thumb);
    // The position is the core's to set: put the slider back to what it said
    // (SetScrollBar during the call moved the value) before Qt applies its own.
    scrollBar->setSliderPosition(scrollBar->value());
}

Control ChildView::ListControl() const { return controls.nickList ? Control::NickList : Control::ListBox; }

bool ChildView::eventFilter(QObject* watched, QEvent* event) {
    if (!list) return false;
    if (watched == list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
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
                return false;
        }
        // Space would toggle the selection; it opens the popup instead.
        return link.KeyDown(id, ListControl(), k) || k.key == Key::Space;
    }
    if (watched == list->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            const QPoint p = list->viewport()->mapTo(this, mouse->position().toPoint());
            link.ContextMenu(id, ListControl(), p.x(), p.y(), false);
            return true;
        }
    }
    return false;
}

void ChildView::dragEnterEvent(QDragEnterEvent* event) {
    if (!LocalFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void ChildView::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void ChildView::dropEvent(QDropEvent* event) {
    const std::vector<std::string> files = LocalFiles(event->mimeData());
    if (files.empty()) return;
    const QPoint p = event->position().toPoint();
    Control where = text && geometry.textArea.contains(p) ? Control::TextArea : Control::Window;
    int row = -1;
    if (list && list->geometry().contains(p)) {
        where = ListControl();
        row = list->indexAt(list->viewport()->mapFrom(this, p)).row();
    }
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier) ||
                       QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    event->acceptProposedAction();
    link.FilesDropped(id, where, row, files, shift);
}

void ChildView::FocusMain() {
    if (input && input->isEnabled()) {
        input->setFocus();
    } else if (list && list->isVisible()) {
        list->setFocus();
    } else {
        setFocus();
    }
}

}  // namespace zolv
