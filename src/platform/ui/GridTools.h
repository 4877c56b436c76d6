// What every grid offers beside its rows: the count of rows in a footer, Ctrl+C to copy the
// rows selected, the export to CSV and the find bar (Ctrl+F) above it, which narrows a
// browse grid's rows and, in a data-entry grid, goes from row to row that holds the text
// (F3, Shift+F3); the grid's context menu (also Shift+F10) offers them, with the actions the
// window gave the grid (addAction).
//
// Attached to one grid, whose child it becomes and whose life it shares; the grid knows
// nothing of it. The find narrows the grid's RowOrderModel; everything else reads the rows
// as the grid shows them.
#pragma once

#include <QRect>

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <vector>

#include "ui/GridText.h"

class QItemSelectionModel;
class QLabel;
class QWidget;

namespace ds {
class ClientDataSet;
}

namespace ui {

class DBGrid;
class FindBar;

class GridTools : public QObject {
    Q_OBJECT
public:
    explicit GridTools(DBGrid* grid);
    // The tools attached to `grid`, or null.
    static GridTools* of(const DBGrid* grid);
    DBGrid* grid() const { return m_grid; }

    // ---- find (browse grids): the bar opens at once, on a list still arriving too, and the
    // rows that arrive later join those shown when they hold the text.
    FindBar* findBar() const { return m_findBar; }
    void openFind();
    void closeFind();
    void setFindText(const QString& text);
    // Data entry: the current row becomes the next (or previous) row that holds the find
    // text, from the current one itself when `fromCurrent`; false when no row does.
    bool findNext(bool forward, bool fromCurrent = false);

    // ---- narrowing to the rows whose field holds one value, named in the count after a
    // dash ("124 de 200.032 animais — FAZENDA SÃO JOÃO"); it combines with the find and
    // reads every row first. Escape in the grid clears it.
    void setNarrowing(int field, const QVariant& value, const QString& label);
    void clearNarrowing();
    bool narrowed() const;
    const QString& narrowingLabel() const { return m_narrowLabel; }

    // ---- count: the words for one row and for several come from the application; with
    // several rows selected it says how many
    void setCountWords(const QString& one, const QString& many);
    QString countText() const;
    QWidget* footer() const;

    // ---- copy and export
    // The view rows selected, ascending (the current row when none is selected).
    std::vector<int> selectedViewRows() const;
    // The same as rows of the dataset, in the order shown.
    std::vector<int> selectedDataRows() const;
    // How many rows are selected.
    int selectedRowCount() const;
    void copySelection();
    // The file name proposed for an export, without ".csv" ("Fazendas").
    void setExportName(const QString& name) { m_exportName = name; }
    QString proposedExportPath() const;
    // Asks for a file and exports; a refusal is told in a notice.
    void exportCsv();
    // Exports to `path`, with a progress dialog that can cancel for many rows; a refusal is
    // told in a notice. Answers whether the file was written.
    ExportResult exportCsvTo(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void setupFooter();
    void bindDataSet();
    void updateCount();
    void showMenu(const QPoint& at);
    void fetchAll();
    bool rowMatches(int viewRow, const QString& foldedNeedle) const;

    DBGrid* m_grid;
    QPointer<ds::ClientDataSet> m_bound;
    QPointer<QItemSelectionModel> m_selection;
    QString m_narrowLabel;
    FindBar* m_findBar = nullptr;
    bool m_barTakesRoom = false;   // no layout above the grid: the bar is placed by hand
    QRect m_gridPlace;             // the grid's place before an open bar took its top
    QLabel* m_footer;
    QString m_one;
    QString m_many;
    QString m_exportName;
};

} // namespace ui
