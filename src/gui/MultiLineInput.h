// MultiLineInput.h: the two-line input box of channel and query windows.
#pragma once

#include <QPlainTextEdit>
#include <functional>

#include "zolv/FrontEnd.h"

namespace zolv {

// Chosen instead of the one-line box when the user asks for it. Enter sends
// the whole text only with the caret at its end; anywhere else it breaks the
// line, so a long message can be edited as a paragraph. Pasted text keeps
// its line ends; the box holds at most 600 characters however they arrive.
class MultiLineInput final : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kTextLimit = 600;

    MultiLineInput(WindowId id, CoreLink& link, QWidget* parent);

    QString Text() const { return toPlainText(); }
    // Replaces the text without telling the core (it set it); caret at the end.
    void SetText(const QString& text);
    // Shift+Tab, which the window hands to the core first.
    std::function<void()> onBacktab;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    bool event(QEvent* event) override;

private:
    // Room left for inserting, counting the selection that will be replaced.
    int Room() const;

    WindowId id;
    CoreLink& link;
    bool settingText = false;
};

}  // namespace zolv
