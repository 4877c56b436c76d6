#include "ui/DBGrid.h"
#include "ui/Accessibility.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSource.h"
#include "ui/DataSetModel.h"
#include "ui/Dialogs.h"
#include "ui/FindBar.h"
#include "ui/RowOrderModel.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QScrollBar>
#include <QStandardPaths>

namespace ui {

DBGrid::DBGrid(QWidget* parent)
    : QTableView(parent), m_delegate(new GridDelegate(this)), m_rows(new RowOrderModel(this)), m_footer(new QLabel(this))
{
    setItemDelegate(m_delegate);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    connect(m_delegate, &GridDelegate::buttonPressed, this, &DBGrid::pressButton);

    // The count sits at the left of the horizontal scroll bar's strip, which is always
    // there; the bar itself shows only when there is something to scroll.
    m_footer->setObjectName(QStringLiteral("gridCount"));
    m_footer->setContentsMargins(4, 0, 8, 0);
    addScrollBarWidget(m_footer, Qt::AlignLeft);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            [this](int min, int max) { horizontalScrollBar()->setVisible(max > min); });
    horizontalScrollBar()->setVisible(false);
    connect(m_rows, &RowOrderModel::countChanged, this, &DBGrid::updateCount);
    connect(m_rows, &QAbstractItemModel::dataChanged, this, &DBGrid::updateCount);
    connectHeader();
    setDataEntry(false);
}

void DBGrid::followOrderModel()
{
    // After the view's own handlers, which drop the current index on a reset.
    if (m_followingOrder)
        return;
    m_followingOrder = true;
    connect(m_rows, &QAbstractItemModel::rowsRemoved, this, [this] { m_removingRows = false; });
    connect(m_rows, &QAbstractItemModel::modelReset, this, [this] {
        if (!m_model)
            return;
        bindDataSet();
        m_lastViewRow = 0;
        followDataSet();
        // The arrow shows the order in force, however it was chosen.
        if (!m_dataEntry && horizontalHeader()->sortIndicatorSection() != m_rows->sortColumn()) {
            const QSignalBlocker quiet(horizontalHeader());
            horizontalHeader()->setSortIndicator(m_rows->sortColumn(), m_rows->sortOrder());
        }
    });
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
    followOrderModel();
    describeRowCount(this);
    bindDataSet();
    followDataSet();
    updateCount();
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
    connect(d, &ds::ClientDataSet::stateChanged, this, [this] { updateCount(); });
    connect(d, &ds::ClientDataSet::fetchFinished, this, [this] { updateCount(); });
    // A list read again while a find or a sort is on: its order is made over every row.
    connect(d, &ds::ClientDataSet::reset, this, [this] {
        ds::ClientDataSet* d = dataSet();
        if (!d || !m_rows->ordered() || d->fetchComplete() || d->fetchFailed())
            return;
        QTimer::singleShot(0, this, [this] {
            guarded([this] {
                ds::ClientDataSet* d = dataSet();
                if (!d || !m_rows->ordered() || d->fetchComplete())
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
    // Several rows may be selected in a browse grid, for Ctrl+C.
    setSelectionMode(on ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
    setupHeader();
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
    const int row = viewRowOfCurrent();
    const QModelIndex cur = currentIndex();
    // A find that hides the current row moves it onto a row shown, near where it was.
    if (row < 0 && d->RecNo() >= 0 && m_rows->ordered() && m_rows->rowCount() > 0 && !m_seeking && !m_removingRows
        && d->State() == ds::DataSetState::Browse) {
        m_seeking = true;
        const int to = std::clamp(m_lastViewRow, 0, m_rows->rowCount() - 1);
        guarded([&] { d->setRecNo(m_rows->dataRow(to)); });
        m_seeking = false;
        if (viewRowOfCurrent() >= 0) {
            followDataSet();
            return;
        }
    }
    if (row < 0) {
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
    setCurrentIndex(m_rows->index(row, column));
    m_following = false;
    m_lastViewRow = row;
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
    if (current.isValid() && !m_removingRows)
        m_lastViewRow = current.row();
    if (m_following || m_removingRows || !d || !current.isValid())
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
        setCurrentIndex(m_rows->index(viewRowOfCurrent(), column));
        m_following = false;
    }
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
    return d && d->Modified() && (d->State() == ds::DataSetState::Insert || d->State() == ds::DataSetState::Edit);
}

void DBGrid::cancelRow()
{
    ds::ClientDataSet* d = dataSet();
    if (d && (d->State() == ds::DataSetState::Insert || d->State() == ds::DataSetState::Edit))
        guarded([d] { d->Cancel(); });
}

void DBGrid::keyPressEvent(QKeyEvent* e)
{
    const QModelIndex cur = currentIndex();
    if (e->matches(QKeySequence::Copy)) {
        commitEditor();
        copySelection();
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::Find) && !m_dataEntry) {
        openFind();
        e->accept();
        return;
    }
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
        if (e->key() == Qt::Key_Escape) {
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

} // namespace ui

namespace ui {

// ---- header

void DBGrid::setupHeader()
{
    QHeaderView* h = horizontalHeader();
    // A data-entry grid keeps the order in which rows are typed.
    h->setSectionsClickable(!m_dataEntry);
    h->setSortIndicatorShown(!m_dataEntry);
    if (m_dataEntry) {
        m_rows->sort(-1);
        closeFind();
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

// ---- find

void DBGrid::openFind()
{
    if (m_dataEntry || !m_model)
        return;
    try {
        fetchAll();   // a find looks at every row
    } catch (const std::exception& e) {
        Dialogs::current().error(errorText(e));
        return;
    }
    if (!m_findBar) {
        m_findBar = new FindBar(parentWidget());
        // Above the grid in its parent's layout; over the grid's top where there is none.
        auto* box = parentWidget() ? qobject_cast<QBoxLayout*>(parentWidget()->layout()) : nullptr;
        if (box && box->indexOf(this) >= 0) {
            box->insertWidget(box->indexOf(this), m_findBar);
        } else {
            m_findBar->setParent(this);
            m_findBar->setAutoFillBackground(true);
            m_findBar->setGeometry(0, 0, width(), m_findBar->sizeHint().height());
        }
        connect(m_findBar, &FindBar::textChanged, this, &DBGrid::setFindText);
        connect(m_findBar, &FindBar::closed, this, [this] {
            closeFind();
            setFocus(Qt::OtherFocusReason);
        });
        connect(m_findBar, &FindBar::toRows, this, [this] { setFocus(Qt::OtherFocusReason); });
        // Tab (and Enter, where a window turns it into Tab) goes from the box to the rows.
        setTabOrder(m_findBar->edit(), this);
    }
    m_rows->prepareFind();
    m_findBar->open();
}

void DBGrid::closeFind()
{
    if (!m_findBar)
        return;
    {
        const QSignalBlocker quiet(m_findBar);
        m_findBar->edit()->clear();
    }
    m_findBar->hide();
    setFindText(QString());
    m_rows->releaseFind();
}

void DBGrid::setFindText(const QString& text)
{
    commitEditor();
    m_rows->setFilterText(text);
    viewport()->update();
}

// ---- count

void DBGrid::setCountWords(const QString& one, const QString& many)
{
    m_one = one;
    m_many = many;
    updateCount();
}

QString DBGrid::countText() const
{
    const ds::ClientDataSet* d = dataSet();
    if (!d || !d->Active())
        return QString();
    int total = m_rows->totalRowCount();
    int shown = m_rows->rowCount();
    // A data-entry grid counts the rows typed: a new row left untouched is not one.
    if (d->State() == ds::DataSetState::Insert && !d->Modified()) {
        --total;
        if (m_rows->viewRow(d->RecNo()) >= 0)
            --shown;
    }
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    const QString words = total == 1 ? m_one : m_many;
    QString all = words.isEmpty() ? br.toString(total) : br.toString(total) + QLatin1Char(' ') + words;
    // Rows still arriving: the count is of those shown so far.
    if (d->fetchFailed())
        all += QStringLiteral(" (lista incompleta)");
    else if (!d->fetchComplete())
        all += QStringLiteral(" (lendo…)");
    if (!m_rows->filtering())
        return all;
    return br.toString(shown) + QStringLiteral(" de ") + all;
}

void DBGrid::updateCount()
{
    if (auto* label = qobject_cast<QLabel*>(m_footer))
        label->setText(countText());
}

// ---- copy and export

std::vector<int> DBGrid::selectedViewRows() const
{
    std::vector<int> rows;
    if (selectionModel()) {
        for (const QItemSelectionRange& r : selectionModel()->selection())
            for (int v = r.top(); v <= r.bottom(); ++v)
                rows.push_back(v);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty() && currentIndex().isValid())
        rows.push_back(currentIndex().row());
    return rows;
}

void DBGrid::copySelection()
{
    if (!m_model)
        return;
    QApplication::clipboard()->setText(tabSeparatedText(*m_rows, selectedViewRows()));
}

QString DBGrid::proposedExportPath() const
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString name = (m_exportName.isEmpty() ? QStringLiteral("Exportação") : m_exportName) + QStringLiteral(".csv");
    return QDir(dir.isEmpty() ? QDir::homePath() : dir).filePath(name);
}

void DBGrid::exportCsv()
{
    commitEditor();
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Exportar para CSV"), proposedExportPath(),
                                                      QStringLiteral("Arquivos CSV (*.csv);;Todos os arquivos (*)"));
    if (!path.isEmpty())
        exportCsvTo(path);
}

ExportResult DBGrid::exportCsvTo(const QString& path)
{
    constexpr int kQuietRows = 50000;   // below this the export is over before a dialog would show
    fetchAll();
    std::unique_ptr<QProgressDialog> dialog;
    const int total = m_rows->rowCount();
    if (total > kQuietRows) {
        dialog = std::make_unique<QProgressDialog>(QStringLiteral("Exportando %1…").arg(countText()),
                                                   QStringLiteral("Cancelar"), 0, total, window());
        dialog->setWindowTitle(QStringLiteral("Exportar para CSV"));
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setMinimumDuration(300);
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
    }
    QString error;
    const ExportResult r = writeCsv(*m_rows, path, &error, [&](int done, int) {
        if (!dialog)
            return true;
        dialog->setValue(done);
        return !dialog->wasCanceled();
    });
    dialog.reset();
    if (r == ExportResult::Failed)
        Dialogs::current().notice(error);
    return r;
}

void DBGrid::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("Copiar"));
    copy->setShortcut(QKeySequence::Copy);
    QAction* exportAll = menu.addAction(QStringLiteral("Exportar para CSV…"));
    if (!m_dataEntry) {
        menu.addSeparator();
        QAction* find = menu.addAction(QStringLiteral("Localizar…"));
        find->setShortcut(QKeySequence::Find);
        connect(find, &QAction::triggered, this, &DBGrid::openFind);
    }
    copy->setEnabled(m_model && m_rows->rowCount() > 0);
    exportAll->setEnabled(m_model && dataSet() && dataSet()->Active());
    connect(copy, &QAction::triggered, this, [this] {
        commitEditor();
        copySelection();
    });
    connect(exportAll, &QAction::triggered, this, [this] { guarded([this] { exportCsv(); }); });
    if (!actions().isEmpty()) {
        menu.addSeparator();
        menu.addActions(actions());
    }
    menu.exec(e->globalPos());
    e->accept();
}

} // namespace ui
