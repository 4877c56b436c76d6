#include "ui/DBGrid.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSource.h"
#include "ui/DataSetModel.h"
#include "ui/Dialogs.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace ui {

DBGrid::DBGrid(QWidget* parent)
    : QTableView(parent), m_delegate(new GridDelegate(this))
{
    setItemDelegate(m_delegate);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    connect(m_delegate, &GridDelegate::buttonPressed, this, &DBGrid::pressButton);
    setDataEntry(false);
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
    setModel(model);
    if (!model)
        return;
    model->setEditable(m_dataEntry);
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        bindDataSet();
        followDataSet();
    });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { m_removingRows = false; });
    bindDataSet();
    followDataSet();
}

void DBGrid::bindDataSet()
{
    ds::ClientDataSet* d = dataSet();
    if (d == m_bound)
        return;
    if (m_bound)
        disconnect(m_bound, nullptr, this, nullptr);
    m_bound = d;
    if (!d)
        return;
    connect(d, &ds::ClientDataSet::currentChanged, this, [this] { followDataSet(); });
    connect(d, &ds::ClientDataSet::updateRecordRequested, this, [this] { commitEditor(); });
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
    setEditTriggers(on ? (DoubleClicked | EditKeyPressed | AnyKeyPressed) : NoEditTriggers);
    // Tab moves between cells while entering data; in browse mode it leaves the grid.
    setTabKeyNavigation(on);
}

// ---- the current row, both ways

void DBGrid::followDataSet()
{
    ds::ClientDataSet* d = dataSet();
    if (!m_model || !d)
        return;
    const int row = d->RecNo();
    const QModelIndex cur = currentIndex();
    if (row < 0 || row >= m_model->rowCount()) {
        if (cur.isValid()) {
            m_following = true;
            selectionModel()->clearCurrentIndex();
            m_following = false;
        }
        return;
    }
    if (cur.isValid() && cur.row() == row)
        return;
    const int column = cur.isValid() ? cur.column() : (m_dataEntry ? std::max(firstEditableColumn(), 0) : 0);
    m_following = true;
    setCurrentIndex(m_model->index(row, column));
    m_following = false;
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The base hands the value of the editor left behind to its field first.
    QTableView::currentChanged(current, previous);
    ds::ClientDataSet* d = dataSet();
    if (m_following || m_removingRows || !d || !current.isValid() || current.row() == d->RecNo())
        return;
    guarded([&] { d->setRecNo(current.row()); });
    // A row that could not be left (its post was refused) stays current.
    if (d->RecNo() != current.row())
        followDataSet();
}

void DBGrid::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    // The selection model moves the current index off a removed row on its own; the
    // dataset says afterwards which row is current.
    m_removingRows = true;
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
    if (appended) {
        const int column = std::max(firstEditableColumn(), 0);
        m_following = true;
        setCurrentIndex(m_model->index(d->RecNo(), column));
        m_following = false;
    }
    return appended;
}

void DBGrid::moveCell(bool forward)
{
    const QModelIndex cur = currentIndex();
    const int rows = m_model->rowCount();
    const int columns = m_model->columnCount();
    if (!cur.isValid()) {
        if (rows == 0)
            appendRow();
        else
            setCurrentIndex(m_model->index(0, std::max(firstEditableColumn(), 0)));
        return;
    }
    const int step = forward ? 1 : -1;
    for (int c = cur.column() + step; c >= 0 && c < columns; c += step)
        if (cellEditable(c)) {
            setCurrentIndex(m_model->index(cur.row(), c));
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
    setCurrentIndex(m_model->index(row, column < 0 ? cur.column() : column));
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
        const bool onLastRow = !cur.isValid() || cur.row() == m_model->rowCount() - 1;
        if ((e->key() == Qt::Key_Down && plain && onLastRow) || (e->key() == Qt::Key_Insert && plain)) {
            appendRow();
            e->accept();
            return;
        }
        if (e->key() == Qt::Key_Escape) {
            ds::ClientDataSet* d = dataSet();
            if (d && (d->State() == ds::DataSetState::Insert || d->State() == ds::DataSetState::Edit))
                guarded([d] { d->Cancel(); });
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
        if (e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier)) {
            e->accept();   // rows are not deleted here
            return;
        }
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
        if (!d || d->RecNo() != index.row())
            return;
        if (d->State() == ds::DataSetState::Browse && m_model->dataSource()->autoEdit())
            d->Edit();
        emit column->buttonClicked(0);
    });
}

void DBGrid::contextMenuEvent(QContextMenuEvent* e)
{
    if (actions().isEmpty()) {
        QTableView::contextMenuEvent(e);
        return;
    }
    QMenu menu(this);
    menu.addActions(actions());
    menu.exec(e->globalPos());
    e->accept();
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTableView::mouseDoubleClickEvent(e);
    emit gridDoubleClicked();
}

} // namespace ui
