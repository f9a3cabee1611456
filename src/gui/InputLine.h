// InputLine.h: a child window's input line.
#pragma once

#include <QLineEdit>
#include <functional>

#include "zolv/FrontEnd.h"

namespace zolv {

// The one-line edit box. Text never holds a line end: every way of pasting
// (keys, context menu, middle button, drops) goes through InsertText, which
// submits a text of several lines at once, line by line.
class InputLine final : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kTextLimit = 600;

    InputLine(WindowId id, CoreLink& link, QWidget* parent);
    // Inserts `text` at the caret as a paste does.
    void InsertText(const QString& text);
    // Shift+Tab, which the window hands to the core first.
    std::function<void()> onBacktab;

    // What both input boxes do before their edit control sees an event:
    // Shift+Tab stays in the window, Ctrl+Home and Ctrl+End go to the
    // accelerators. True when the event was dealt with (`result` is what
    // event() returns).
    static bool TakeWindowKeys(QEvent* e, const std::function<void()>& onBacktab, bool& result);
    // The formatting code a key inserts (Ctrl+B bold, Ctrl+K colour, Ctrl+U
    // underline, Ctrl+O reset, Ctrl+R reverse, Ctrl+I italic), or null.
    static QChar FormatCodeOf(const QKeyEvent* key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;

private:
    void PasteFrom(bool selection);

    WindowId id;
    CoreLink& link;
};

}  // namespace zolv
