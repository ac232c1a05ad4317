#pragma once

// A flat list model of rows that are re-read whole from the library: the list
// is reset only when the rows themselves change, else every row is repainted,
// so that a selection, an open editor and the scroll position survive a
// change of counts or names.

#include <algorithm>
#include <vector>

#include <QAbstractListModel>

namespace vx {

template <typename Entry> class RowListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : count();
    }
    int count() const { return static_cast<int>(entries_.size()); }
    const Entry& entry(int row) const { return entries_.at(static_cast<std::size_t>(row)); }

protected:
    // `sameRow(a, b)` tells whether two entries stand for the same row.
    template <typename SameRow> void replaceRows(std::vector<Entry> fresh, SameRow sameRow) {
        if (!std::equal(fresh.begin(), fresh.end(), entries_.begin(), entries_.end(), sameRow)) {
            beginResetModel();
            entries_ = std::move(fresh);
            endResetModel();
            return;
        }
        entries_ = std::move(fresh);
        if (!entries_.empty())
            emit this->dataChanged(this->index(0), this->index(count() - 1));
    }

    std::vector<Entry> entries_;
};

} // namespace vx
