// ToolbarView.h: the frame's toolbar: buttons drawn from the core's slots,
// their tooltips and the About button's jokes.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QToolBar>
#include <array>

#include "zolv/FrontEnd.h"

class QToolButton;

namespace zolv {

class ToolbarView final : public QToolBar {
public:
    static constexpr int kSlots = 35;

    ToolbarView(CoreLink& link, QWidget* parent);

    void SetButton(int slot, const ToolbarButton& button);
    void SetOptions(const ToolbarOptions& options);
    // The action of a slot (a separator for the separator slots).
    QAction* SlotAction(int slot) const { return slotActions[std::size_t(slot)]; }
    QToolButton* SlotButton(int slot) const;
    // The text of the tooltip showing now, empty when none shows.
    QString ShownTooltip() const { return shownText; }
    // The file of a toolbar image, empty for an index without one.
    static QString ImageFile(int image);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int SlotOf(QObject* widget) const;
    void Hover(int slot);
    void ShowTooltip(const QString& text);
    void HideTooltip();

    CoreLink& link;
    std::array<QAction*, kSlots> slotActions{};
    std::array<ToolbarButton, kSlots> buttons{};
    ToolbarOptions options;
    int described = -1;  // the slot the tooltip is about
    QString shownText;
    QTimer delay;
    // When a tooltip was last visible; invalid when never.
    QElapsedTimer sinceVisible;
    qint64 visibleOffsetMs = 0;  // added to sinceVisible's age (a press pushes it back)
};

}  // namespace zolv
