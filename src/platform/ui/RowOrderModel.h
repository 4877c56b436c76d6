// The rows of a DataSetModel as a grid shows them: filtered by a find text, narrowed to one
// value of a field, and sorted by a column, through a vector of dataset rows (view row → dataset row) and its inverse. With
// neither a find text nor a sort it is the identity and holds no vector.
//
// The find text matches, without regard to case or accents, any column's text; the row
// being edited or appended is always shown. A row that is appended while a find or a sort
// is on goes to the end, and a row that changes keeps its place; rows of the list still
// arriving from its fetch while a find is on go to the end when they hold the text: the order is made afresh
// only when the find text or the sort changes, or the dataset is reloaded.
//
// A new order is told as QSortFilterProxyModel tells it, never by a reset: between
// layoutAboutToBeChanged and layoutChanged every persistent index moves with its dataset row,
// and one whose row the find hides becomes invalid. So a view's current row and selection,
// and a screen reader's place, outlive a sort and each keystroke of a find. Only a dataset
// reset (or a new source) resets this model.
#pragma once

#include <QAbstractProxyModel>
#include <string>
#include <vector>

#include "ui/FindIndex.h"
#include "ui/SortKeys.h"

namespace ui {

class DataSetModel;

class RowOrderModel : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit RowOrderModel(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* source) override;
    DataSetModel* dataModel() const;

    // ---- find
    void setFilterText(const QString& text);
    // The find text folded, as the cells' texts are folded for the match.
    const QString& foldedFilter() const { return m_foldedFilter; }
    bool filtering() const { return !m_needle.empty(); }
    // A find begins: the rows' texts are looked at from the next keystroke on.
    void prepareFind();
    // The find bar was closed.
    void releaseFind();

    // ---- narrowing to the rows whose field holds one value (a key, say); it combines with
    // the find. An invalid value shows every row again.
    void setRestriction(int field, const QVariant& value);
    bool restricted() const { return m_restrictField >= 0; }
    int restrictionField() const { return m_restrictField; }
    const QVariant& restrictionValue() const { return m_restrictValue; }

    // ---- sort; column -1 gives back the dataset's order
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // Makes the order afresh over every row (rows that arrived after it was made).
    void reorder();

    // ---- rows
    bool ordered() const { return m_active; }
    int viewRow(int dataRow) const;   // -1 when hidden
    int dataRow(int viewRow) const;   // -1 when out of range
    int totalRowCount() const;        // every row of the dataset
    // The dataset is removing rows: the current row it keeps is its own to say.
    bool removingSourceRows() const { return m_sourceRemoval; }

    QModelIndex mapToSource(const QModelIndex& proxy) const override;
    QModelIndex mapFromSource(const QModelIndex& source) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override { return !parent.isValid() && rowCount() > 0; }

signals:
    // The number of rows shown or of all rows may have changed.
    void countChanged();

private:
    void rebuild();
    // The rows shown (view row → dataset row) made afresh; false for the dataset's own order.
    bool makeOrder(std::vector<int>& rows);
    // Puts the rows made afresh in place as QSortFilterProxyModel does: between
    // layoutAboutToBeChanged and layoutChanged, persistent indexes moved with their rows.
    void changeOrder(QAbstractItemModel::LayoutChangeHint hint);
    void installOrder(bool active, std::vector<int>& rows);
    // Whether `rows` shows what is shown now, row for row.
    bool showsSameRows(bool active, const std::vector<int>& rows) const;
    void movePersistentIndexes(const QModelIndexList& from, const std::vector<int>& dataRows);
    void rebuildInverse();
    std::vector<int> fieldsOfColumns() const;
    int pinnedRow() const;
    // Whether the narrowing keeps dataset row `r` (the pinned row always).
    bool keptByRestriction(int r, int pinned) const;
    // Rows of the list arriving while a find or a narrowing is on: those that pass are
    // added at the end.
    void arrivedRowsInserted(int first, int last);
    void dataChangedInSource();

    void sourceDataChanged(const QModelIndex& tl, const QModelIndex& br, const QList<int>& roles);
    void sourceRowsAboutToBeInserted(int first, int last);
    void sourceRowsInserted(int first, int last);
    void sourceRowsAboutToBeRemoved(int first, int last);
    void sourceRowsRemoved(int first, int last);

    int m_restrictField = -1;
    QVariant m_restrictValue;
    QString m_filterText;
    QString m_foldedFilter;
    std::string m_needle;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;

    bool m_active = false;
    std::vector<int> m_rows;     // view row → dataset row
    std::vector<int> m_viewOf;   // dataset row → view row, -1 when hidden

    FindIndex m_find;
    bool m_findWanted = false;
    SortKeys m_keys;
    std::vector<int> m_sorted;           // every dataset row in the sort's order
    std::string m_matchNeedle;           // the needle whose matches m_matches holds
    std::vector<int> m_matches;          // dataset rows that matched it, ascending
    std::vector<char> m_hit;
    int m_removing = -1;                 // the view row being removed
    bool m_sourceRemoval = false;        // between the dataset's rowsAboutToBeRemoved and rowsRemoved
    QModelIndexList m_removedFrom;       // persistent indexes when several rows go at once
    std::vector<QMetaObject::Connection> m_sourceConnections;
};

} // namespace ui
