// InputLine.cpp: the input line, its paste paths and the keys it hands to the core.
#include "InputLine.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

#include "QtText.h"

namespace zolv {

InputLine::InputLine(WindowId id, CoreLink& link, QWidget* parent) : QLineEdit(parent), id(id), link(link) {
    setMaxLength(kTextLimit);
    setFrame(true);
    connect(this, &QLineEdit::textEdited, this,
            [this](const QString& text) { this->link.InputEdited(this->id, ToBytes(text)); });
}

void InputLine::InsertText(const QString& pasted) {
    if (!pasted.contains(u'\n') && !pasted.contains(u'\r')) {
        insert(pasted);  // QLineEdit keeps the 600-character limit
        return;
    }
    // The lines around the caret and the selection, as the box would hold
    // them, are submitted at once; nothing of the paste is cut by the limit.
    QString whole = text();
    int start = cursorPosition();
    int length = 0;
    if (hasSelectedText()) {
        start = selectionStart();
        length = int(selectedText().size());
    }
    whole.replace(start, length, pasted);
    std::vector<std::string> lines = SplitLines(whole);
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    const bool plain = QApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
    link.SubmitInput(id, lines, plain);
}

void InputLine::PasteFrom(bool selection) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = clipboard->text(selection ? QClipboard::Selection : QClipboard::Clipboard);
    if (isReadOnly() || text.isEmpty()) return;
    InsertText(text);
}

bool InputLine::TakeWindowKeys(QEvent* e, const std::function<void()>& onBacktab, bool& result) {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Backtab) {
        // Not the focus chain: the focus stays inside the window.
        if (onBacktab) onBacktab();
        result = true;
        return true;
    }
    if (e->type() == QEvent::ShortcutOverride) {
        // Ctrl+Home and Ctrl+End scroll the window: the accelerators come
        // before the edit box's own meaning of them.
        auto* key = static_cast<QKeyEvent*>(e);
        if (!FormatCodeOf(key).isNull()) {
            key->accept();  // the box's, whatever shortcut the frame may have
            result = true;
            return true;
        }
        if (key->modifiers() == Qt::ControlModifier && (key->key() == Qt::Key_Home || key->key() == Qt::Key_End)) {
            e->ignore();
            result = false;
            return true;
        }
    }
    return false;
}

QChar InputLine::FormatCodeOf(const QKeyEvent* key) {
    if (key->modifiers() != Qt::ControlModifier) return {};
    switch (key->key()) {
        case Qt::Key_B:
            return QChar(0x02);
        case Qt::Key_K:
            return QChar(0x03);
        case Qt::Key_U:
            return QChar(0x1F);
        case Qt::Key_O:
            return QChar(0x0F);
        case Qt::Key_R:
            return QChar(0x16);
        case Qt::Key_I:
            return QChar(0x1D);
        default:
            return {};
    }
}

bool InputLine::event(QEvent* e) {
    bool result = false;
    if (TakeWindowKeys(e, onBacktab, result)) return result;
    return QLineEdit::event(e);
}

void InputLine::keyPressEvent(QKeyEvent* event) {
    // The edit box's own Ctrl+B, Ctrl+K and Ctrl+U (caret left, cut to the
    // end, clear) give way to the formatting codes.
    if (const QChar code = FormatCodeOf(event); !code.isNull()) {
        insert(QString(code));
        event->accept();
        return;
    }
    const auto mods = event->modifiers();
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            link.SubmitInput(id, {ToBytes(text())}, ctrl);
            event->accept();
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (!ctrl) {
                const Key key = event->key() == Qt::Key_Up ? Key::Up : Key::Down;
                if (link.KeyDown(id, Control::InputLine,
                                 KeyEvent{.key = key, .shift = shift, .repeat = event->isAutoRepeat()})) {
                    event->accept();
                    return;
                }
            }
            break;
        case Qt::Key_Insert:
            if (shift) {  // Shift+Insert and Ctrl+Shift+Insert
                PasteFrom(false);
                event->accept();
                return;
            }
            break;
        default:
            break;
    }
    if (event->matches(QKeySequence::Paste)) {
        PasteFrom(false);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void InputLine::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        if (action->objectName() != QLatin1String("edit-paste")) continue;
        // The standard item would insert the line ends literally.
        QAction* own = new QAction(action->text(), menu);
        own->setShortcut(action->shortcut());
        own->setEnabled(action->isEnabled());
        connect(own, &QAction::triggered, this, [this] { PasteFrom(false); });
        menu->insertAction(action, own);
        menu->removeAction(action);
        break;
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void InputLine::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        PasteFrom(true);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void InputLine::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    if (data->hasText() && !data->hasUrls()) {
        InsertText(data->text());
        event->acceptProposedAction();
        return;
    }
    event->ignore();  // files go to the window's drop handling
}

}  // namespace zolv
