#include "ui/DBGrid.h"
#include "ui/Accessibility.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSource.h"
#include "ui/DataSetModel.h"
#include "ui/GridColumn.h"
#include "ui/Dialogs.h"
#include "ui/RowOrderModel.h"

#include <QHeaderView>
#include <algorithm>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

namespace ui {

DBGrid::DBGrid(QWidget* parent)
    : QTableView(parent), m_delegate(new GridDelegate(this)), m_rows(new RowOrderModel(this))
{
    setItemDelegate(m_delegate);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    connect(m_delegate, &GridDelegate::buttonPressed, this, &DBGrid::pressButton);
    connect(m_delegate, &GridDelegate::editorEdited, this, &DBGrid::cellEdited);
    connectHeader();
    setDataEntry(false);
}

void DBGrid::followReset()
{
    if (!m_model)
        return;
    bindDataSet();
    followDataSet();
    showSortIndicator();
}

void DBGrid::followLayout()
{
    if (!m_model)
        return;
    followDataSet();
    showSortIndicator();
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void DBGrid::showSortIndicator()
{
    // The arrow shows the order in force, however it was chosen.
    if (!m_dataEntry && horizontalHeader()->sortIndicatorSection() != m_rows->sortColumn()) {
        const QSignalBlocker quiet(horizontalHeader());
        horizontalHeader()->setSortIndicator(m_rows->sortColumn(), m_rows->sortOrder());
    }
}

void DBGrid::connectHeader()
{
    connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this](int section, Qt::SortOrder order) {
        if (m_dataEntry)
            return;
        commitEditor();
        guarded([&] {
            fetchAll();
            m_rows->sort(section, order);
        });
    });
}

ds::ClientDataSet* DBGrid::dataSet() const
{
    return m_model ? m_model->dataSet() : nullptr;
}

void DBGrid::setDataModel(DataSetModel* model)
{
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    m_rows->setSourceModel(model);
    setModel(model ? m_rows : nullptr);
    if (!model)
        return;
    model->setEditable(m_dataEntry);
    connect(m_rows, &QAbstractItemModel::modelReset, this, &DBGrid::followReset, Qt::UniqueConnection);
    connect(m_rows, &QAbstractItemModel::layoutChanged, this, &DBGrid::followLayout, Qt::UniqueConnection);
    describeRowCount(this);
    bindDataSet();
    followDataSet();
    emit dataSetBound();
}

void DBGrid::bindDataSet()
{
    ds::ClientDataSet* d = dataSet();
    if (d == m_bound)
        return;
    if (m_bound)
        disconnect(m_bound, nullptr, this, nullptr);
    m_bound = d;
    emit dataSetBound();
    if (!d)
        return;
    connect(d, &ds::ClientDataSet::currentChanged, this, [this] { followDataSet(); });
    connect(d, &ds::ClientDataSet::updateRecordRequested, this, [this] { commitEditor(); });
    // A list read again while a sort is on: its order is made over every row. (A find
    // looks at the rows as they arrive.)
    connect(d, &ds::ClientDataSet::reset, this, [this] {
        ds::ClientDataSet* d = dataSet();
        if (!d || m_rows->sortColumn() < 0 || d->fetchComplete() || d->fetchFailed())
            return;
        QTimer::singleShot(0, this, [this] {
            guarded([this] {
                ds::ClientDataSet* d = dataSet();
                if (!d || m_rows->sortColumn() < 0 || d->fetchComplete())
                    return;
                d->FetchAll();
                m_rows->reorder();
            });
        });
    });
}

void DBGrid::fetchAll()
{
    if (ds::ClientDataSet* d = dataSet())
        if (d->Active())
            d->FetchAll();
}

void DBGrid::setOddRowStyle(const GridStyle& s)
{
    m_delegate->setOddRowStyle(s);
    viewport()->update();
}

void DBGrid::setDataEntry(bool on)
{
    m_dataEntry = on;
    if (m_model)
        m_model->setEditable(on);
    setSelectionBehavior(on ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    // Several rows may be selected, for Ctrl+C and for what the window does to them.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setupHeader();
    setEditTriggers(on ? (DoubleClicked | EditKeyPressed | AnyKeyPressed) : NoEditTriggers);
    // Tab moves between cells while entering data; in browse mode it leaves the grid.
    setTabKeyNavigation(on);
    emit dataEntryChanged(on);
}

// ---- the current row, both ways

void DBGrid::followDataSet()
{
    ds::ClientDataSet* d = dataSet();
    if (!m_model || !d)
        return;
    int row = viewRowOfCurrent();
    const QModelIndex cur = currentIndex();
    // The dataset's current row is hidden by the find: the row shown where the grid's current
    // row is becomes current (the first row shown when the find hid the grid's own); the
    // dataset's currentChanged brings the grid back here.
    if (row < 0 && d->RecNo() >= 0 && d->State() == ds::DataSetState::Browse && m_rows->rowCount() > 0) {
        const int to = cur.isValid() ? std::min(cur.row(), m_rows->rowCount() - 1) : 0;
        guarded([&] { d->setRecNo(m_rows->dataRow(to)); });
        row = viewRowOfCurrent();
    }
    if (row < 0) {
        if (cur.isValid())
            selectionModel()->clearCurrentIndex();
        return;
    }
    if (cur.isValid() && cur.row() == row)
        return;
    const int column = cur.isValid() ? cur.column() : (m_dataEntry ? std::max(firstEditableColumn(), 0) : 0);
    selectOnly(m_rows->index(row, column));
}

void DBGrid::selectOnly(const QModelIndex& index)
{
    // Whatever modifiers are held (Ctrl+Up presses Anterior): the row the operator sees is
    // the one selected, never one more of a selection.
    const auto rows = selectionBehavior() == SelectRows ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | rows);
}

int DBGrid::viewRowOfCurrent() const
{
    const ds::ClientDataSet* d = dataSet();
    return d ? m_rows->viewRow(d->RecNo()) : -1;
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The base hands the value of the editor left behind to its field first.
    QTableView::currentChanged(current, previous);
    ds::ClientDataSet* d = dataSet();
    // While the dataset drops a row the view moves off it on its own; the dataset then says
    // which row is current.
    if (!d || !current.isValid() || m_rows->removingSourceRows())
        return;
    const int row = m_rows->dataRow(current.row());
    if (row == d->RecNo())
        return;
    guarded([&] { d->setRecNo(row); });
    // A row that could not be left (its post was refused) stays current.
    if (d->RecNo() != row)
        followDataSet();
}

void DBGrid::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    // The row below takes the place of a current row that goes, as in the dataset; the
    // selection model alone would take the row above.
    const QModelIndex cur = currentIndex();
    if (cur.isValid() && cur.row() >= start && cur.row() <= end && end + 1 < m_rows->rowCount()) {
        const QModelIndex below = m_rows->index(end + 1, cur.column());
        selectionModel()->setCurrentIndex(below, selectionCommand(below));
    }
    QTableView::rowsAboutToBeRemoved(parent, start, end);
}

void DBGrid::commitEditor()
{
    if (QWidget* editor = indexWidget(currentIndex()))
        commitData(editor);
}

void DBGrid::discardEditor()
{
    if (QWidget* editor = indexWidget(currentIndex()))
        QTableView::closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

std::optional<DBGrid::TypedCell> DBGrid::typedCell() const
{
    const QModelIndex cur = currentIndex();
    QWidget* editor = cur.isValid() ? indexWidget(cur) : nullptr;
    ds::ClientDataSet* d = dataSet();
    const GridColumn* column = editor && d && m_model ? m_model->column(cur.column()) : nullptr;
    if (!column || !column->field())
        return std::nullopt;
    // An editor is open on the current cell only, and the current row is the dataset's.
    return TypedCell{d->RecNo(), column->field(), GridDelegate::fieldText(editor)};
}

void DBGrid::commitData(QWidget* editor)
{
    // A box that a rule shows while the value is handed over takes the focus from the
    // editor, which would hand the same value over again.
    if (m_committing)
        return;
    m_committing = true;
    QTableView::commitData(editor);
    m_committing = false;
}

// ---- data entry

bool DBGrid::cellEditable(int column) const
{
    return m_model && m_model->columnEditable(column);
}

int DBGrid::firstEditableColumn() const
{
    for (int c = 0; m_model && c < m_model->columnCount(); ++c)
        if (cellEditable(c))
            return c;
    return -1;
}

bool DBGrid::appendRow()
{
    ds::ClientDataSet* d = dataSet();
    if (!m_dataEntry || !d || !d->Active())
        return false;
    commitEditor();
    if (d->State() == ds::DataSetState::Insert && !d->Modified())
        return true;
    bool appended = false;
    guarded([&] {
        d->Append();
        appended = true;
    });
    if (appended)
        setCurrentIndex(m_rows->index(viewRowOfCurrent(), std::max(firstEditableColumn(), 0)));
    return appended;
}

void DBGrid::moveCell(bool forward)
{
    const QModelIndex cur = currentIndex();
    const int rows = m_rows->rowCount();
    const int columns = m_model->columnCount();
    if (!cur.isValid()) {
        if (rows == 0)
            appendRow();
        else
            setCurrentIndex(m_rows->index(0, std::max(firstEditableColumn(), 0)));
        return;
    }
    const int step = forward ? 1 : -1;
    for (int c = cur.column() + step; c >= 0 && c < columns; c += step)
        if (cellEditable(c)) {
            setCurrentIndex(m_rows->index(cur.row(), c));
            return;
        }
    const int row = cur.row() + step;
    if (row < 0)
        return;
    if (row >= rows) {
        appendRow();
        return;
    }
    int column = -1;
    for (int c = forward ? 0 : columns - 1; c >= 0 && c < columns && column < 0; c += step)
        if (cellEditable(c))
            column = c;
    setCurrentIndex(m_rows->index(row, column < 0 ? cur.column() : column));
}

void DBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    const bool move = m_dataEntry && (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem);
    QTableView::closeEditor(editor, move ? QAbstractItemDelegate::NoHint : hint);
    // A refused value keeps the operator on its cell.
    if (move && m_model && m_model->lastEditRefused()) {
        setFocus();
        return;
    }
    if (move) {
        setFocus();
        moveCell(hint == QAbstractItemDelegate::EditNextItem);
    }
}

bool DBGrid::focusNextPrevChild(bool next)
{
    // Entering data, Tab (and Enter, which the windows turn into Tab) moves between cells
    // and never out of the grid; Ctrl+Tab leaves it (keyPressEvent).
    if (m_dataEntry && m_model && isVisible() && isEnabled()) {
        moveCell(next);
        return true;
    }
    return QTableView::focusNextPrevChild(next);
}

bool DBGrid::rowTyped() const
{
    ds::ClientDataSet* d = dataSet();
    return d && d->Modified() && d->isEditing();
}

bool DBGrid::rowBlank() const
{
    ds::ClientDataSet* d = dataSet();
    if (!d || !m_model || d->State() != ds::DataSetState::Insert)
        return false;
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (const ds::Field* f = m_model->column(c)->field(); f && !f->asString().isEmpty())
            return false;
    return true;
}

void DBGrid::cancelRow()
{
    ds::ClientDataSet* d = dataSet();
    if (d && d->isEditing())
        guarded([d] { d->Cancel(); });
}

void DBGrid::keyPressEvent(QKeyEvent* e)
{
    const QModelIndex cur = currentIndex();
    if (m_dataEntry && m_model) {
        const GridColumn* column = cur.isValid() ? m_model->column(cur.column()) : nullptr;
        if (column && column->editor() == GridColumn::Editor::Button && GridDelegate::isButtonKey(e)) {
            pressButton(cur);
            e->accept();
            return;
        }
        const bool plain = !(e->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier));
        const bool onLastRow = !cur.isValid() || cur.row() == m_rows->rowCount() - 1;
        if ((e->key() == Qt::Key_Down && plain && onLastRow) || (e->key() == Qt::Key_Insert && plain)) {
            appendRow();
            e->accept();
            return;
        }
        if (e->key() == Qt::Key_Escape && rowBlank()) {
            cancelRow();
            e->accept();
            return;
        }
        // Tab stays among the cells; Ctrl+Tab and Ctrl+Shift+Tab leave the grid.
        if ((e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) && (e->modifiers() & Qt::ControlModifier)) {
            const bool forward = e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier);
            QWidget::focusNextPrevChild(forward);
            e->accept();
            return;
        }
    }
    if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_Down)
        && (e->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier && m_rows->rowCount() > 0) {
        const int step = e->key() == Qt::Key_Up ? -1 : 1;
        const int row = cur.isValid() ? std::clamp(cur.row() + step, 0, m_rows->rowCount() - 1) : 0;
        if (!cur.isValid() || row != cur.row())
            selectOnly(m_rows->index(row, cur.isValid() ? cur.column() : 0));
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

void DBGrid::pressButton(const QModelIndex& index)
{
    if (!m_model || !index.isValid())
        return;
    GridColumn* column = m_model->column(index.column());
    // Choosing from a list replaces what was being typed in the cell.
    if (QWidget* editor = indexWidget(index))
        QTableView::closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    guarded([&] {
        if (currentIndex() != index)
            setCurrentIndex(index);
        ds::ClientDataSet* d = dataSet();
        if (!d || d->RecNo() != m_rows->dataRow(index.row()))
            return;
        if (d->State() == ds::DataSetState::Browse && m_model->dataSource()->autoEdit())
            d->Edit();
        emit column->buttonClicked(0);
    });
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTableView::mouseDoubleClickEvent(e);
    emit gridDoubleClicked();
}

// ---- header

void DBGrid::setupHeader()
{
    QHeaderView* h = horizontalHeader();
    // A data-entry grid keeps the order in which rows are typed.
    h->setSectionsClickable(!m_dataEntry);
    h->setSortIndicatorShown(!m_dataEntry);
    if (m_dataEntry) {
        m_rows->sort(-1);
        m_rows->setFilterText(QString());
        m_rows->releaseFind();
    }
    const QSignalBlocker quiet(h);
    h->setSortIndicator(m_dataEntry ? -1 : m_rows->sortColumn(), m_rows->sortOrder());
}

// ---- moving along the rows shown

void DBGrid::Prior()
{
    ds::ClientDataSet* d = dataSet();
    if (!d)
        return;
    if (!m_rows->ordered()) {
        d->Prior();
        return;
    }
    const int v = viewRowOfCurrent();
    if (m_rows->rowCount() > 0)
        d->setRecNo(m_rows->dataRow(v < 0 ? 0 : std::max(v - 1, 0)));
}

void DBGrid::Next()
{
    ds::ClientDataSet* d = dataSet();
    if (!d)
        return;
    if (!m_rows->ordered()) {
        d->Next();
        return;
    }
    const int v = viewRowOfCurrent();
    if (m_rows->rowCount() > 0)
        d->setRecNo(m_rows->dataRow(v < 0 ? 0 : std::min(v + 1, m_rows->rowCount() - 1)));
}

} // namespace ui
