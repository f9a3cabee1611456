// ListModel.h: a list box's rows, read back from the core as the view needs them.
#pragma once

#include <QAbstractListModel>

#include "zolv/FrontEnd.h"

namespace zolv {

// The model keeps only the row count it was told about, so a view asking for
// rows between the core's change and its notification never reads past the end.
class ListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    ListModel(WindowId id, CoreLink& link, QObject* parent);

    void Apply(ListChange change);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    WindowId id;
    CoreLink& link;
    int rows = 0;
};

}  // namespace zolv
