/*
 * Watches a grid from outside, through an event filter for its keys and through signals of its
 * models and dataset, and turns them into find, narrowing, copy, export and a fresh footer count.
 * Find and narrowing set conditions on the grid's RowOrderModel; counting, copying and exporting
 * then read the rows back through that same model. An open editor is committed before the shown
 * rows change or are taken out by key or menu, so typed text is not missed. Work that needs the
 * whole list calls fetchAll first, which may throw.
 */
#include "ui/GridTools.h"
#include "dataset/ClientDataSet.h"
#include "ui/DBGrid.h"
#include "ui/DataSetModel.h"
#include "ui/Dialogs.h"
#include "ui/FindBar.h"
#include "ui/RowOrderModel.h"
#include "ui/TextFold.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QProgressDialog>
#include <QScrollBar>
#include <QStandardPaths>
#include <algorithm>
#include <memory>

namespace ui {

// The model connections are made once, to the RowOrderModel the grid has at this moment. The
// closing bindDataSet picks up a dataset bound before the tools existed, for which no dataSetBound
// signal will come.
GridTools::GridTools(DBGrid* grid)
    : QObject(grid), m_grid(grid), m_footer(new QLabel(grid))
{
    setObjectName(QStringLiteral("gridTools"));
    setupFooter();
    RowOrderModel* rows = grid->rowOrder();
    connect(rows, &RowOrderModel::countChanged, this, &GridTools::updateCount);
    connect(rows, &QAbstractItemModel::dataChanged, this, &GridTools::updateCount);
    connect(grid, &DBGrid::dataSetBound, this, &GridTools::bindDataSet);
    // Entering data shows every row in the order typed.
    connect(grid, &DBGrid::dataEntryChanged, this, [this](bool on) {
        if (on)
            closeFind();
    });
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, &GridTools::showMenu);
    grid->installEventFilter(this);
    bindDataSet();
}

// Looks at direct children only, so tools that belong to a grid nested deeper are not mistaken for
// this one's.
GridTools* GridTools::of(const DBGrid* grid)
{
    return grid ? grid->findChild<GridTools*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void GridTools::setupFooter()
{
    // The count sits at the left of the horizontal scroll bar's strip, which is always
    // there; the bar itself shows only when there is something to scroll.
    m_footer->setObjectName(QStringLiteral("gridCount"));
    m_footer->setContentsMargins(4, 0, 8, 0);
    m_grid->addScrollBarWidget(m_footer, Qt::AlignLeft);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QScrollBar* bar = m_grid->horizontalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [bar](int min, int max) { bar->setVisible(max > min); });
    // rangeChanged reports only later changes, so the starting state is set by hand; a range of 0
    // to 0 hides the bar.
    bar->setVisible(bar->maximum() > bar->minimum());
}

// May run any number of times. A selection model or dataset is connected only when it differs from
// the one remembered, and the old one is disconnected first, so no signal updates the count twice.
// Both are remembered in a QPointer, which turns null when its object dies; a new object at the
// same address is therefore still seen as new.
void GridTools::bindDataSet()
{
    if (QItemSelectionModel* s = m_grid->selectionModel(); s != m_selection) {
        if (m_selection)
            disconnect(m_selection, nullptr, this, nullptr);
        m_selection = s;
        if (s)
            connect(s, &QItemSelectionModel::selectionChanged, this, &GridTools::updateCount);
    }
    ds::ClientDataSet* d = m_grid->dataSet();
    if (d != m_bound) {
        if (m_bound)
            disconnect(m_bound, nullptr, this, nullptr);
        m_bound = d;
        if (d) {
            connect(d, &ds::ClientDataSet::stateChanged, this, &GridTools::updateCount);
            connect(d, &ds::ClientDataSet::fetchFinished, this, &GridTools::updateCount);
        }
    }
    updateCount();
}

// Does nothing without an open dataset. An exception from the fetch goes on to the caller.
void GridTools::fetchAll()
{
    if (ds::ClientDataSet* d = m_grid->dataSet())
        if (d->Active())
            d->FetchAll();
}

// Sees the grid's keys before the grid does. True ends the key here, false lets the grid handle it
// as well.
bool GridTools::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_grid && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->matches(QKeySequence::Copy)) {
            m_grid->commitEditor();
            copySelection();
            k->accept();
            return true;
        }
        // Every row shown is every row of the list, those still arriving too.
        if (k->matches(QKeySequence::SelectAll) && !m_grid->dataEntry()) {
            // An exception must not travel out of an event handler through Qt. On failure the key
            // is swallowed, so a partial list is not selected as if it were whole; on success the
            // grid does the selecting itself, with all rows present.
            try {
                fetchAll();
            } catch (const std::exception& ex) {
                Dialogs::current().error(errorText(ex));
                return true;
            }
            return false;
        }
        // Taken only while the grid is narrowed; at other times Escape keeps its usual meaning in
        // the grid.
        if (k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier && narrowed()) {
            clearNarrowing();
            k->accept();
            return true;
        }
        if (k->matches(QKeySequence::Find)) {
            openFind();
            k->accept();
            return true;
        }
        // Rows being typed are found one at a time, where they are.
        if (m_grid->dataEntry() && m_findBar && !m_findBar->text().isEmpty()
            && (k->matches(QKeySequence::FindNext) || k->matches(QKeySequence::FindPrevious))) {
            findNext(k->matches(QKeySequence::FindNext));
            k->accept();
            return true;
        }
        // Shift+F10 as the Menu key: many keyboards have no Menu key.
        if (k->key() == Qt::Key_F10 && (k->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
            // showMenu expects viewport coordinates, which visualRect gives. With no current cell,
            // or one without a visible rectangle, the menu opens at the viewport's top left
            // corner.
            const QModelIndex cur = m_grid->currentIndex();
            const QRect cell = cur.isValid() ? m_grid->visualRect(cur) : QRect();
            showMenu(cell.isValid() ? cell.center() : QPoint(0, 0));
            k->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, e);
}

// ---- find

void GridTools::openFind()
{
    // Rows still arriving are not waited for: the find looks at those held, and at the rest
    // as they arrive.
    if (!m_grid->dataModel())
        return;
    // The bar is built at the first opening and reused afterwards; closing only hides it.
    if (!m_findBar) {
        QWidget* parent = m_grid->parentWidget();
        m_findBar = new FindBar(parent);
        // Above the grid in its parent's layout; over the grid's top where there is none.
        auto* box = parent ? qobject_cast<QBoxLayout*>(parent->layout()) : nullptr;
        // Inserting at the grid's own index pushes the grid down by one: a grid at index 2 moves
        // to 3 and the bar takes 2.
        if (box && box->indexOf(m_grid) >= 0) {
            box->insertWidget(box->indexOf(m_grid), m_findBar);
        } else if (parent) {
            // Placed by hand: the bar takes the room above the rows while it is open.
            m_findBar->setAutoFillBackground(true);
            m_barTakesRoom = true;
        } else {
            // A grid without a parent carries the bar as its own child, covering its top without
            // being resized.
            m_findBar->setParent(m_grid);
            m_findBar->setAutoFillBackground(true);
            m_findBar->setGeometry(0, 0, m_grid->width(), m_findBar->sizeHint().height());
        }
        connect(m_findBar, &FindBar::textChanged, this, &GridTools::setFindText);
        connect(m_findBar, &FindBar::closed, this, [this] {
            closeFind();
            m_grid->setFocus(Qt::OtherFocusReason);
        });
        connect(m_findBar, &FindBar::toRows, this, [this] { m_grid->setFocus(Qt::OtherFocusReason); });
        // Tab (and Enter, where a window turns it into Tab) goes from the box to the rows.
        QWidget::setTabOrder(m_findBar->edit(), m_grid);
    }
    // Has its counterpart in the releaseFind of closeFind. Data entry does without it, as findNext
    // reads the rows one by one.
    if (!m_grid->dataEntry())
        m_grid->rowOrder()->prepareFind();
    // A null m_gridPlace means that the room is not taken yet; without this test a second Ctrl+F
    // on an open bar would shrink the grid again. With a bar 30 high, a grid at y 100 and 300 high
    // moves to y 130 and is 270 high, its bottom edge unmoved.
    if (m_barTakesRoom && m_gridPlace.isNull()) {
        m_gridPlace = m_grid->geometry();
        const int h = m_findBar->sizeHint().height();
        m_findBar->setGeometry(m_gridPlace.x(), m_gridPlace.y(), m_gridPlace.width(), h);
        m_grid->setGeometry(m_gridPlace.adjusted(0, h, 0, 0));
    }
    m_findBar->open();
}

void GridTools::closeFind()
{
    if (!m_findBar)
        return;
    {
        // Keeps the bar from emitting textChanged while its box is emptied; setFindText is called
        // once below instead.
        const QSignalBlocker quiet(m_findBar);
        m_findBar->edit()->clear();
    }
    m_findBar->hide();
    if (!m_gridPlace.isNull()) {
        m_grid->setGeometry(m_gridPlace);
        // Null again, so that the next opening measures the grid afresh.
        m_gridPlace = QRect();
    }
    setFindText(QString());
    m_grid->rowOrder()->releaseFind();
}

// The needle must already be folded with foldText, as findNext does once for the whole search.
// Columns without a field are passed over. The dataset and its model are used unchecked, so the
// caller has to make sure there is one.
bool GridTools::rowMatches(int viewRow, const QString& foldedNeedle) const
{
    const ds::ClientDataSet* d = m_grid->dataSet();
    const DataSetModel* m = m_grid->dataModel();
    const int dataRow = m_grid->rowOrder()->dataRow(viewRow);
    for (int c = 0; c < m->columnCount(); ++c)
        if (const ds::Field* f = m->column(c)->field())
            if (findFolded(d->textAt(dataRow, f->index()), foldedNeedle).first >= 0)
                return true;
    return false;
}

// Walks the rows in a circle from the current one and stops at the first match. The last step
// comes back to the starting row, so a lone match on the current row still answers true.
bool GridTools::findNext(bool forward, bool fromCurrent)
{
    const QString needle = foldText(m_findBar ? m_findBar->text() : QString());
    const int rows = m_grid->rowOrder()->rowCount();
    if (needle.isEmpty() || rows == 0 || !m_grid->dataSet())
        return false;
    const QModelIndex cur = m_grid->currentIndex();
    const int start = cur.isValid() ? cur.row() : 0;
    for (int i = fromCurrent ? 0 : 1; i <= rows; ++i) {
        // Adding rows before the second % is needed because % keeps the sign of a negative number
        // in C++. Going back 2 from row 1 of 5 gives -1, then 4, the last row.
        const int row = ((start + (forward ? i : -i)) % rows + rows) % rows;
        if (rowMatches(row, needle)) {
            // Keeps the current column, so repeated finds move straight up or down.
            m_grid->setCurrentIndex(m_grid->rowOrder()->index(row, cur.isValid() ? cur.column() : 0));
            m_grid->scrollTo(m_grid->currentIndex());
            return true;
        }
    }
    return false;
}

void GridTools::setFindText(const QString& text)
{
    if (m_grid->dataEntry()) {
        // The rows stay as typed: the find goes to the first row that holds the text.
        if (!text.isEmpty()) {
            m_grid->commitEditor();
            guarded([&] {
                // Each change of the text starts over from row 0, and findNext tests that row too;
                // otherwise typing one more letter would search on from the last hit.
                if (m_grid->currentIndex().isValid())
                    m_grid->setCurrentIndex(m_grid->rowOrder()->index(0, m_grid->currentIndex().column()));
                findNext(true, true);
            });
        }
        return;
    }
    // Before the filter, which may hide the very row being edited.
    m_grid->commitEditor();
    m_grid->rowOrder()->setFilterText(text);
    // Rows that stay shown need repainting too, since the match marked in their cells has changed.
    m_grid->viewport()->update();
}

// ---- narrowing

void GridTools::setNarrowing(int field, const QVariant& value, const QString& label)
{
    if (m_grid->dataEntry() || !m_grid->dataModel())
        return;
    // Ahead of any change: if it throws, the label and the restriction stay as they were.
    fetchAll();   // the rows of one value may be anywhere in the list
    // Set before the restriction, because the model's countChanged can already rebuild the footer
    // text, which reads the label.
    m_narrowLabel = label;
    m_grid->commitEditor();
    m_grid->rowOrder()->setRestriction(field, value);
    updateCount();
    m_grid->viewport()->update();
}

// Field -1 stands for no restriction. The find text is left alone, so a filter from the find bar
// stays in force.
void GridTools::clearNarrowing()
{
    m_narrowLabel.clear();
    m_grid->rowOrder()->setRestriction(-1, QVariant());
    updateCount();
    m_grid->viewport()->update();
}

bool GridTools::narrowed() const
{
    return m_grid->rowOrder()->restricted();
}

// ---- count

void GridTools::setCountWords(const QString& one, const QString& many)
{
    m_one = one;
    m_many = many;
    updateCount();
}

QWidget* GridTools::footer() const
{
    return m_footer;
}

// Builds the footer from left to right: rows shown out of the total when a filter or restriction
// is on, the word, the fetch state, the narrowing label, the selection. The word follows the
// total, not the rows shown, so one match in many still reads "1 de 340" with the plural. Without
// an open dataset the text is empty.
QString GridTools::countText() const
{
    const ds::ClientDataSet* d = m_grid->dataSet();
    if (!d || !d->Active())
        return QString();
    const RowOrderModel* rows = m_grid->rowOrder();
    int total = rows->totalRowCount();
    int shown = rows->rowCount();
    // A data-entry grid counts the rows typed: a new row left untouched is not one.
    if (d->State() == ds::DataSetState::Insert && !d->Modified()) {
        --total;
        if (rows->viewRow(d->RecNo()) >= 0)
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
    QString text = rows->filtering() || rows->restricted() ? br.toString(shown) + QStringLiteral(" de ") + all : all;
    if (rows->restricted() && !m_narrowLabel.isEmpty())
        text += QStringLiteral(" — ") + m_narrowLabel;
    // A single selected row is not mentioned, and data entry does not count the selection at all.
    if (const int selected = m_grid->dataEntry() ? 0 : selectedRowCount(); selected > 1)
        text += QStringLiteral(" — ") + br.toString(selected) + QStringLiteral(" selecionados");
    return text;
}

// Counts only real selection: unlike selectedViewRows it does not fall back to the current row.
int GridTools::selectedRowCount() const
{
    const QItemSelectionModel* s = m_grid->selectionModel();
    if (!s)
        return 0;
    // The rows of the ranges, those two ranges share counted once: as cheap for Ctrl+A over a
    // million rows as for one row.
    std::vector<std::pair<int, int>> spans;
    for (const QItemSelectionRange& r : s->selection())
        spans.emplace_back(r.top(), r.bottom());
    std::sort(spans.begin(), spans.end());
    // Sorted by top, each span adds only the part beyond end, the last row counted. Spans 2-5, 4-8
    // and 10-10 add 4, then 3 (rows 6 to 8), then 1, giving 8; a span lying inside an earlier one
    // adds nothing.
    int rows = 0, end = -1;
    for (const auto& [top, bottom] : spans) {
        if (bottom > end) {
            rows += bottom - std::max(top, end + 1) + 1;
            end = bottom;
        }
    }
    return rows;
}

void GridTools::updateCount()
{
    m_footer->setText(countText());
}

// ---- copy and export

std::vector<int> GridTools::selectedViewRows() const
{
    std::vector<int> rows;
    if (const QItemSelectionModel* s = m_grid->selectionModel()) {
        for (const QItemSelectionRange& r : s->selection())
            for (int v = r.top(); v <= r.bottom(); ++v)
                rows.push_back(v);
    }
    // Ranges come in no promised order and may share rows, as when several cells of one row are
    // selected apart.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty() && m_grid->currentIndex().isValid())
        rows.push_back(m_grid->currentIndex().row());
    return rows;
}

// Follows the order of the view, so the dataset rows need not ascend. View rows that map to -1 are
// dropped.
std::vector<int> GridTools::selectedDataRows() const
{
    std::vector<int> rows = selectedViewRows();
    const RowOrderModel* order = m_grid->rowOrder();
    for (int& r : rows)
        r = order->dataRow(r);
    rows.erase(std::remove(rows.begin(), rows.end(), -1), rows.end());
    return rows;
}

// Does not commit an open editor; the key and menu handlers do that before calling.
void GridTools::copySelection()
{
    if (!m_grid->dataModel())
        return;
    QApplication::clipboard()->setText(tabSeparatedText(*m_grid->rowOrder(), selectedViewRows()));
}

QString GridTools::proposedExportPath() const
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString name = (m_exportName.isEmpty() ? QStringLiteral("Exportação") : m_exportName) + QStringLiteral(".csv");
    // Falls back to the home folder when the platform names no documents folder.
    return QDir(dir.isEmpty() ? QDir::homePath() : dir).filePath(name);
}

void GridTools::exportCsv()
{
    m_grid->commitEditor();
    const QString path = QFileDialog::getSaveFileName(m_grid, QStringLiteral("Exportar para CSV"), proposedExportPath(),
                                                      QStringLiteral("Arquivos CSV (*.csv);;Todos os arquivos (*)"));
    // An empty path means the file dialog was cancelled.
    if (!path.isEmpty())
        exportCsvTo(path);
}

ExportResult GridTools::exportCsvTo(const QString& path)
{
    constexpr int kQuietRows = 50000;   // below this the export is over before a dialog would show
    // Has to come before the total is taken, as both the dialog's range and the rows written
    // depend on it.
    fetchAll();
    const RowOrderModel& rows = *m_grid->rowOrder();
    std::unique_ptr<QProgressDialog> dialog;
    const int total = rows.rowCount();
    // Exactly 50000 rows still go without a dialog; 50001 get one.
    if (total > kQuietRows) {
        dialog = std::make_unique<QProgressDialog>(QStringLiteral("Exportando %1…").arg(countText()),
                                                   QStringLiteral("Cancelar"), 0, total, m_grid->window());
        dialog->setWindowTitle(QStringLiteral("Exportar para CSV"));
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setMinimumDuration(300);
        // Both off, so reaching the maximum in the last progress call neither resets nor hides the
        // dialog; it goes away with the reset below.
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
    }
    QString error;
    const ExportResult r = writeCsv(rows, path, &error, [&](int done, int) {
        if (!dialog)
            return true;
        // On a modal progress dialog setValue also processes pending events, which is how a click
        // on the cancel button is noticed during the loop. writeCsv calls this about once per
        // megabyte.
        dialog->setValue(done);
        return !dialog->wasCanceled();
    });
    // Gone before the notice, so that the two dialogs do not stack. A cancel ends without any
    // notice.
    dialog.reset();
    if (r == ExportResult::Failed)
        Dialogs::current().notice(error);
    return r;
}

// Takes a point in viewport coordinates. The menu lives on the stack, which works because exec
// returns only after it has closed.
void GridTools::showMenu(const QPoint& at)
{
    QMenu menu(m_grid);
    QAction* copy = menu.addAction(QStringLiteral("Copiar"));
    // Shows the key beside the entry; with the menu closed, eventFilter handles that key.
    copy->setShortcut(QKeySequence::Copy);
    QAction* exportAll = menu.addAction(QStringLiteral("Exportar para CSV…"));
    menu.addSeparator();
    QAction* find = menu.addAction(QStringLiteral("Localizar…"));
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, &GridTools::openFind);
    const ds::ClientDataSet* d = m_grid->dataSet();
    copy->setEnabled(m_grid->dataModel() && m_grid->rowOrder()->rowCount() > 0);
    exportAll->setEnabled(d && d->Active());
    connect(copy, &QAction::triggered, this, [this] {
        m_grid->commitEditor();
        copySelection();
    });
    // Run through guarded because exporting fetches the remaining rows, which may throw.
    connect(exportAll, &QAction::triggered, this, [this] { guarded([this] { exportCsv(); }); });
    if (!m_grid->actions().isEmpty()) {
        menu.addSeparator();
        // The menu only borrows these actions; they outlive it.
        menu.addActions(m_grid->actions());
    }
    menu.exec(m_grid->viewport()->mapToGlobal(at));
}

} // namespace ui
