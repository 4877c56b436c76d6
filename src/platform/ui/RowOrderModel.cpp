/*
 * Shows a dataset's rows sorted, filtered by a find or held to one field value, without touching
 * the dataset. m_rows gives the dataset row of each view row, and m_viewOf gives the way back;
 * when no order is needed, m_active is false and rows map to themselves. makeOrder works out an
 * order and installOrder puts it in place. A new sort, find or restriction goes through
 * changeOrder, which tells the views, while rows inserted or removed in the source patch the
 * arrays. Sort keys, sorted rows and matches are caches, dropped as the data changes.
 */
#include "ui/RowOrderModel.h"
#include "dataset/ClientDataSet.h"
#include "ui/DataSetModel.h"
#include "ui/TextFold.h"

#include <algorithm>
#include <numeric>

namespace ui {

RowOrderModel::RowOrderModel(QObject* parent)
    : QAbstractProxyModel(parent)
{
}

DataSetModel* RowOrderModel::dataModel() const
{
    return qobject_cast<DataSetModel*>(sourceModel());
}

void RowOrderModel::setSourceModel(QAbstractItemModel* source)
{
    beginResetModel();
    // The previous source must stop reporting first, or its signals would go on changing the
    // order. Cutting these connections one by one leaves those of the base class alone.
    for (const auto& c : m_sourceConnections)
        disconnect(c);
    m_sourceConnections.clear();
    QAbstractProxyModel::setSourceModel(source);
    if (source) {
        auto& c = m_sourceConnections;
        using M = QAbstractItemModel;
        c.push_back(connect(source, &M::dataChanged, this, &RowOrderModel::sourceDataChanged));
        c.push_back(connect(source, &M::headerDataChanged, this, &RowOrderModel::headerDataChanged));
        c.push_back(connect(source, &M::rowsAboutToBeInserted, this,
                            [this](const QModelIndex&, int f, int l) { sourceRowsAboutToBeInserted(f, l); }));
        c.push_back(connect(source, &M::rowsInserted, this, [this](const QModelIndex&, int f, int l) { sourceRowsInserted(f, l); }));
        c.push_back(connect(source, &M::rowsAboutToBeRemoved, this,
                            [this](const QModelIndex&, int f, int l) { sourceRowsAboutToBeRemoved(f, l); }));
        c.push_back(connect(source, &M::rowsRemoved, this, [this](const QModelIndex&, int f, int l) { sourceRowsRemoved(f, l); }));
        c.push_back(connect(source, &M::columnsAboutToBeInserted, this,
                            [this](const QModelIndex&, int f, int l) { beginInsertColumns(QModelIndex(), f, l); }));
        // A new column may bring a field that the find was not built over, so the find is built
        // again when next needed.
        c.push_back(connect(source, &M::columnsInserted, this, [this] {
            m_find.clear();
            m_keys.clear();
            endInsertColumns();
        }));
        c.push_back(connect(source, &M::columnsAboutToBeRemoved, this,
                            [this](const QModelIndex&, int f, int l) { beginRemoveColumns(QModelIndex(), f, l); }));
        c.push_back(connect(source, &M::columnsRemoved, this, [this] { endRemoveColumns(); }));
        c.push_back(connect(source, &M::modelAboutToBeReset, this, [this] { beginResetModel(); }));
        // The order is made anew before endResetModel, so that views read the new rows through
        // arrays that already fit them.
        c.push_back(connect(source, &M::modelReset, this, [this] {
            dataChangedInSource();
            m_find.clear();
            rebuild();
            endResetModel();
            emit countChanged();
        }));
        c.push_back(connect(source, &M::layoutChanged, this, &RowOrderModel::reorder));
    }
    dataChangedInSource();
    m_find.clear();
    rebuild();
    endResetModel();
    emit countChanged();
}

// Columns without a field are skipped, so a position in this list is not a column number. Without
// a data model the list is empty.
std::vector<int> RowOrderModel::fieldsOfColumns() const
{
    std::vector<int> fields;
    const DataSetModel* m = dataModel();
    for (int c = 0; m && c < m->columnCount(); ++c)
        if (const ds::Field* f = m->column(c)->field())
            fields.push_back(f->index());
    return fields;
}

// The row being edited, or -1. makeOrder keeps it in view even when it no longer matches, so it
// does not vanish in the middle of an edit.
int RowOrderModel::pinnedRow() const
{
    const DataSetModel* m = dataModel();
    const ds::ClientDataSet* d = m ? m->dataSet() : nullptr;
    return d && d->isEditing() ? d->RecNo() : -1;
}

void RowOrderModel::dataChangedInSource()
{
    // What was made of the rows as they were no longer holds (a find reads the rows afresh).
    m_keys.clear();
    m_sorted.clear();
    // An empty m_matchNeedle tells makeOrder that there are no earlier matches to narrow from.
    m_matchNeedle.clear();
    m_matches.clear();
}

// ---- making the order

void RowOrderModel::prepareFind()
{
    m_findWanted = true;
    const DataSetModel* m = dataModel();
    // Building ahead only saves time later: makeOrder builds the find itself if it is missing.
    if (!m_find.built() && m && m->dataSet() && m->dataSet()->Active())
        m_find.build(*m->dataSet(), fieldsOfColumns());
}

// The rows shown stay as they are, since m_rows does not depend on the find's index.
void RowOrderModel::releaseFind()
{
    m_findWanted = false;
    m_find.clear();
    m_matchNeedle.clear();
    m_matches.clear();
}

void RowOrderModel::setFilterText(const QString& text)
{
    if (text == m_filterText)
        return;
    m_filterText = text;
    m_foldedFilter = foldText(text);
    m_needle = FindIndex::foldNeedle(text);
    // With the old matches gone, the next needle is looked for in all rows.
    if (m_needle.empty()) {
        m_matchNeedle.clear();
        m_matches.clear();
    }
    changeOrder(QAbstractItemModel::NoLayoutChangeHint);
}

void RowOrderModel::setRestriction(int field, const QVariant& value)
{
    // An invalid value lifts the restriction, held as field -1; lifting it twice changes nothing.
    const int f = value.isValid() ? field : -1;
    if (f == m_restrictField && (f < 0 || value == m_restrictValue))
        return;
    m_restrictField = f;
    m_restrictValue = f < 0 ? QVariant() : value;
    changeOrder(QAbstractItemModel::NoLayoutChangeHint);
}

void RowOrderModel::reorder()
{
    dataChangedInSource();
    m_find.clear();
    changeOrder(QAbstractItemModel::NoLayoutChangeHint);
}

void RowOrderModel::sort(int column, Qt::SortOrder order)
{
    // Column -1 means no sort. Asking for the same column and direction again does nothing, except
    // that -1 asked again while an order is in place makes that order anew.
    if (column >= columnCount() || (column == m_sortColumn && order == m_sortOrder && (column >= 0 || !m_active)))
        return;
    // The keys depend on the column alone, so turning from ascending to descending sorts again
    // without reading the values again.
    if (column != m_sortColumn)
        m_keys.clear();
    m_sortColumn = column;
    m_sortOrder = order;
    m_sorted.clear();
    changeOrder(QAbstractItemModel::VerticalSortHint);
}

void RowOrderModel::changeOrder(QAbstractItemModel::LayoutChangeHint hint)
{
    std::vector<int> rows;
    // The new order is made beside the old one, which stays in place until the views have been
    // warned.
    const bool active = makeOrder(rows);
    if (showsSameRows(active, rows)) {
        // Nothing a view sees moves (a find that every row matches): no signal to redo its layout.
        installOrder(active, rows);
        emit countChanged();
        return;
    }
    // A sort that leaves out or brings back a row (one edited since the find) is no sort.
    if ((active ? int(rows.size()) : totalRowCount()) != rowCount())
        hint = QAbstractItemModel::NoLayoutChangeHint;
    // Views may create persistent indexes in answer to this signal, so the list is read only after
    // it.
    emit layoutAboutToBeChanged({}, hint);
    const QModelIndexList from = persistentIndexList();
    std::vector<int> dataRows;
    dataRows.reserve(size_t(from.size()));
    // Dataset rows are looked up while the old order still stands. An index on view row 2 that
    // shows dataset row 7 is remembered as 7, then moves to wherever 7 is shown next.
    for (const QModelIndex& p : from)
        dataRows.push_back(dataRow(p.row()));
    installOrder(active, rows);
    movePersistentIndexes(from, dataRows);
    emit layoutChanged({}, hint);
    emit countChanged();
}

// Compares what is seen, not how it is held: an active order of 0, 1, 2 equals the plain order of
// three rows.
bool RowOrderModel::showsSameRows(bool active, const std::vector<int>& rows) const
{
    const int n = active ? int(rows.size()) : totalRowCount();
    if (n != rowCount())
        return false;
    for (int v = 0; v < n; ++v)
        if ((active ? rows[size_t(v)] : v) != (m_active ? m_rows[size_t(v)] : v))
            return false;
    return true;
}

void RowOrderModel::movePersistentIndexes(const QModelIndexList& from, const std::vector<int>& dataRows)
{
    // Each index follows its dataset row; one whose row is no longer shown becomes invalid.
    QModelIndexList to;
    to.reserve(from.size());
    for (qsizetype i = 0; i < from.size(); ++i) {
        const int v = viewRow(dataRows[size_t(i)]);
        to.push_back(v < 0 ? QModelIndex() : createIndex(v, from[i].column()));
    }
    changePersistentIndexList(from, to);
}

// Sends no layout signals, so it is called only inside a model reset.
void RowOrderModel::rebuild()
{
    std::vector<int> rows;
    const bool active = makeOrder(rows);
    installOrder(active, rows);
}

// Takes the contents of `rows` by swapping; the caller's vector must not be used as the new order
// afterwards.
void RowOrderModel::installOrder(bool active, std::vector<int>& rows)
{
    m_active = active;
    m_rows.swap(rows);
    if (m_active) {
        rebuildInverse();
        return;
    }
    // The identity holds no vectors.
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_viewOf.clear();
    m_viewOf.shrink_to_fit();
}

// Answers false, with `rows` empty, when the dataset's own order is to be shown. True with `rows`
// empty is different: an order is in place and no row passed. The base order, sorted or plain, is
// made first and rows are then left out of it, so the ones that remain keep the sort.
bool RowOrderModel::makeOrder(std::vector<int>& rows)
{
    const DataSetModel* m = dataModel();
    const ds::ClientDataSet* d = m ? m->dataSet() : nullptr;
    const int n = m ? m->rowCount() : 0;
    const bool sorting = m_sortColumn >= 0 && m_sortColumn < columnCount() && m->column(m_sortColumn)->field();
    rows.clear();
    if (!d || (!filtering() && !sorting && !restricted()))
        return false;

    const std::vector<int>* base = nullptr;
    std::vector<int> identity;
    if (sorting) {
        // The sorted rows outlive a change of find or restriction, so typing a find does not sort
        // again. A length other than n means they were dropped.
        if (int(m_sorted.size()) != n) {
            const int field = m->column(m_sortColumn)->field()->index();
            if (m_keys.field() != field || int(m_keys.keys().size()) != n)
                m_keys.build(*d, field);
            m_sorted.resize(size_t(n));
            std::iota(m_sorted.begin(), m_sorted.end(), 0);
            m_keys.sort(m_sorted, m_sortOrder == Qt::DescendingOrder);
        }
        base = &m_sorted;
    } else {
        identity.resize(size_t(n));
        std::iota(identity.begin(), identity.end(), 0);
        base = &identity;
    }

    const int pinned = pinnedRow();
    const auto kept = [&](int r) { return keptByRestriction(r, pinned); };
    if (!filtering()) {
        if (!restricted()) {
            rows = *base;
            return true;
        }
        for (int r : *base)
            if (kept(r))
                rows.push_back(r);
        return true;
    }

    if (!m_find.built() || m_find.rowCount() != n) {
        m_find.clear();
        m_find.build(*d, fieldsOfColumns());
    }
    // A longer needle that holds the last one can only match rows that matched it.
    const bool narrower = !m_matchNeedle.empty() && m_needle.find(m_matchNeedle) != std::string::npos;
    // After a find for "ab", the needle "abc" is looked for only among the rows that matched "ab".
    // Going back from "abc" to "ab" looks at every row.
    m_find.scan(m_needle, m_hit, narrower ? &m_matches : nullptr);
    // Cleared only now, because the scan may have been reading these matches.
    m_matches.clear();
    for (int r = 0; r < n; ++r)
        if (m_hit[size_t(r)])
            m_matches.push_back(r);
    m_matchNeedle = m_needle;

    // One more than the matches, for an edited row that does not match.
    rows.reserve(m_matches.size() + 1);
    // Walking the base order rather than m_matches, which is in dataset order, keeps the sort. The
    // edited row passes both tests.
    for (int r : *base)
        if ((m_hit[size_t(r)] || r == pinned) && kept(r))
            rows.push_back(r);
    return true;
}

bool RowOrderModel::keptByRestriction(int r, int pinned) const
{
    if (!restricted() || r == pinned)
        return true;
    const DataSetModel* m = dataModel();
    return m && m->dataSet() && m->dataSet()->valueAt(r, m_restrictField) == m_restrictValue;
}

// With five dataset rows and m_rows holding 4, 1, the inverse becomes -1, 1, -1, -1, 0.
void RowOrderModel::rebuildInverse()
{
    const DataSetModel* m = dataModel();
    const int n = m ? m->rowCount() : 0;
    m_viewOf.assign(size_t(n), -1);
    for (size_t v = 0; v < m_rows.size(); ++v)
        if (m_rows[v] >= 0 && m_rows[v] < n)
            m_viewOf[size_t(m_rows[v])] = int(v);
}

// ---- mapping

int RowOrderModel::viewRow(int dataRow) const
{
    if (!m_active)
        return dataRow >= 0 && dataRow < rowCount() ? dataRow : -1;
    return dataRow >= 0 && dataRow < int(m_viewOf.size()) ? m_viewOf[size_t(dataRow)] : -1;
}

// Gives -1 for a view row out of range, which mapToSource turns into an invalid index.
int RowOrderModel::dataRow(int viewRow) const
{
    if (viewRow < 0 || viewRow >= rowCount())
        return -1;
    return m_active ? m_rows[size_t(viewRow)] : viewRow;
}

int RowOrderModel::totalRowCount() const
{
    return sourceModel() ? sourceModel()->rowCount() : 0;
}

QModelIndex RowOrderModel::mapToSource(const QModelIndex& proxy) const
{
    if (!proxy.isValid() || !sourceModel())
        return QModelIndex();
    const int r = dataRow(proxy.row());
    return r < 0 ? QModelIndex() : sourceModel()->index(r, proxy.column());
}

QModelIndex RowOrderModel::mapFromSource(const QModelIndex& source) const
{
    if (!source.isValid())
        return QModelIndex();
    const int v = viewRow(source.row());
    return v < 0 ? QModelIndex() : createIndex(v, source.column());
}

QModelIndex RowOrderModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex RowOrderModel::parent(const QModelIndex&) const
{
    return QModelIndex();
}

int RowOrderModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !sourceModel())
        return 0;
    return m_active ? int(m_rows.size()) : sourceModel()->rowCount();
}

int RowOrderModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
}

QVariant RowOrderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && sourceModel())
        return sourceModel()->headerData(section, orientation, role);
    // Row headers number the rows as shown, not by their place in the dataset.
    return QAbstractItemModel::headerData(section, orientation, role);
}

// ---- following the dataset

void RowOrderModel::sourceDataChanged(const QModelIndex& tl, const QModelIndex& br, const QList<int>& roles)
{
    if (!tl.isValid())
        return;
    // The order itself is not made again here: an edited row keeps its place, and stays shown,
    // until the next changeOrder.
    dataChangedInSource();
    if (!m_active) {
        emit dataChanged(index(tl.row(), tl.column()), index(br.row(), br.column()), roles);
        return;
    }
    // Many rows at once (a write of many rows): one span over the rows shown.
    if (br.row() - tl.row() >= 64) {
        if (rowCount() > 0)
            emit dataChanged(index(0, tl.column()), index(rowCount() - 1, br.column()), roles);
        return;
    }
    // Neighbours in the dataset may be far apart in the view, so each shown row is reported by
    // itself and hidden ones not at all.
    for (int r = tl.row(); r <= br.row(); ++r) {
        const int v = viewRow(r);
        if (v >= 0)
            emit dataChanged(index(v, tl.column()), index(v, br.column()), roles);
    }
}

void RowOrderModel::sourceRowsAboutToBeInserted(int first, int last)
{
    // In the plain order the view rows are the source's own, so the insertion can be announced
    // now. With an order in place, sourceRowsInserted announces it once the view rows are known.
    if (!m_active)
        beginInsertRows(QModelIndex(), first, last);
}

void RowOrderModel::sourceRowsInserted(int first, int last)
{
    const int count = last - first + 1;
    // Only while rowsArriving() holds are new rows tested against the find and the restriction. At
    // other times they are shown whatever those say.
    if (m_active && (filtering() || restricted()) && dataModel() && dataModel()->rowsArriving()) {
        arrivedRowsInserted(first, last);
        return;
    }
    dataChangedInSource();
    if (!m_active) {
        endInsertRows();
        emit countChanged();
        return;
    }
    // New rows go to the end of what is shown.
    const int at = int(m_rows.size());
    // With m_rows holding 3, 0 and one row inserted at 1, dataset row 3 becomes 4 and the new row
    // follows: 4, 0, 1.
    beginInsertRows(QModelIndex(), at, at + count - 1);
    for (int& r : m_rows)
        if (r >= first)
            r += count;
    for (int r = first; r <= last; ++r)
        m_rows.push_back(r);
    rebuildInverse();
    endInsertRows();
    emit countChanged();
}

void RowOrderModel::arrivedRowsInserted(int first, int last)
{
    const int count = last - first + 1;
    // The rows held before are as they were: the find's answers for them still hold.
    m_keys.clear();
    m_sorted.clear();
    const auto shift = [&](std::vector<int>& rows) {
        for (int& r : rows)
            if (r >= first)
                r += count;
    };
    // Renumbering dataset rows moves nothing in the view, so it needs no signal.
    shift(m_rows);
    std::vector<int> shown;
    if (filtering()) {
        // m_hit has one entry per dataset row. It can grow in step only if it fitted the rows
        // before this insertion; otherwise it is emptied, which asks for a full scan below.
        if (m_hit.size() + size_t(count) == size_t(totalRowCount())) {
            m_hit.insert(m_hit.begin() + first, size_t(count), 0);
        } else {
            m_hit.clear();
        }
        const DataSetModel* m = dataModel();
        if (!m_find.built() && m->dataSet())
            m_find.build(*m->dataSet(), fieldsOfColumns());
        if (m_hit.empty()) {
            // Answers lost on the way: every row is looked at again.
            m_find.scan(m_needle, m_hit);
        } else {
            m_find.scanRows(first, last + 1, m_needle, m_hit);
        }
        // Matches of the current needle are kept up to date so that a longer needle can still
        // narrow from them. With matches 1, 5 and rows 2 and 3 arriving, both matching, they
        // become 1, 7, 2, 3 and are sorted to 1, 2, 3, 7.
        if (m_matchNeedle == m_needle) {
            shift(m_matches);
            for (int r = first; r <= last; ++r)
                if (m_hit[size_t(r)])
                    m_matches.push_back(r);
            std::sort(m_matches.begin(), m_matches.end());
        } else {
            m_matchNeedle.clear();
            m_matches.clear();
        }
    }
    const int pinned = pinnedRow();
    for (int r = first; r <= last; ++r)
        if ((!filtering() || m_hit[size_t(r)]) && keptByRestriction(r, pinned))
            shown.push_back(r);
    if (shown.empty()) {
        // Even with nothing new to show, later dataset rows have moved down, so the inverse must
        // make room for the hidden ones.
        if (m_viewOf.size() + size_t(count) == size_t(totalRowCount()))
            m_viewOf.insert(m_viewOf.begin() + first, size_t(count), -1);
        else
            rebuildInverse();
        // The total has grown although the rows shown have not.
        emit countChanged();
        return;
    }
    const int at = int(m_rows.size());
    beginInsertRows(QModelIndex(), at, at + int(shown.size()) - 1);
    m_rows.insert(m_rows.end(), shown.begin(), shown.end());
    // The inverse grows by the new rows rather than being made afresh at every step.
    if (m_viewOf.size() + size_t(count) == size_t(totalRowCount())) {
        // Rows held before keep their view rows, so their entries only move along. The new ones
        // start hidden, and those shown then get their places at the end.
        m_viewOf.insert(m_viewOf.begin() + first, size_t(count), -1);
        for (size_t i = 0; i < shown.size(); ++i)
            m_viewOf[size_t(shown[i])] = at + int(i);
    } else {
        rebuildInverse();
    }
    endInsertRows();
    emit countChanged();
}

void RowOrderModel::sourceRowsAboutToBeRemoved(int first, int last)
{
    m_sourceRemoval = true;
    if (!m_active) {
        beginRemoveRows(QModelIndex(), first, last);
        return;
    }
    // The dataset removes one row at a time; a row hidden by the find leaves the rows shown as
    // they are.
    m_removing = first == last ? viewRow(first) : -1;
    if (m_removing >= 0) {
        beginRemoveRows(QModelIndex(), m_removing, m_removing);
    } else if (first != last) {
        emit layoutAboutToBeChanged();
        m_removedFrom = persistentIndexList();
    }
}

void RowOrderModel::sourceRowsRemoved(int first, int last)
{
    m_sourceRemoval = false;
    dataChangedInSource();
    if (!m_active) {
        endRemoveRows();
        emit countChanged();
        return;
    }
    const int count = last - first + 1;
    // With rows 3 to 4 removed, row 7 becomes 5, row 2 stays 2, and row 3 gives -1 as gone.
    const auto after = [&](int r) { return r > last ? r - count : r < first ? r : -1; };
    std::vector<int> movedRows;
    if (first != last) {
        // Several rows at once (never done by the dataset): the indexes follow their rows.
        movedRows.reserve(size_t(m_removedFrom.size()));
        // dataRow reads the old m_rows here, so this must come before the swap below.
        for (const QModelIndex& p : std::as_const(m_removedFrom))
            movedRows.push_back(after(dataRow(p.row())));
    }
    // The remaining rows keep their order among themselves, so nothing is sorted or searched
    // again.
    std::vector<int> rows;
    rows.reserve(m_rows.size());
    for (int r : m_rows)
        if (after(r) >= 0)
            rows.push_back(after(r));
    m_rows.swap(rows);
    rebuildInverse();
    // Closes whichever change was announced before the removal. A single hidden row had none, so
    // only the count is reported.
    if (m_removing >= 0) {
        m_removing = -1;
        endRemoveRows();
    } else if (first != last) {
        movePersistentIndexes(m_removedFrom, movedRows);
        m_removedFrom.clear();
        emit layoutChanged();
    }
    emit countChanged();
}

} // namespace ui
