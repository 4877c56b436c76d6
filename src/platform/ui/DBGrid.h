// A data grid: a table view over a DataSetModel whose current row is the dataset's
// current row, both ways. Browse mode is read-only and leaves Tab to the window. Data-entry
// mode edits cells: Down on the last row, Insert, or Tab past the last editable cell
// appends a row; moving to another row posts the row left; Escape in a cell editor undoes
// that cell, and on a new row that holds no value drops the row (a row with a value is left
// to the window: typed data never goes on one key); rows cannot be deleted; Ctrl+Tab leaves the grid; a value being typed stays in the
// row when the grid loses the focus, and is handed over whenever the dataset asks.
//
// A browse grid sorts by a click on a column header; its rows pass through a RowOrderModel,
// and the dataset's current row is the one the grid shows as current. A sort or a find moves
// the view's current row and selection with their rows (persistent indexes), no bookkeeping
// in the grid; where a find hides the current row, the first row shown becomes current.
// The count, the find bar, copy, export and the context menu are a GridTools attached to
// the grid.
#pragma once

#include <QPointer>
#include <QTableView>
#include <optional>

#include "ui/GridDelegate.h"

#include "dataset/ClientDataSet.h"

namespace ui {

class DataSetModel;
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

    void setOddRowStyle(const GridStyle& s);
    void setDataEntry(bool on);
    bool dataEntry() const { return m_dataEntry; }

    // Hands the value in the open cell editor to its field; the row is not posted.
    void commitEditor();
    // Closes the open cell editor, dropping what it holds (before its row goes).
    void discardEditor();
    // The text in the open cell editor, not yet handed over: the dataset's row it belongs
    // to, the column's field, and the text as the field would receive it.
    struct TypedCell {
        int row = -1;
        ds::Field* field = nullptr;
        QString text;
    };
    std::optional<TypedCell> typedCell() const;
    // Appends a row (through the dataset's guard) unless the current row is new and
    // untouched; answers whether a new row is current.
    bool appendRow();
    // Whether the row being edited holds typed values.
    bool rowTyped() const;
    // Whether the current row is a new one with no value in any of its columns' fields:
    // dropping it loses nothing.
    bool rowBlank() const;
    // Cancels the row being edited: a new row goes, a changed one gets its values back.
    void cancelRow();
    // Presses the button of a cell: the row becomes current and editable, then the
    // column's buttonClicked runs.
    void pressButton(const QModelIndex& index);

    // ---- moving along the rows shown: the dataset's Prior and Next while neither a find
    // nor a sort is on
    void Prior();
    void Next();

signals:
    // A double-click anywhere on the rows' area.
    void gridDoubleClicked();
    // The grid shows another model or dataset (or the same one afresh).
    void dataSetBound();
    void dataEntryChanged(bool on);
    // The operator changed the text in an open cell editor.
    void cellEdited();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void commitData(QWidget* editor) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

private:
    void bindDataSet();
    void followDataSet();
    // Makes `index` current with it alone selected.
    void selectOnly(const QModelIndex& index);
    void moveCell(bool forward);
    bool cellEditable(int column) const;
    int firstEditableColumn() const;
    int viewRowOfCurrent() const;
    void setupHeader();
    void connectHeader();
    void showSortIndicator();
    // After the view's own handlers, which drop the current index on a reset.
    void followReset();
    void followLayout();
    // Fetches the rows still to come before what needs them all.
    void fetchAll();

    DataSetModel* m_model = nullptr;
    QPointer<ds::ClientDataSet> m_bound;
    GridDelegate* m_delegate;
    bool m_dataEntry = false;
    bool m_committing = false;
    RowOrderModel* m_rows;
};

} // namespace ui
