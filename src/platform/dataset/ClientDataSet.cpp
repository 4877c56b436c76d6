/*
 * Keeps a list of rows in memory with a current row, one edit buffer and a log of posted changes
 * for the provider. Opening fills m_store through startOver, either whole or with a first chunk
 * while the rest streams in. Edit and Append load m_buffer; Post moves it into the store and
 * records the change by row id in m_changes and m_log. Bound controls hear of it through notify. A
 * background refresh replaces the store only when quiet() holds, so Post, Cancel and Delete end by
 * letting it settle.
 */
#include "dataset/ClientDataSet.h"
#include "dataset/DataSetError.h"
#include "dataset/DataSetProvider.h"
#include "dataset/RowStream.h"
#include "dataset/WaitHooks.h"
#include "db/Statement.h"

#include <algorithm>
#include <climits>

namespace ds {

ClientDataSet::ClientDataSet(const QString& name, QObject* parent)
    : QObject(parent), m_name(name)
{
    setObjectName(name);
    connect(&m_fetch, &StreamingFetch::arrived, this, &ClientDataSet::announceArrived);
    connect(&m_fetch, &StreamingFetch::completed, this, &ClientDataSet::fetchCompleted);
    connect(&m_refresh, &BackgroundRefresh::ready, this, &ClientDataSet::settleRefresh);
}

ClientDataSet::~ClientDataSet() = default;

Field* ClientDataSet::addField(const QString& fieldName, FieldType type, int size)
{
    // clearRows lays out the store's columns from m_fields, and a field's index is its position
    // there. A field added while open would have no column.
    if (Active())
        throw DataSetError(QStringLiteral("%1: campos só podem ser criados com o conjunto fechado.").arg(m_name));
    m_fields.push_back(std::make_unique<Field>(this, int(m_fields.size()), fieldName, type, size));
    return m_fields.back().get();
}

Field* ClientDataSet::findField(const QString& name) const
{
    for (const auto& f : m_fields)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field* ClientDataSet::fieldByName(const QString& name) const
{
    if (Field* f = findField(name))
        return f;
    throw DataSetError(QStringLiteral("%1: campo '%2' não encontrado.").arg(m_name, name));
}

// ---- state helpers

void ClientDataSet::checkActive() const
{
    if (!Active())
        throw DataSetError(QStringLiteral("%1: não é possível executar esta operação com o conjunto de dados fechado.").arg(m_name));
}

void ClientDataSet::checkEditing() const
{
    if (!isEditing())
        throw DataSetError(QStringLiteral("%1: o conjunto de dados não está em modo de edição ou inserção.").arg(m_name));
}

void ClientDataSet::setState(DataSetState s)
{
    // An unchanged state is not announced. Methods that change state and row together set m_state
    // themselves and notify afterwards, so that listeners see both in their final form.
    if (m_state == s)
        return;
    m_state = s;
    notify(&ClientDataSet::stateChanged, s);
}

void ClientDataSet::setCurrent(int row)
{
    // Announced even when the row number is the same, as the record under it may be another one.
    m_current = row;
    notify(&ClientDataSet::currentChanged, row);
}

// ---- what bound controls hear: nothing while they are disabled

template <class... Params, class... Args>
void ClientDataSet::notify(void (ClientDataSet::*signal)(Params...), Args&&... args)
{
    // A signal held back here is dropped, not queued; the reset in EnableControls makes up for
    // whatever was missed.
    if (!m_controlsDisabled)
        (this->*signal)(std::forward<Args>(args)...);
}

void ClientDataSet::notifyStateAndCurrent()
{
    notify(&ClientDataSet::stateChanged, m_state);
    notify(&ClientDataSet::currentChanged, m_current);
}

void ClientDataSet::notifyReset()
{
    notify(&ClientDataSet::reset);
    notifyStateAndCurrent();
}

std::vector<QVariant> ClientDataSet::rowValues(int row) const
{
    std::vector<QVariant> v(m_fields.size());
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = m_store.value(row, int(i));
    return v;
}

void ClientDataSet::writeRow(int row, const std::vector<QVariant>& values)
{
    for (size_t i = 0; i < values.size(); ++i)
        m_store.setValue(row, int(i), values[i]);
}

QVariant ClientDataSet::currentValue(int field) const
{
    // During an edit the buffer answers. Otherwise the posted row does, and a closed or empty set
    // gives an invalid QVariant instead of an error.
    if (isEditing())
        return m_buffer.value(field);
    if (m_state == DataSetState::Browse && m_current >= 0 && m_current < m_store.rowCount())
        return m_store.value(m_current, field);
    return QVariant();
}

void ClientDataSet::assign(Field& f, const QVariant& v)
{
    checkEditing();
    const QVariant value = f.coerce(v);
    if (f.onValidate) {
        // The rule reads the field as the value being assigned, and may refuse it by throwing.
        const auto rule = f.onValidate;
        // The previous pointer is kept because the rule may assign to this same field again; the
        // inner call then hands back the outer value instead of clearing it. It is restored on a
        // throw as well, or the field would point at a local that is gone.
        const QVariant* outer = f.m_validating;
        f.m_validating = &value;
        try {
            rule(f);
        } catch (...) {
            f.m_validating = outer;
            throw;
        }
        f.m_validating = outer;
        // The rule is free to post or cancel the record. The buffer would then be cleared, and the
        // value must not be written into it.
        checkEditing();
    }
    m_buffer.set(f.index(), value);
    notify(&ClientDataSet::fieldChanged, m_current, &f);
}

// ---- bound controls

void ClientDataSet::DisableControls()
{
    // The views start a reset now and finish it when the controls come back: while rows are
    // appended by the thousand nothing redraws, and nothing reads a half-made list.
    if (m_controlsDisabled++ == 0)
        emit aboutToReset();
}

void ClientDataSet::EnableControls()
{
    // Calls nest: after two DisableControls, the first EnableControls only counts down. One
    // without a partner is ignored, so the counter does not go below zero.
    if (m_controlsDisabled == 0 || --m_controlsDisabled > 0)
        return;
    // Closes the reset that DisableControls began. A refresh that became ready in the meantime was
    // held back by quiet() and gets its turn next.
    notifyReset();
    settleRefresh();
}

// ---- opening and closing

std::vector<ColumnKind> ClientDataSet::columnKinds() const
{
    std::vector<ColumnKind> kinds;
    for (const auto& f : m_fields)
        kinds.push_back(RowStore::kindOf(*f));
    return kinds;
}

RowCopy ClientDataSet::rowCopy(const db::Statement& st)
{
    return RowCopy(m_fields, st, m_nextRowId);
}

void ClientDataSet::clearRows()
{
    // Empties rows, log, refusals and buffer together, since log entries refer to rows by id.
    // m_state and m_current are left to the caller.
    m_store.setColumns(columnKinds());
    m_changes.clear();
    m_log.clear();
    m_refusals.clear();
    m_buffer.clear();
}

void ClientDataSet::startOver(DataSetState state, const std::function<void()>& fill)
{
    // Both readers stop before the rows go, so that neither delivers rows of the old list into the
    // new one.
    m_fetch.stop();
    m_refresh.cancel();
    notify(&ClientDataSet::aboutToReset);
    clearRows();
    if (fill) {
        try {
            // Runs while m_state still has its old value. In Open that is Inactive, which is how
            // announceArrived and fetchCompleted know to stay silent.
            fill();
        } catch (...) {
            // A half-filled list is thrown away and the reset still finished, so views are not
            // left in the middle of one. The state stays what it was before the call.
            clearRows();
            notify(&ClientDataSet::reset);
            throw;
        }
    }
    // Compared before the assignment; the signals go out once state, row and end flag all agree.
    const bool stateChanges = m_state != state;
    m_state = state;
    m_current = m_store.rowCount() > 0 ? 0 : -1;
    m_eof = m_store.rowCount() == 0;
    notify(&ClientDataSet::reset);
    if (stateChanges)
        notify(&ClientDataSet::stateChanged, m_state);
    notify(&ClientDataSet::currentChanged, m_current);
}

void ClientDataSet::CreateDataSet()
{
    if (Active())
        Close();
    startOver(DataSetState::Browse);
}

void ClientDataSet::Open()
{
    if (Active())
        return;
    if (!m_provider)
        throw DataSetError(QStringLiteral("%1: nenhum provedor definido.").arg(m_name));
    // Rows read here are told by the reset that ends the opening, not one by one.
    startOver(DataSetState::Browse, [this] {
        // With a chunk size and a connection, the opening waits just for the first rows; otherwise
        // the provider fetches the list in one go.
        if (m_firstChunk > 0 && m_provider->connection()) {
            std::unique_ptr<RowStream> stream = m_provider->openStream();
            RowCopy copy = rowCopy(stream->row());
            m_fetch.begin(std::move(stream), std::move(copy));
            m_fetch.read(m_firstChunk, QDeadlineTimer(QDeadlineTimer::Forever));
        } else {
            m_provider->fetch(*this);
        }
    });
    // If the rows ended within the first chunk, fetchCompleted kept quiet because the set was
    // still Inactive, so the end is told here. The signal does not pass through notify and is
    // heard even while controls are disabled.
    if (m_fetch.state() == StreamingFetch::State::Arriving)
        m_fetch.continueInBackground();
    else
        emit fetchFinished();
}

void ClientDataSet::Close()
{
    if (!Active())
        return;
    startOver(DataSetState::Inactive);
}

void ClientDataSet::Refresh()
{
    checkActive();
    // Settles an open edit first. That may post it, and the posted change then counts as pending
    // in the check that follows.
    CheckBrowseMode();
    if (!m_log.empty())
        throw DataSetError(QStringLiteral("%1: aplique as alterações pendentes antes de atualizar os dados.").arg(m_name));
    if (!m_provider)
        return;
    // Taken before the reopening empties the store; the first field's value finds the record again
    // among the new rows.
    const QVariant key = currentKey();
    const int oldRow = m_current;
    cancelRefresh();
    // Open returns at once on an active set. Setting the state directly, instead of calling Close,
    // spares the views an extra reset. Should Open throw, the set really is closed, and the
    // handler announces that.
    m_state = DataSetState::Inactive;
    try {
        Open();
    } catch (...) {
        notify(&ClientDataSet::stateChanged, m_state);
        throw;
    }
    const int row = rowToKeep(key, oldRow);
    if (row != m_current) {
        m_eof = false;
        setCurrent(row);
    }
}

void ClientDataSet::EmptyDataSet()
{
    checkActive();
    if (m_state != DataSetState::Browse)
        Cancel();
    startOver(DataSetState::Browse);
}

// ---- editing

void ClientDataSet::UpdateRecord()
{
    checkEditing();
    emit updateRecordRequested();   // typed text is handed over even while controls are quiet
}

void ClientDataSet::CheckBrowseMode()
{
    checkActive();
    if (isEditing()) {
        // Comes before Modified() so that text still sitting in a control counts as a change. An
        // untouched edit is cancelled, which also makes an appended row that nobody filled in
        // disappear.
        UpdateRecord();
        if (Modified())
            Post();
        else
            Cancel();
    }
}

void ClientDataSet::Append()
{
    checkActive();
    CheckBrowseMode();
    if (BeforeInsert)
        BeforeInsert(*this);
    // The new row is not in the store: it lives in the buffer at the index just past the last
    // stored row. With 5 rows stored it is row 5, and Cancel has nothing to remove from the store.
    const int row = m_store.rowCount();
    // Cancel goes back to this row.
    m_savedCurrent = m_current;
    notify(&ClientDataSet::rowAboutToBeAdded, row);
    m_buffer.load(std::vector<QVariant>(m_fields.size()));
    m_state = DataSetState::Insert;
    m_current = row;
    m_eof = false;
    notify(&ClientDataSet::rowAdded, row);
    notifyStateAndCurrent();
}

void ClientDataSet::Edit()
{
    checkActive();
    if (isEditing())
        return;
    // There is no row to load, so editing an empty list starts a new record.
    if (m_store.rowCount() == 0) {
        Append();
        return;
    }
    m_buffer.load(rowValues(m_current));
    setState(DataSetState::Edit);
}

void ClientDataSet::Post()
{
    checkActive();
    if (!isEditing())
        return;
    UpdateRecord();
    // Checked before anything is written: a missing value throws with the edit still open and the
    // buffer intact.
    for (const auto& f : m_fields) {
        const QVariant& v = m_buffer.value(f->index());
        if (f->required() && (!v.isValid() || v.isNull()))
            throw DataSetError(QStringLiteral("O campo '%1' deve ter um valor.").arg(f->displayLabel()));
    }

    // A reference into m_buffer, so the buffer may be cleared only after the values have been
    // stored and logged.
    const std::vector<QVariant>& values = m_buffer.values();
    if (m_state == DataSetState::Insert) {
        const quint32 id = m_nextRowId++;
        const int row = m_store.appendRow(id);
        writeRow(row, values);
        m_changes.insert(id, Change{Change::Insert, {}, values});
        m_log.push_back(id);
        m_current = row;
    } else if (Modified()) {
        const quint32 id = m_store.rowId(m_current);
        auto it = m_changes.find(id);
        if (it == m_changes.end()) {
            m_changes.insert(id, Change{Change::Modify, rowValues(m_current), values});
            m_log.push_back(id);
        } else {
            // The row is already in the log and keeps its operation and old values. An insert
            // edited twice stays one insert with the latest values, and a modified row still
            // remembers what was first read.
            it->newValues = values;
        }
        writeRow(m_current, values);
    }
    m_buffer.clear();
    setState(DataSetState::Browse);
    notify(&ClientDataSet::rowChanged, m_current);
    markWritten();
}

void ClientDataSet::Cancel()
{
    checkActive();
    if (m_state == DataSetState::Insert) {
        const int row = m_store.rowCount();
        notify(&ClientDataSet::rowAboutToBeRemoved, row);
        m_state = DataSetState::Browse;
        m_buffer.clear();
        // Rows may have arrived since Append. If the list was empty then, the saved row is -1, and
        // with 40 rows now stored the clamp gives 0.
        m_current = m_store.rowCount() == 0 ? -1 : std::clamp(m_savedCurrent, 0, m_store.rowCount() - 1);
        m_eof = m_store.rowCount() == 0;
        notify(&ClientDataSet::rowRemoved, row);
        notifyStateAndCurrent();
    } else if (m_state == DataSetState::Edit) {
        m_buffer.clear();
        setState(DataSetState::Browse);
        notify(&ClientDataSet::rowChanged, m_current);
    }
    // The edit may have been what held a refresh back.
    settleRefresh();
}

void ClientDataSet::removeLogEntry(quint32 id)
{
    // m_changes and m_log hold the same ids, the first for lookup and the second for order, so an
    // entry has to leave both.
    m_changes.remove(id);
    m_log.erase(std::remove(m_log.begin(), m_log.end(), id), m_log.end());
}

void ClientDataSet::Delete()
{
    checkActive();
    if (m_state == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (m_state == DataSetState::Edit)
        Cancel();
    if (m_store.rowCount() == 0)
        throw DataSetError(QStringLiteral("%1: não é possível executar esta operação em um conjunto de dados vazio.").arg(m_name));
    const int row = m_current;
    const quint32 id = m_store.rowId(row);
    auto it = m_changes.find(id);
    // The log keeps the net effect of a row's history. An untouched row is logged with its values,
    // a posted insert vanishes from the log, and a modified row turns into a deletion that keeps
    // the old values of its first edit.
    if (it == m_changes.end()) {
        m_changes.insert(id, Change{Change::Delete, rowValues(row), {}});
        m_log.push_back(id);
    } else if (it->op == Change::Insert) {
        removeLogEntry(id);
    } else {
        it->op = Change::Delete;
        it->newValues.clear();
    }
    notify(&ClientDataSet::rowAboutToBeRemoved, row);
    m_store.removeRow(row);
    // The next row moves up into the place of the deleted one. Deleting row 4 of 5 leaves four
    // rows, and the current row becomes 3.
    m_current = m_store.rowCount() == 0 ? -1 : std::min(row, m_store.rowCount() - 1);
    m_eof = m_store.rowCount() == 0;
    notify(&ClientDataSet::rowRemoved, row);
    notify(&ClientDataSet::currentChanged, m_current);
    markWritten();
}

void ClientDataSet::setStoredValues(const std::vector<int>& rows, const std::vector<std::pair<int, QVariant>>& values)
{
    checkActive();
    CheckBrowseMode();
    // Writes to the store without a log entry, so ApplyUpdates will not send these values. Rows
    // out of range are skipped: 7, 2 and 99 in a list of 10 give the span 2 to 7.
    int first = INT_MAX, last = -1;
    for (int row : rows) {
        if (row < 0 || row >= m_store.rowCount())
            continue;
        for (const auto& [field, value] : values)
            m_store.setValue(row, field, value);
        first = std::min(first, row);
        last = std::max(last, row);
    }
    if (last >= 0) {
        // One signal for the span, however many rows: a view repaints what it shows.
        notify(&ClientDataSet::rowsChanged, first, last);
        if (m_current >= first && m_current <= last)
            notify(&ClientDataSet::rowChanged, m_current);
    }
    markWritten();
}

void ClientDataSet::removeStoredRows(std::vector<int> rows)
{
    checkActive();
    CheckBrowseMode();
    // Sorted, without duplicates and within range, the rows can be removed from the highest down,
    // so that each removal leaves the remaining indexes valid.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](int r) { return r < 0 || r >= m_store.rowCount(); }),
               rows.end());
    if (rows.empty())
        return;
    const QVariant key = currentKey();
    const int oldRow = m_current;
    notify(&ClientDataSet::aboutToReset);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        // Any pending change of the row is forgotten and no deletion is logged. The id must be
        // read while the row is still there.
        removeLogEntry(m_store.rowId(*it));
        m_store.removeRow(*it);
    }
    // The current row stays where it was when it stays; else the row that took its place.
    const int before = int(std::lower_bound(rows.begin(), rows.end(), oldRow) - rows.begin());
    const int kept = key.isValid() ? m_store.find(0, key) : -1;
    // If the key is no longer found, the position is corrected by the rows removed before it.
    // Current row 5 with 1, 3 and 5 removed has two before it and becomes 3, the row that
    // followed.
    m_current = kept >= 0 || m_store.rowCount() == 0 ? kept : std::clamp(oldRow - before, 0, m_store.rowCount() - 1);
    m_eof = m_store.rowCount() == 0;
    notifyReset();
    markWritten();
}

void ClientDataSet::discardRowsFrom(int row)
{
    checkActive();
    if (m_state != DataSetState::Browse)
        Cancel();
    if (row >= m_store.rowCount())
        return;
    notify(&ClientDataSet::aboutToReset);
    // Works from the end, so no other row shifts. Log entries of the dropped rows go with them,
    // and no deletion is recorded.
    while (m_store.rowCount() > row) {
        removeLogEntry(m_store.rowId(m_store.rowCount() - 1));
        m_store.removeRow(m_store.rowCount() - 1);
    }
    if (m_current >= m_store.rowCount())
        m_current = m_store.rowCount() - 1;
    m_eof = m_store.rowCount() == 0;
    notify(&ClientDataSet::reset);
    notify(&ClientDataSet::currentChanged, m_current);
}

void ClientDataSet::RevertRecord()
{
    checkActive();
    if (m_state != DataSetState::Browse)
        Cancel();
    if (m_current < 0 || m_current >= m_store.rowCount())
        return;
    const quint32 id = m_store.rowId(m_current);
    auto it = m_changes.find(id);
    if (it == m_changes.end())
        return;
    if (it->op == Change::Modify) {
        // Copied because removeLogEntry destroys the entry that holds the values.
        const std::vector<QVariant> asRead = it->oldValues;
        removeLogEntry(id);
        writeRow(m_current, asRead);
        notify(&ClientDataSet::rowChanged, m_current);
    } else if (it->op == Change::Insert) {
        Delete();   // a posted insert that is deleted leaves no trace in the log
    }
    settleRefresh();
}

// ---- moving

void ClientDataSet::First()
{
    CheckBrowseMode();
    m_eof = m_store.rowCount() == 0;
    setCurrent(m_store.rowCount() > 0 ? 0 : -1);
}

void ClientDataSet::Last()
{
    CheckBrowseMode();
    // The last row is known only once every row is here. This may wait, and it throws if the
    // reading was interrupted earlier.
    FetchAll();
    m_eof = true;
    setCurrent(m_store.rowCount() - 1);
}

void ClientDataSet::Next()
{
    CheckBrowseMode();
    // On the last row held, one more is asked for before the end is declared. The end flag is set
    // by a step past the last row, not by arriving on it.
    if (m_current + 1 >= m_store.rowCount())
        fetchUpTo(m_current + 1);
    if (m_current + 1 < m_store.rowCount()) {
        m_eof = false;
        setCurrent(m_current + 1);
    } else {
        m_eof = true;
    }
}

void ClientDataSet::Prior()
{
    CheckBrowseMode();
    m_eof = false;
    if (m_current > 0)
        setCurrent(m_current - 1);
}

void ClientDataSet::setRecNo(int visibleRow)
{
    checkActive();
    // Tested before CheckBrowseMode: choosing the row being edited neither posts nor cancels it.
    if (visibleRow == m_current)
        return;
    CheckBrowseMode();
    // Checked after the edit is settled, as cancelling an appended row makes its index invalid.
    if (visibleRow < 0 || visibleRow >= m_store.rowCount())
        return;
    m_eof = false;
    setCurrent(visibleRow);
}

// ---- pending changes

int ClientDataSet::ApplyUpdates(int maxErrors)
{
    checkActive();
    CheckBrowseMode();
    if (!m_provider)
        throw DataSetError(QStringLiteral("%1: nenhum provedor definido.").arg(m_name));
    // Refusals of an earlier attempt are cleared even if nothing is pending, so they describe just
    // the latest call.
    m_refusals.clear();
    if (m_log.empty())
        return 0;
    m_refusals = m_provider->applyUpdates(*this, maxErrors);
    // The log may be empty now, and then a refresh that the changes had made stale can begin
    // again.
    markWritten();
    return int(m_refusals.size());
}

void ClientDataSet::mergeChanges(const std::vector<quint32>& ids)
{
    // The store already holds the new values, so accepting a change removes only its bookkeeping.
    // Ids not listed keep their entry and their order in the log.
    for (quint32 id : ids)
        m_changes.remove(id);
    m_log.erase(std::remove_if(m_log.begin(), m_log.end(), [&](quint32 id) { return !m_changes.contains(id); }),
                m_log.end());
}

// ---- reading rows

Cell ClientDataSet::cellAt(int row, int field) const
{
    // The row being edited is read from the buffer, which is also where an appended row gets its
    // cells, as the store has none for it.
    if (isEditing(row))
        return m_buffer.cell(field);
    if (row < 0 || row >= m_store.rowCount())
        return {};
    return m_store.cell(row, field);
}

RowsSnapshot ClientDataSet::snapshot() const
{
    RowsSnapshot s;
    s.m_store = m_store;
    // The buffer goes along with its row number, so the snapshot includes an unposted edit.
    if (isEditing()) {
        s.m_buffer = m_buffer;
        s.m_editing = m_current;
    }
    s.m_rows = visibleRowCount();
    return s;
}

QVariant ClientDataSet::valueAt(int row, int field) const
{
    if (isEditing(row))
        return m_buffer.value(field);
    return postedValueAt(row, field);
}

QVariant ClientDataSet::postedValueAt(int row, int field) const
{
    if (row < 0 || row >= m_store.rowCount())
        return QVariant();
    return m_store.value(row, field);
}

QString ClientDataSet::textAt(int row, int field) const
{
    const Cell c = cellAt(row, field);
    switch (c.kind) {
    case Cell::Kind::Null:
        break;
    case Cell::Kind::Integer:
        return QString::number(c.integer);
    case Cell::Kind::Text:
        return QString::fromUtf8(c.utf8.data(), qsizetype(c.utf8.size()));
    }
    return QString();
}

void ClientDataSet::loadRows(db::Statement& st, const std::function<bool()>& fetch)
{
    // Each fetch() moves the statement to its next row, which the copy then appends. No signal is
    // sent from here; in Open the surrounding reset covers the new rows.
    const RowCopy copy = rowCopy(st);
    while (fetch())
        copy.append(m_store, st);
    m_store.shrinkToFit();
}

// ---- fetching in steps

void ClientDataSet::announceArrived(int first, int last)
{
    // The rows read while opening are told by the reset that ends it.
    if (m_state == DataSetState::Inactive)
        return;
    // Rows arrive before a row being appended, which moves down with them.
    const int added = last - first + 1;
    m_unannounced = added;
    notify(&ClientDataSet::rowsAboutToBeAppended, first, last);
    m_unannounced = 0;
    // The unposted row sits after the stored ones. If it was row 100 and rows 100 to 149 arrive,
    // it becomes row 150, and the move is announced once the views know of the new rows.
    if (m_state == DataSetState::Insert)
        m_current += added;
    notify(&ClientDataSet::rowsAppended, first, last);
    if (m_state == DataSetState::Insert)
        notify(&ClientDataSet::currentChanged, m_current);
}

void ClientDataSet::fetchCompleted()
{
    if (m_state != DataSetState::Inactive)
        emit fetchFinished();
}

void ClientDataSet::FetchAll()
{
    // An interrupted list is refused rather than passed off as whole. fetchUpTo, by contrast,
    // simply returns in that case and leaves the caller with the rows there are.
    if (fetchFailed())
        throw DataSetError(QStringLiteral("%1: a lista está incompleta, pois a leitura dos registros foi interrompida. "
                                          "Feche e abra a janela para ler os registros novamente.").arg(m_name));
    if (fetchComplete())
        return;
    LongWait wait;
    m_fetch.read(INT_MAX, QDeadlineTimer(QDeadlineTimer::Forever), &wait);
}

void ClientDataSet::fetchUpTo(int row)
{
    if (fetchComplete() || fetchFailed() || row < m_store.rowCount())
        return;
    LongWait wait;
    // The argument is an index, while read() takes a number of rows: reaching row 250 needs 251.
    m_fetch.read(row + 1, QDeadlineTimer(QDeadlineTimer::Forever), &wait);
}

int ClientDataSet::expectedRowCount()
{
    qint64 toCome = m_fetch.rowsToCome();
    // A negative number means the count is not known, and the only way to learn it is to read
    // everything.
    if (toCome < 0) {
        FetchAll();
        toCome = 0;
    }
    return visibleRowCount() + int(toCome);
}

int ClientDataSet::locate(int field, const QVariant& value)
{
    int row = m_store.find(field, value);
    while (row < 0 && !fetchComplete() && !fetchFailed()) {
        const int from = m_store.rowCount();
        // Asks for 4096 more rows at a time: with 1000 held, up to index 5095. Only the new rows
        // are searched, as the earlier ones have been looked through.
        fetchUpTo(from + 4095);
        for (int r = from; r < m_store.rowCount() && row < 0; ++r)
            if (!m_store.isNull(r, field) && m_store.value(r, field) == value)
                row = r;
        // Nothing arrived, so another round could not find the value either and the loop might not
        // end.
        if (m_store.rowCount() == from)
            break;
    }
    return row;
}

QVariant ClientDataSet::currentKey() const
{
    // The first field serves as the key. An appended row lies past the stored ones and gives an
    // invalid key, as does an empty list.
    const bool held = m_current >= 0 && m_current < m_store.rowCount() && !m_fields.empty();
    return held ? m_store.value(m_current, 0) : QVariant();
}

int ClientDataSet::rowToKeep(const QVariant& key, int oldRow)
{
    // Looking for a key that no longer exists reads the list to its end. The old position then
    // stands in, within range: row 9 in a list of 6 becomes 5. The result is -1 only for an empty
    // list.
    const int row = key.isValid() ? locate(0, key) : -1;
    if (row < 0 && m_store.rowCount() > 0)
        return std::clamp(oldRow, 0, m_store.rowCount() - 1);
    return row;
}

// ---- the background refresh

void ClientDataSet::refreshInBackground()
{
    checkActive();
    // The refresh needs a stream from a connection; without one the request is dropped silently.
    if (!m_provider || !m_provider->connection())
        return;
    beginRefresh();
}

void ClientDataSet::cancelRefresh()
{
    m_refresh.cancel();
}

void ClientDataSet::beginRefresh()
{
    std::unique_ptr<RowStream> stream;
    try {
        stream = m_provider->openStream();
    } catch (...) {
        // Without this a Stale refresh would stay Stale, and each later settleRefresh would try to
        // open the stream again.
        m_refresh.cancel();
        throw;
    }
    RowCopy copy = rowCopy(stream->row());
    m_refresh.begin(std::move(stream), std::move(copy), columnKinds());
}

bool ClientDataSet::quiet() const
{
    // Replacing the rows at any other time would lose an open edit or pending changes, or alter
    // the list while controls are disabled.
    return m_state == DataSetState::Browse && m_log.empty() && !m_controlsDisabled;
}

void ClientDataSet::markWritten()
{
    // Marked first, then settled: a quiet list starts reading again at once, while one with
    // pending changes stays Stale until they are applied or undone.
    m_refresh.listWritten();
    settleRefresh();
}

void ClientDataSet::settleRefresh()
{
    if (!quiet())
        return;
    switch (m_refresh.state()) {
    case BackgroundRefresh::State::Stale:
        try {
            beginRefresh();
        } catch (const std::exception& e) {
            // Reported instead of thrown, because this runs at the end of calls such as Cancel,
            // which have already done their own work.
            backgroundError(e);
        }
        break;
    case BackgroundRefresh::State::Ready:
        takeRefreshedRows();
        break;
    case BackgroundRefresh::State::Idle:
    case BackgroundRefresh::State::Reading:
        break;
    }
}

void ClientDataSet::takeRefreshedRows()
{
    // Key and position belong to the old rows and must be read before the store is replaced.
    const QVariant key = currentKey();
    const int oldRow = m_current;
    // The refreshed rows are the complete list. A first fetch still running would add rows of the
    // older select to them.
    m_fetch.stop();
    // Taking the rows sets the refresh to Idle before any signal goes out, so a listener that
    // leads back to settleRefresh finds nothing left to take.
    RowStore rows = m_refresh.takeRows();
    notify(&ClientDataSet::aboutToReset);
    m_store = std::move(rows);
    m_current = rowToKeep(key, oldRow);
    m_eof = m_store.rowCount() == 0;
    notifyReset();
    // The list is whole now, even if the first fetch was stopped halfway, and whoever waits for
    // its end is told.
    emit fetchFinished();
}

} // namespace ds
