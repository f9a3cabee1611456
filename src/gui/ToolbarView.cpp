// ToolbarView.cpp: the frame's toolbar: buttons drawn from the core's slots,
// their tooltips and the About button's jokes.
#include "ToolbarView.h"

#include <QCursor>
#include <QEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QToolButton>
#include <QToolTip>

namespace zolv {

namespace {

// The images by index; the spare images of a slot follow it.
constexpr const char* kImageFiles[ToolbarView::kSlots] = {
    "connect", "disconnect",  nullptr,  "setup",      "options",     nullptr,         "folder",          "list",
    nullptr,   "aliases",     "popups", "remote-off", "remote-both", "remote-events", "remote-commands", nullptr,
    "finger",  "finger-busy", "timer",  nullptr,      "dcc-send",    "dcc-chat",      "dcc-options",     nullptr,
    "notify",  "notify-lit",  "url",    "url-lit",    nullptr,       "tile",          "cascade",         "arrange",
    nullptr,   "help",        "about",
};

// A tooltip shown within this time of the last one needs no delay.
constexpr qint64 kQuickTooltipMs = 1000;
// The index of "about" in the table above, counted from 0 with the nullptr entries included. The
// right-click joke hangs on it, so moving that entry means changing this number.
constexpr int kAboutSlot = 34;

}  // namespace

// SetButton passes an index from the button's record, so the range is tested before the table is
// read. Index 0 gives ":/toolbar/connect.svg"; 2, -1 and 35 give an empty string.
QString ToolbarView::ImageFile(int image) {
    if (image < 0 || image >= kSlots || !kImageFiles[image]) return {};
    return QString(":/toolbar/%1.svg").arg(kImageFiles[image]);
}

ToolbarView::ToolbarView(CoreLink& link, QWidget* parent) : QToolBar(parent), link(link) {
    setObjectName("toolbar");
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(16, 16));
    // The frame's own toolbar menu would offer to hide it; the option does.
    setContextMenuPolicy(Qt::PreventContextMenu);
    toggleViewAction()->setVisible(false);
    delay.setSingleShot(true);
    // The pointer may have left during the wait, so its position is checked again. The text is
    // read now and not when the hover began, so a tooltip changed by SetButton in between shows in
    // its new form.
    connect(&delay, &QTimer::timeout, this, [this] {
        if (described >= 0 && rect().contains(mapFromGlobal(QCursor::pos())))
            ShowTooltip(QString::fromStdString(buttons[std::size_t(described)].tooltip));
    });
    for (int slot = 0; slot < kSlots; ++slot) {
        // The separators sit where the table has no image.
        if (!kImageFiles[slot]) {
            // The separator fills its slot's entry, so slot numbers index slotActions directly and
            // no entry stays null.
            slotActions[std::size_t(slot)] = addSeparator();
            continue;
        }
        QAction* action = new QAction(this);
        slotActions[std::size_t(slot)] = action;
        // The command is looked up at the click, so SetButton can change what a button sends
        // without a new connection.
        connect(action, &QAction::triggered, this, [this, slot] {
            HideTooltip();
            this->link.ToolbarCommand(buttons[std::size_t(slot)].command);
        });
        addAction(action);
        // The toolbar makes the button's widget in addAction, so the filter can be installed only
        // after it. It feeds the hover and right-click handling in eventFilter.
        if (QWidget* widget = widgetForAction(action)) widget->installEventFilter(this);
    }
}

// Null for a separator slot, whose widget is not a QToolButton. The slot itself is not
// range-checked.
QToolButton* ToolbarView::SlotButton(int slot) const {
    return qobject_cast<QToolButton*>(widgetForAction(slotActions[std::size_t(slot)]));
}

void ToolbarView::SetButton(int slot, const ToolbarButton& button) {
    if (slot < 0 || slot >= kSlots) return;
    ToolbarButton& old = buttons[std::size_t(slot)];
    QAction* action = slotActions[std::size_t(slot)];
    if (!kImageFiles[slot]) {
        old = button;
        return;
    }
    // The old record is still needed for this comparison, so it is overwritten only at the end.
    // The null test makes sure the first call sets an icon even when the image number equals the
    // default one.
    if (old.image != button.image || action->icon().isNull()) action->setIcon(QIcon(ImageFile(button.image)));
    action->setVisible(!button.Has(ToolbarButton::Hidden));
    action->setEnabled(button.Has(ToolbarButton::Enabled));
    // A button without the check style still becomes checkable while it is marked Checked, since
    // the checked state counts only on a checkable action.
    const bool checkable = (button.style & ToolbarButton::CheckButton) != 0 || button.Has(ToolbarButton::Checked);
    action->setCheckable(checkable);
    if (checkable) action->setChecked(button.Has(ToolbarButton::Checked));
    // Qt's own tooltips stay off; the toolbar shows its own with its delay.
    action->setToolTip({});
    action->setText(QString::fromStdString(button.tooltip));
    old = button;
    // Redraws a tooltip that is already visible for this slot. One still waiting for its delay
    // needs nothing, as the timer reads the stored text.
    if (slot == described && !shownText.isEmpty()) ShowTooltip(QString::fromStdString(button.tooltip));
}

void ToolbarView::SetOptions(const ToolbarOptions& newOptions) {
    options = newOptions;
    setVisible(options.shown);
    if (!options.tooltips) HideTooltip();
}

int ToolbarView::SlotOf(QObject* widget) const {
    for (int slot = 0; slot < kSlots; ++slot)
        if (widgetForAction(slotActions[std::size_t(slot)]) == widget) return slot;
    return -1;
}

// Returning true swallows the event: the ToolTip event, so Qt shows none of its own, and a right
// press, so the button never reacts to it. Enter and the other presses are noted here and still
// reach the button.
bool ToolbarView::eventFilter(QObject* watched, QEvent* event) {
    const int slot = SlotOf(watched);
    if (slot < 0) return QToolBar::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::ToolTip:
            return true;
        case QEvent::Enter:
            Hover(slot);
            break;
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) {
                if (slot == kAboutSlot && options.tooltips) {
                    described = slot;
                    ShowTooltip(QString::fromStdString(link.ToolbarJoke()));
                }
                return true;
            }
            // A click hides the tooltip, and the next one waits its delay.
            HideTooltip();
            // Set after HideTooltip, which may have put the offset back to 0. With 2000 ms added,
            // the age is above the 1000 ms limit at once, so Hover takes the delayed path.
            visibleOffsetMs = 2 * kQuickTooltipMs;
            break;
        }
        default:
            break;
    }
    return QToolBar::eventFilter(watched, event);
}

void ToolbarView::leaveEvent(QEvent* event) {
    // Forgetting the slot lets a return to the same button count as a new hover.
    described = -1;
    delay.stop();
    HideTooltip();
    QToolBar::leaveEvent(event);
}

// Shows the text at once while a tooltip is visible or was until shortly before, and otherwise
// starts the delay. A tooltip hidden 400 ms ago gives 400 + 0 <= 1000 and no wait; one hidden 1500
// ms ago waits.
void ToolbarView::Hover(int slot) {
    if (!options.tooltips || slot == described) return;
    described = slot;
    const QString text = QString::fromStdString(buttons[std::size_t(slot)].tooltip);
    const bool recent =
        !shownText.isEmpty() || (sinceVisible.isValid() && sinceVisible.elapsed() + visibleOffsetMs <= kQuickTooltipMs);
    if (recent) {
        delay.stop();
        ShowTooltip(text);
    } else {
        HideTooltip();
        delay.start(options.tooltipDelayMs);
    }
}

void ToolbarView::ShowTooltip(const QString& text) {
    if (!options.tooltips || described < 0) return;
    shownText = text;
    QWidget* anchor = widgetForAction(slotActions[std::size_t(described)]);
    // A third of the way along the button's lower edge: 8 pixels in for a button 24 wide.
    const QPoint at = anchor ? anchor->mapToGlobal(QPoint(anchor->width() / 3, anchor->height())) : QCursor::pos();
    QToolTip::showText(at, shownText, anchor);
    sinceVisible.start();
    visibleOffsetMs = 0;
}

void ToolbarView::HideTooltip() {
    // Leaving early keeps the clock untouched. Restarting it when nothing was visible would make
    // the next hover look recent and skip its delay.
    if (shownText.isEmpty()) return;
    shownText.clear();
    QToolTip::hideText();
    sinceVisible.start();
    visibleOffsetMs = 0;
}

}  // namespace zolv
