/*
 * Shows a dataset as a table, one row per visible dataset row and one GridColumn per column.
 * Nothing is cached: counts and texts are read from the dataset when a view asks, and bind() turns
 * the dataset's signals into the begin/end calls and dataChanged a view needs to stay in step. An
 * edit goes the other way, through setData, which makes the row current, starts editing if it must
 * and writes the field. Whether that worked is kept in m_lastEditRefused, which DBGrid reads
 * before it moves to the next cell.
 */
#include "ui/DataSetModel.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSource.h"
#include "ui/Dialogs.h"
#include "ui/WaitIndicator.h"

#include <QBrush>
#include <algorithm>

namespace ui {

namespace {
// The roles that follow a field's value. Background and tooltip come from the row note instead,
// and notesChanged announces them.
const QList<int> kShownRoles{Qt::DisplayRole, Qt::EditRole};
}

DataSetModel::DataSetModel(QObject* parent)
    : QAbstractTableModel(parent)
{
    installWaitHooks();
}

ds::ClientDataSet* DataSetModel::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

// The old dataset is disconnected through m_bound, since dataSet() answers for the new source once
// m_source is assigned. Fields are resolved inside the reset, so a view reading the model
// afterwards finds columns that match the new dataset.
void DataSetModel::setDataSource(ds::DataSource* source)
{
    beginResetModel();
    if (m_bound)
        disconnect(m_bound, nullptr, this, nullptr);
    m_source = source;
    m_bound = dataSet();
    resolveFields();
    bind();
    endResetModel();
}

GridColumn* DataSetModel::addColumn(const QString& fieldName)
{
    const int at = int(m_columns.size());
    // columnCount() reads m_columns, so the insertion is announced before the list grows. The
    // field is resolved before endInsertColumns, when views begin to ask for the new column.
    beginInsertColumns(QModelIndex(), at, at);
    auto* c = new GridColumn(fieldName, this);
    m_columns.push_back(c);
    resolveFields();
    endInsertColumns();
    return c;
}

void DataSetModel::resolveFields()
{
    ds::ClientDataSet* d = dataSet();
    for (GridColumn* c : m_columns)
        c->setField(d ? d->findField(c->fieldName()) : nullptr);
}

int DataSetModel::columnOf(const ds::Field* field) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i]->field() == field)
            return int(i);
    return -1;
}

// The column must be in range; -1 means that it has no field.
int DataSetModel::fieldIndex(int column) const
{
    const ds::Field* f = m_columns[size_t(column)]->field();
    return f ? f->index() : -1;
}

void DataSetModel::bind()
{
    ds::ClientDataSet* d = m_bound;
    if (!d)
        return;
    // m_resetting remembers that a reset has been opened, so a reset signal that came without
    // aboutToReset still gets its begin before the end.
    connect(d, &ds::ClientDataSet::aboutToReset, this, [this] {
        m_resetting = true;
        beginResetModel();
    });
    connect(d, &ds::ClientDataSet::reset, this, [this] {
        if (!m_resetting)
            beginResetModel();
        m_resetting = false;
        endResetModel();
    });
    connect(d, &ds::ClientDataSet::rowAboutToBeAdded, this, [this](int row) { beginInsertRows(QModelIndex(), row, row); });
    connect(d, &ds::ClientDataSet::rowAdded, this, [this](int) { endInsertRows(); });
    connect(d, &ds::ClientDataSet::rowAboutToBeRemoved, this, [this](int row) { beginRemoveRows(QModelIndex(), row, row); });
    connect(d, &ds::ClientDataSet::rowRemoved, this, [this](int) { endRemoveRows(); });
    connect(d, &ds::ClientDataSet::rowsAboutToBeAppended, this,
            [this](int first, int last) {
                // Set before the begin and cleared after the end, so that whatever runs on the
                // model's insert signals finds it set.
                m_arriving = true;
                beginInsertRows(QModelIndex(), first, last);
            });
    connect(d, &ds::ClientDataSet::rowsAppended, this, [this](int, int) {
        endInsertRows();
        m_arriving = false;
    });

    connect(d, &ds::ClientDataSet::fieldChanged, this, &DataSetModel::fieldCellsChanged);
    connect(d, &ds::ClientDataSet::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount() && !m_columns.empty())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1), kShownRoles);
    });
    connect(d, &ds::ClientDataSet::rowsChanged, this, [this](int first, int last) {
        // The range is cut to the rows there are: with 10 rows, 5 to 20 is announced as 5 to 9,
        // and 12 to 20 not at all.
        last = std::min(last, rowCount() - 1);
        if (first >= 0 && first <= last && !m_columns.empty())
            emit dataChanged(index(first, 0), index(last, columnCount() - 1), kShownRoles);
    });
}

void DataSetModel::fieldCellsChanged(int row, const ds::Field* field)
{
    if (row < 0 || row >= rowCount())
        return;
    // No stop at the first match: several columns may show the same field.
    for (int c = 0; c < columnCount(); ++c)
        if (m_columns[size_t(c)]->field() == field)
            emit dataChanged(index(row, c), index(row, c), kShownRoles);
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    const ds::ClientDataSet* d = dataSet();
    if (parent.isValid() || !d || !d->Active())
        return 0;
    return d->visibleRowCount();
}

void DataSetModel::setRowNote(RowNote note)
{
    m_note = std::move(note);
    notesChanged();
}

void DataSetModel::notesChanged()
{
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole, Qt::ToolTipRole});
}

QColor DataSetModel::markColour()
{
    // A warm tint that dark text keeps its contrast on.
    return QColor(255, 214, 170);
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    // Answered ahead of the role filter below, which would drop both roles. The note is asked by
    // row, so a noted row is tinted across all its columns; an empty note leaves it plain.
    if (m_note && (role == Qt::BackgroundRole || role == Qt::ToolTipRole) && index.isValid() && index.model() == this) {
        const QString note = m_note(index.row());
        if (note.isEmpty())
            return QVariant();
        return role == Qt::ToolTipRole ? QVariant(note) : QVariant(QBrush(markColour()));
    }
    // Painting asks for many roles per cell; only these have anything to answer.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::TextAlignmentRole)
        return QVariant();
    if (!index.isValid() || index.model() != this)
        return QVariant();
    const GridColumn* c = column(index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignVCenter) | (c->alignRight() ? Qt::AlignRight : Qt::AlignLeft));
    const ds::Field* f = c->field();
    return f ? dataSet()->textAt(index.row(), f->index()) : QVariant();
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < columnCount()
        && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole))
        return column(section)->caption();
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool DataSetModel::columnEditable(int c) const
{
    const GridColumn* col = column(c);
    return m_editable && !col->readOnly() && col->field();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (columnEditable(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    ds::ClientDataSet* d = dataSet();
    ds::Field* field = column(index.column())->field();
    // Cleared before the comparison below, so an unchanged value does not count as refused.
    m_lastEditRefused = false;
    // An editor opened and left as it was assigns nothing (and starts no edit).
    if (value.toString() == d->textAt(index.row(), field->index()))
        return true;
    // Becomes true at the last step alone: an early return or an exception on the way leaves it
    // false, and the edit counts as refused.
    bool assigned = false;
    guarded([&] {
        if (d->RecNo() != index.row())
            d->setRecNo(index.row());
        // Leaving the old row can be refused. If row 3 is still current when row 5 was asked for,
        // going on would write the value into row 3.
        if (d->RecNo() != index.row())
            return;
        // A row already being edited or inserted takes the value directly; from Browse, the source
        // must allow editing to start.
        if (d->State() == ds::DataSetState::Browse) {
            if (!m_source->autoEdit())
                return;
            d->Edit();
        }
        field->setValue(value);
        assigned = true;
    });
    m_lastEditRefused = !assigned;
    return assigned;
}

} // namespace ui
