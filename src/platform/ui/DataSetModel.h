// A table model over a data source: one row per visible row of the dataset (the row being
// appended included), one column per GridColumn. Cells are read straight from the dataset;
// the model holds no copy. Dataset signals become exactly the matching model signals, and
// an edit in a cell is an assignment to the field of the dataset's current row.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>
#include <functional>
#include <vector>

#include "ui/GridColumn.h"

#include "dataset/ClientDataSet.h"
#include "dataset/DataSource.h"

namespace ui {

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(QObject* parent = nullptr);

    void setDataSource(ds::DataSource* source);
    ds::DataSource* dataSource() const { return m_source; }
    ds::ClientDataSet* dataSet() const;

    // Adds a column bound to a field of the dataset (found by name without regard to case).
    GridColumn* addColumn(const QString& fieldName);
    GridColumn* column(int i) const { return m_columns[size_t(i)]; }
    int columnOf(const ds::Field* field) const;

    // Whether cells may be edited at all (a data-entry grid); columns may still be read-only.
    bool editable() const { return m_editable; }
    void setEditable(bool on) { m_editable = on; }
    bool columnEditable(int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Makes the row current, starts editing it (through the data source) and assigns the
    // field; false when the dataset refused (the refusal has been shown).
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Whether the last edit of a cell was refused (by a rule or an error).
    bool lastEditRefused() const { return m_lastEditRefused; }

    // Why a row is marked (its dataset row), or empty text: a marked row is painted in the
    // mark colour and its note is the tip of its cells. Null: no row is marked.
    using RowNote = std::function<QString(int row)>;
    void setRowNote(RowNote note);
    // The notes are read again (what they depend on changed).
    void notesChanged();
    static QColor markColour();
    // Between the rows' insertion signals: the rows are the list's own arriving from its
    // fetch, not one the operator adds.
    bool rowsArriving() const { return m_arriving; }

private:
    void bind();
    void resolveFields();
    int fieldIndex(int column) const;
    // The cells of every column showing the field, in one row.
    void fieldCellsChanged(int row, const ds::Field* field);

    QPointer<ds::DataSource> m_source;
    QPointer<ds::ClientDataSet> m_bound;
    std::vector<GridColumn*> m_columns;
    bool m_editable = false;
    bool m_resetting = false;
    bool m_arriving = false;
    bool m_lastEditRefused = false;
    RowNote m_note;
};

} // namespace ui
