// ChildView.h: the content of one child window: text area, scroll bar, input line, lists.
#pragma once

#include <QWidget>
#include <memory>

#include "ChildLayout.h"
#include "FrameThrottle.h"
#include "TextView.h"
#include "zolv/FrontEnd.h"
#include "zolv/platform/Ui.h"

class QListView;
class QScrollBar;

namespace zolv {

class InputLine;
class ListModel;
class MultiLineInput;

// The same widget lives in an MDI sub-window or in a top-level desktop window.
class ChildView final : public QWidget {
    Q_OBJECT
public:
    ChildView(WindowId id, const ChildSpec& childSpec, CoreLink& link, QWidget* parent = nullptr);
    ~ChildView() override;

    WindowId Id() const { return id; }
    WindowKind Kind() const { return kind; }
    const std::string& Name() const { return name; }
    void SetName(std::string_view newName);
    bool OnDesktop() const { return onDesktop; }

    TextView* Text() const { return text; }
    QScrollBar* ScrollBar() const { return scrollBar; }
    // The one-line input box; null while the two-line box is used.
    InputLine* Input() const { return input; }
    MultiLineInput* MultiInput() const { return multiInput; }
    // Whichever input box the window has, or null.
    QWidget* InputWidget() const;
    QString InputString() const;
    // The caret's position in InputString, in characters.
    int InputCursor() const;
    // Sets the text as the core does (the core is not told); caret at the end.
    void SetInputString(const QString& text);
    void SetInputEnabled(bool enabled);
    // Switches between the one-line and the two-line box, keeping the text.
    void SetMultiLineInput(bool on);
    // The nick list of a channel, or the list box of a list window.
    QListView* List() const { return list; }
    ListModel* Model() const { return model; }
    // The links window: its list box, or its text view with the scroll bar.
    void ShowListView(bool on);
    const QtTextMetrics& Metrics() const { return metrics; }

    // The range and position the core wants; the bar shows them once per
    // frame, and only when they changed.
    void SetScrollBar(int maximum, int position);
    void SetWindowFont(std::string_view face, int pixelHeight, int weight);
    void SetNickListWidth(int width);
    int InputHeight() const;
    // The client size as the core should see it (see ChildView.cpp).
    Size CoreClientSize() const;
    // Gives the focus to the input line, else the list box, else the window.
    void FocusMain();
    // Lays the controls out for the current size.
    void LayOut();
    ChildGeometry Geometry() const { return geometry; }

signals:
    void SizeChanged();
    void AboutToPaint();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void OnScrollAction(int action);
    void ApplyScrollBar();
    void WatchInput();
    bool FilesEvent(QEvent* event, QWidget* over);
    void DropOn(const std::vector<std::string>& files, QPoint at, bool shift, bool onInput);
    Control ListControl() const;
    int CoreInputHeight() const;

    WindowId id;
    WindowKind kind;
    std::string name;
    bool onDesktop;
    CoreLink& link;
    QtTextMetrics metrics;
    ChildControls controls;
    ChildGeometry geometry;
    int nickListWidth = 0;
    TextView* text = nullptr;
    QScrollBar* scrollBar = nullptr;
    InputLine* input = nullptr;
    MultiLineInput* multiInput = nullptr;
    QListView* list = nullptr;
    ListModel* model = nullptr;
    FrameThrottle scrollThrottle;
    int scrollMaximum = 0;
    int scrollPosition = 0;
};

}  // namespace zolv
