// A client dataset: an in-memory copy of rows with a current row, browse/edit/insert states,
// the edit buffer, a change log, and ApplyUpdates through its provider. Rows are held column
// by column (RowStore); only the row being edited lives in QVariants (EditBuffer).
//
// Rows as the grids see them ("visible rows") are the posted rows plus, while a row is
// being appended, that new row at the end. The row signals speak of visible rows, and
// cellAt() reads any of them, the one in the edit buffer included.
//
// A dataset with a first chunk reads only that many rows when it opens; the rest arrive from
// the event loop a few milliseconds at a time (StreamingFetch, rowsAppended), in the fetch's
// own snapshot. Until fetchComplete() the rows held are the first part of the list, in order:
// what needs the whole list fetches the rest first (FetchAll), and what needs a row fetches up
// to it. After a lost connection the list stays incomplete (fetchFailed) and FetchAll refuses.
// A second fetch brings the rows up to date without waiting (BackgroundRefresh).
//
// Naming: members named after the DataSnap client dataset keep its spelling (CreateDataSet,
// ApplyUpdates, RecordCount, Eof, BeforeInsert...); our own are Qt camelCase (cellAt,
// fetchUpTo, refreshing...).
#pragma once

#include <QHash>
#include <QObject>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "dataset/BackgroundRefresh.h"
#include "dataset/EditBuffer.h"
#include "dataset/Field.h"
#include "dataset/RowStore.h"
#include "dataset/RowsSnapshot.h"
#include "dataset/StreamingFetch.h"
#include "db/DbError.h"

namespace db { class Statement; }

namespace ds {

class DataSetProvider;

enum class DataSetState { Inactive, Browse, Edit, Insert };

class ClientDataSet : public QObject {
    Q_OBJECT
public:
    explicit ClientDataSet(const QString& name = QString(), QObject* parent = nullptr);
    ~ClientDataSet() override;

    // ---- structure
    Field* addField(const QString& fieldName, FieldType type, int size = 0);
    const std::vector<std::unique_ptr<Field>>& fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    Field* field(int i) const { return m_fields[size_t(i)].get(); }
    Field* findField(const QString& name) const;   // without regard to case; null if absent
    Field* fieldByName(const QString& name) const; // throws if absent
    void setProvider(DataSetProvider* p) { m_provider = p; }
    DataSetProvider* provider() const { return m_provider; }

    // ---- opening and closing
    void CreateDataSet();          // open, empty, in memory
    void Open();                   // fetch through the provider (no-op when open)
    void Close();                  // drops rows and pending changes
    bool Active() const { return m_state != DataSetState::Inactive; }
    void Refresh();                // fetch again, keep the current row by its key
    void EmptyDataSet();           // drop every row and every pending change, stay open

    // ---- fetching in steps
    // Rows Open reads at once; the rest come from the event loop. 0 (the default) reads all.
    void setFirstChunk(int rows) { m_firstChunk = rows; }
    int firstChunk() const { return m_firstChunk; }
    bool fetchComplete() const { return m_fetch.state() == StreamingFetch::State::Complete; }
    // The fetch stopped on an error: the rows held are not the whole list.
    bool fetchFailed() const { return m_fetch.state() == StreamingFetch::State::Failed; }
    // Reads every row still to come, showing the wait; throws when the list cannot be made whole.
    void FetchAll();
    // Reads until visible row `row` is held (or the rows end).
    void fetchUpTo(int row);
    // The visible rows once the list is complete: while rows still come, a count statement's
    // answer with what was added or removed here meanwhile.
    int expectedRowCount();
    // Whether expectedRowCount() answers at once, without a count or a read.
    bool rowCountKnown() const { return fetchComplete() || m_fetch.countKnown(); }
    // The first row whose field holds `value` among all rows, fetching as far as it takes; -1.
    int locate(int field, const QVariant& value);

    // ---- bringing the rows up to date without waiting: a second fetch, whose rows replace
    // the list's when it is complete (keeping the current row by its key) and the list holds
    // no pending change. Begun again when the list is written meanwhile; the list stays
    // whole and usable until then.
    void refreshInBackground();
    bool refreshing() const { return m_refresh.state() != BackgroundRefresh::State::Idle; }
    void cancelRefresh();

    // ---- state and editing
    DataSetState State() const { return m_state; }
    // The edit buffer holds the current row: it is being edited or appended.
    bool isEditing() const { return m_state == DataSetState::Edit || m_state == DataSetState::Insert; }
    // Visible row `row` is the one in the edit buffer.
    bool isEditing(int row) const { return isEditing() && row == m_current; }
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode();        // post a modified edit, drop an untouched one
    void UpdateRecord();           // ask bound controls to hand over what is typed
    bool Modified() const { return m_buffer.modified(); }

    // BeforeInsert: runs before a new row is made; refuses it by throwing (Abort).
    std::function<void(ClientDataSet&)> BeforeInsert;

    // ---- bound controls: while disabled they hear nothing; enabling makes them read afresh
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_controlsDisabled > 0; }

    // ---- moving
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return m_eof; }
    // The rows held (those arrived so far while fetchComplete() is false).
    int RecordCount() const { return m_store.rowCount() - m_unannounced; }
    bool IsEmpty() const { return RecordCount() == 0 && m_state != DataSetState::Insert; }
    int RecNo() const { return m_current; }        // visible row index, -1 when none
    void setRecNo(int visibleRow);                  // moves as a grid does (checks browse mode)

    // ---- pending changes
    int ChangeCount() const { return int(m_log.size()); }
    // Writes the pending changes through the provider; answers how many rows it refused.
    int ApplyUpdates(int maxErrors);
    // Drops the rows from `row` on, with their pending changes, as if never appended.
    void discardRowsFrom(int row);
    // Drops the pending insert or change of the current row: a new row goes, a changed row
    // shows its values as read again. A row with no pending change is left alone.
    void RevertRecord();

    // ---- rows written to the database by other means than ApplyUpdates (one statement run
    // for many rows): the list takes what is now stored, with nothing in the change log.
    // Rows are visible row indexes of posted rows, in browse state.
    // The fields of `rows` take `values` (field index, value); told as one span of changed rows.
    void setStoredValues(const std::vector<int>& rows, const std::vector<std::pair<int, QVariant>>& values);
    // `rows` leave the list; the views hear one reset.
    void removeStoredRows(std::vector<int> rows);

    // ---- reading rows (for grids and report pipelines); visible row indexes
    int visibleRowCount() const { return RecordCount() + (m_state == DataSetState::Insert ? 1 : 0); }
    // A visible cell: null, a whole number or UTF-8 text, from the edit buffer for the row
    // being edited; null outside the rows. The text stays valid until the dataset changes.
    Cell cellAt(int row, int field) const;
    // The visible rows as they are now, to read later or on another thread.
    RowsSnapshot snapshot() const;
    QVariant valueAt(int row, int field) const;
    QString textAt(int row, int field) const;
    // A visible row's value as posted, whatever the edit buffer holds (null for a row being
    // appended).
    QVariant postedValueAt(int row, int field) const;
    // The first stored row whose field holds `value` (never a null), or -1.
    int findRow(int field, const QVariant& value) const { return m_store.find(field, value); }
    // The memory the rows take.
    size_t bytesUsed() const { return m_store.bytesUsed(); }
    // RowStore::markRows over the stored rows as posted: the row in the edit buffer is the
    // caller's to look at.
    void markRows(int field, int first, int end, const RowStore::CellTest& test, std::vector<char>& marks) const
    {
        m_store.markRows(field, first, std::min(end, RecordCount()), test, marks);
    }
    const QString& name() const { return m_name; }

    // ---- for the provider
    struct Change {
        enum Op { Insert, Modify, Delete } op;
        std::vector<QVariant> oldValues;   // as read (Modify, Delete)
        std::vector<QVariant> newValues;   // as now (Insert, Modify)
    };
    // A change the database did not take, and why: Firebird's code and text, or code 0
    // when the stored row was no longer as read.
    struct Refusal {
        quint32 rowId;
        Change change;
        db::DbError reason;
    };
    // The refusals of the last ApplyUpdates, in the order of the change log.
    const std::vector<Refusal>& refusals() const { return m_refusals; }
    const std::vector<quint32>& changeOrder() const { return m_log; }
    const Change& change(quint32 id) const { return m_changes.find(id).value(); }
    void loadRows(db::Statement& st, const std::function<bool()>& fetch);
    // Written rows leave the change log.
    void mergeChanges(const std::vector<quint32>& ids);

    // ---- used by Field
    QVariant currentValue(int field) const;
    void assign(Field& f, const QVariant& v);

signals:
    void stateChanged(ds::DataSetState state);
    void currentChanged(int row);
    // An assignment: only this field of this visible row changed.
    void fieldChanged(int row, ds::Field* field);
    void aboutToReset();
    void reset();
    void rowAboutToBeAdded(int row);
    void rowAdded(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    // A post or a cancel: the whole row may show other values.
    void rowChanged(int row);
    // Rows written by other means (setStoredValues): rows first..last may show other values.
    void rowsChanged(int first, int last);
    void updateRecordRequested();
    // Fetched rows joined the list at its end (before a row being appended).
    void rowsAboutToBeAppended(int first, int last);
    void rowsAppended(int first, int last);
    // The list became whole: the last row arrived, or a background refresh replaced it.
    void fetchFinished();

private:
    void checkActive() const;
    void checkEditing() const;
    void setState(DataSetState s);
    void setCurrent(int row);
    template <class... Params, class... Args>
    void notify(void (ClientDataSet::*signal)(Params...), Args&&... args);
    void notifyStateAndCurrent();
    void notifyReset();   // the rows afresh, then the state and the current row
    // The one way the list starts over (CreateDataSet, Open, Close, EmptyDataSet): the fetch
    // and the refresh stop, rows, changes and the edit buffer go, and `fill` may read new
    // rows. The views hear one reset, then the state if it changed, then the current row.
    void startOver(DataSetState state, const std::function<void()>& fill = {});
    void clearRows();
    std::vector<QVariant> rowValues(int row) const;
    void writeRow(int row, const std::vector<QVariant>& values);
    void removeLogEntry(quint32 id);
    std::vector<ColumnKind> columnKinds() const;
    RowCopy rowCopy(const db::Statement& st);
    // After the rows were read again: the row of the key the current row had, or the row at
    // its old place (the last, when fewer), or -1 when none is left.
    QVariant currentKey() const;
    int rowToKeep(const QVariant& key, int oldRow);
    void announceArrived(int first, int last);
    void fetchCompleted();
    bool quiet() const;
    void beginRefresh();
    void settleRefresh();
    void takeRefreshedRows();
    void markWritten();

    QString m_name;
    std::vector<std::unique_ptr<Field>> m_fields;
    DataSetProvider* m_provider = nullptr;
    RowStore m_store;
    DataSetState m_state = DataSetState::Inactive;
    int m_current = -1;
    bool m_eof = true;
    int m_controlsDisabled = 0;
    EditBuffer m_buffer;                 // the row being edited or appended
    int m_savedCurrent = -1;             // current row before an append
    QHash<quint32, Change> m_changes;    // by row id
    std::vector<quint32> m_log;          // row ids in the order of their first change
    std::vector<Refusal> m_refusals;
    quint32 m_nextRowId = 1;

    int m_firstChunk = 0;
    int m_unannounced = 0;               // rows stored but not yet announced to the views
    StreamingFetch m_fetch{m_store};
    BackgroundRefresh m_refresh;
};

// Disables a dataset's controls for a scope.
class ControlsDisabled {
public:
    explicit ControlsDisabled(ClientDataSet* d) : m_d(d) { m_d->DisableControls(); }
    ~ControlsDisabled() { m_d->EnableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;
private:
    ClientDataSet* m_d;
};

} // namespace ds
