// ListModel.cpp: the list box model over the core's rows.
#include "ListModel.h"

#include <algorithm>

#include "QtText.h"

namespace zolv {

// Keeps the row count in step with the core's list and announces each change to the views, while
// data() fetches the text from the core on demand. The count is read once here, so later changes
// must come through Apply.
ListModel::ListModel(WindowId id, CoreLink& link, QObject* parent)
    : QAbstractListModel(parent), id(id), link(link), rows(std::max(0, link.ListRowCount(id))) {}

void ListModel::Apply(ListChange change) {
    const int first = std::clamp(change.first, 0, rows);
    switch (change.kind) {
        case ListChange::Kind::Inserted:
            if (change.count <= 0) return;
            beginInsertRows({}, first, first + change.count - 1);
            // The count must change between the begin and end calls.
            rows += change.count;
            endInsertRows();
            break;
        case ListChange::Kind::Removed: {
            // Cut to the rows left: with 5 rows, removing 10 from row 3 removes rows 3 and 4.
            const int count = std::min(change.count, rows - first);
            if (count <= 0) return;
            beginRemoveRows({}, first, first + count - 1);
            rows -= count;
            endRemoveRows();
            break;
        }
        case ListChange::Kind::Changed: {
            // The last row is inclusive, so a count of zero or a start at the end gives last <
            // first.
            const int last = std::min(first + change.count, rows) - 1;
            if (last < first) return;
            emit dataChanged(index(first), index(last), {Qt::DisplayRole});
            break;
        }
        case ListChange::Kind::Reset:
            beginResetModel();
            rows = std::max(0, link.ListRowCount(id));
            endResetModel();
            break;
    }
}

int ListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows; }

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows) return {};
    // The core may already hold fewer rows than this model has been told of.
    if (index.row() >= link.ListRowCount(id)) return {};
    return FromBytes(link.ListRowText(id, index.row()));
}

}  // namespace zolv
