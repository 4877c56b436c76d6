// A data grid: a table view over a DataSetModel whose current row is the dataset's
// current row, both ways. Browse mode is read-only and leaves Tab to the window. Data-entry
// mode edits cells: Down on the last row, Insert, or Tab past the last editable cell
// appends a row; moving to another row posts the row left; Escape cancels the row being
// edited; rows cannot be deleted; Ctrl+Tab leaves the grid; a value being typed stays in the
// row when the grid loses the focus, and is handed over whenever the dataset asks.
//
// Every grid counts its rows in a footer, copies the selected rows (Ctrl+C) and exports the
// rows shown to CSV from its context menu. A browse grid also finds (Ctrl+F opens a find
// bar above it) and sorts by a click on a column header; its rows pass through a
// RowOrderModel, and the dataset's current row is the one the grid shows as current.
// The context menu also offers the actions the window gave the grid (addAction).
#pragma once

#include <QPointer>
#include <QTableView>
#include <vector>

#include "ui/GridDelegate.h"
#include "ui/GridText.h"

#include "dataset/ClientDataSet.h"

namespace ui {

class DataSetModel;
class FindBar;
class RowOrderModel;

class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);

    void setDataModel(DataSetModel* model);
    DataSetModel* dataModel() const { return m_model; }
    // The rows as shown (find and sort); the view's own model.
    RowOrderModel* rowOrder() const { return m_rows; }
    ds::ClientDataSet* dataSet() const;
    GridDelegate* gridDelegate() const { return m_delegate; }

    void setOddRowStyle(const GridStyle& s);
    void setDataEntry(bool on);
    bool dataEntry() const { return m_dataEntry; }

    // Hands the value in the open cell editor to its field; the row is not posted.
    void commitEditor();
    // Closes the open cell editor, dropping what it holds (before its row goes).
    void discardEditor();
    // Appends a row (through the dataset's guard) unless the current row is new and
    // untouched; answers whether a new row is current.
    bool appendRow();
    // Whether the row being edited holds typed values, which Escape would undo.
    bool rowTyped() const;
    // Cancels the row being edited: a new row goes, a changed one gets its values back.
    void cancelRow();
    // Presses the button of a cell: the row becomes current and editable, then the
    // column's buttonClicked runs.
    void pressButton(const QModelIndex& index);

    // ---- moving along the rows shown: the dataset's Prior and Next while neither a find
    // nor a sort is on
    void Prior();
    void Next();

    // ---- find (browse grids)
    FindBar* findBar() const { return m_findBar; }
    void openFind();
    void closeFind();
    void setFindText(const QString& text);

    // ---- count: the words for one row and for several come from the application
    void setCountWords(const QString& one, const QString& many);
    QString countText() const;
    QWidget* footer() const { return m_footer; }

    // ---- copy and export
    // The view rows selected, ascending (the current row when none is selected).
    std::vector<int> selectedViewRows() const;
    void copySelection();
    // The file name proposed for an export, without ".csv" ("Fazendas").
    void setExportName(const QString& name) { m_exportName = name; }
    QString proposedExportPath() const;
    // Asks for a file and exports; a refusal is told in a notice.
    void exportCsv();
    // Exports to `path`, with a progress dialog that can cancel for many rows; a refusal is
    // told in a notice. Answers whether the file was written.
    ExportResult exportCsvTo(const QString& path);

signals:
    // A double-click anywhere on the rows' area.
    void gridDoubleClicked();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void commitData(QWidget* editor) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void bindDataSet();
    void followDataSet();
    void moveCell(bool forward);
    bool cellEditable(int column) const;
    int firstEditableColumn() const;
    int viewRowOfCurrent() const;
    void updateCount();
    void setupHeader();
    void connectHeader();
    void followOrderModel();
    // Fetches the rows still to come before what needs them all.
    void fetchAll();

    DataSetModel* m_model = nullptr;
    QPointer<ds::ClientDataSet> m_bound;
    GridDelegate* m_delegate;
    bool m_dataEntry = false;
    bool m_following = false;
    bool m_committing = false;
    bool m_removingRows = false;   // the dataset drops a row; the view's current is not the operator's
    bool m_followingOrder = false;
    bool m_seeking = false;        // moving the dataset onto a shown row
    int m_lastViewRow = 0;         // where the current row was shown, to stay near it
    RowOrderModel* m_rows;
    FindBar* m_findBar = nullptr;
    QWidget* m_footer;
    QString m_one;
    QString m_many;
    QString m_exportName;
};

} // namespace ui
