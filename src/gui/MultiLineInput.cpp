// MultiLineInput.cpp: the two-line input box, its Enter rule and its limit.
#include "MultiLineInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>

#include "InputLine.h"
#include "QtText.h"

namespace zolv {

// Runs a length-limited edit box that reports edits to the core and submits its lines on Enter. A
// key press is tried as a format code, then as Enter, then as ordinary typing, and pastes come in
// by their own path; these measure the space left with Room before they insert. What still
// overflows is cut in the textChanged handler, which also passes edits on, while SetText raises
// settingText to keep that handler quiet.
MultiLineInput::MultiLineInput(WindowId id, CoreLink& link, QWidget* parent)
    : QPlainTextEdit(parent), id(id), link(link) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (settingText) return;
        QString text = toPlainText();
        if (text.size() > kTextLimit) {
            // A path that got past the checks below (an input method, an
            // undo): the end is cut, as the box never holds more.
            const QSignalBlocker blocker(this);
            text.truncate(kTextLimit);
            setPlainText(text);
            moveCursor(QTextCursor::End);
        }
        this->link.InputEdited(this->id, ToBytes(text));
    });
}

void MultiLineInput::SetText(const QString& text) {
    settingText = true;
    setPlainText(text.left(kTextLimit));
    moveCursor(QTextCursor::End);
    settingText = false;
}

int MultiLineInput::Room() const {
    const QTextCursor cursor = textCursor();
    // With 590 characters in the box and 20 of them selected, 600 - 590 + 20 leaves room for 30.
    return kTextLimit - int(toPlainText().size()) + int(cursor.selectionEnd() - cursor.selectionStart());
}

bool MultiLineInput::event(QEvent* e) {
    bool result = false;
    if (InputLine::TakeWindowKeys(e, onBacktab, result)) return result;
    return QPlainTextEdit::event(e);
}

void MultiLineInput::keyPressEvent(QKeyEvent* event) {
    if (const QChar code = InputLine::FormatCodeOf(event); !code.isNull()) {
        if (Room() > 0) textCursor().insertText(QString(code));
        event->accept();
        return;
    }
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (textCursor().atEnd()) {
            std::vector<std::string> lines = SplitLines(toPlainText());
            // Text that ends in a line break splits into a last empty piece: "one\n" gives "one"
            // and "", and the "" is dropped. An empty box still submits its single empty line.
            if (!lines.empty() && lines.back().empty() && lines.size() > 1) lines.pop_back();
            link.SubmitInput(id, lines, ctrl);
            event->accept();
            return;
        }
        if (Room() <= 0) {
            event->accept();
            return;
        }
        textCursor().insertText(QStringLiteral("\n"));
        event->accept();
        return;
    }
    const QString typed = event->text();
    // Only printable text is held back. Backspace, the arrows and Ctrl shortcuts must reach the
    // base class even when the box is full.
    if (!typed.isEmpty() && typed.at(0).isPrint() && !ctrl && Room() < int(typed.size())) {
        event->accept();  // full: the character is refused
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool MultiLineInput::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText() && !source->hasUrls();
}

void MultiLineInput::insertFromMimeData(const QMimeData* source) {
    if (!source->hasText()) return;
    QString text = source->text();
    // CR LF goes first, or the next replacement would turn each pair into two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    const int room = std::max(0, Room());
    if (text.size() > room) text.truncate(room);
    if (!text.isEmpty()) textCursor().insertText(text);
}

}  // namespace zolv
