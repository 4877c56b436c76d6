#include "dataset/ClientDataSet.h"
#include "dataset/Abort.h"
#include "dataset/DataSetError.h"
#include "dataset/DataSetProvider.h"
#include "dataset/RowStream.h"
#include "dataset/WaitHooks.h"
#include "db/Statement.h"

#include <QTimer>
#include <climits>

namespace ds {

namespace {
// A step of background fetching: short enough that the window never seems to pause.
constexpr int kSliceMs = 12;
}

ClientDataSet::ClientDataSet(const QString& name, QObject* parent)
    : QObject(parent), m_name(name)
{
    setObjectName(name);
    m_pullTimer = new QTimer(this);
    m_pullTimer->setInterval(0);
    connect(m_pullTimer, &QTimer::timeout, this, &ClientDataSet::pullInBackground);
    m_sideTimer = new QTimer(this);
    m_sideTimer->setInterval(0);
    connect(m_sideTimer, &QTimer::timeout, this, &ClientDataSet::pullSide);
}

ClientDataSet::~ClientDataSet()
{
    dropStream();
    CancelRefresh();
}

Field* ClientDataSet::addField(const QString& fieldName, FieldType type, int size)
{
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
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        throw DataSetError(QStringLiteral("%1: o conjunto de dados não está em modo de edição ou inserção.").arg(m_name));
}

void ClientDataSet::setState(DataSetState s)
{
    if (m_state == s)
        return;
    m_state = s;
    notify(&ClientDataSet::stateChanged, s);
}

void ClientDataSet::setCurrent(int row)
{
    m_current = row;
    notify(&ClientDataSet::currentChanged, row);
}

// ---- what bound controls hear: nothing while they are disabled

template <class... Params, class... Args>
void ClientDataSet::notify(void (ClientDataSet::*signal)(Params...), Args&&... args)
{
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
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return m_buffer[size_t(field)];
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
        const QVariant* outer = f.m_validating;
        f.m_validating = &value;
        try {
            rule(f);
        } catch (...) {
            f.m_validating = outer;
            throw;
        }
        f.m_validating = outer;
        checkEditing();
    }
    m_buffer[size_t(f.index())] = value;
    m_modified = true;
    notify(&ClientDataSet::fieldChanged, m_state == DataSetState::Insert ? m_store.rowCount() : m_current, &f);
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
    if (m_controlsDisabled == 0 || --m_controlsDisabled > 0)
        return;
    notifyReset();
    sideCheck();
}

// ---- opening and closing

std::vector<ColumnKind> ClientDataSet::columnKinds() const
{
    std::vector<ColumnKind> kinds;
    for (const auto& f : m_fields)
        kinds.push_back(RowStore::kindOf(*f));
    return kinds;
}

void ClientDataSet::resetRows()
{
    m_store.setColumns(columnKinds());
    m_changes.clear();
    m_log.clear();
    m_refusals.clear();
    m_buffer.clear();
    m_modified = false;
}

void ClientDataSet::CreateDataSet()
{
    if (Active())
        Close();
    dropStream();
    m_fetchFailed = false;
    notify(&ClientDataSet::aboutToReset);
    resetRows();
    m_state = DataSetState::Browse;
    m_current = -1;
    m_eof = m_bof = true;
    notifyReset();
}

void ClientDataSet::Open()
{
    if (Active())
        return;
    if (!m_provider)
        throw DataSetError(QStringLiteral("%1: nenhum provedor definido.").arg(m_name));
    dropStream();
    m_fetchFailed = false;
    notify(&ClientDataSet::aboutToReset);
    resetRows();
    try {
        if (m_firstChunk > 0 && m_provider->connection()) {
            m_stream = m_provider->openStream();
            m_streamColumns = streamColumns(m_stream->row());
            m_streamedRows = 0;
            pull(m_firstChunk, QDeadlineTimer(QDeadlineTimer::Forever), nullptr, false);
        } else {
            m_provider->fetch(*this);
        }
    } catch (...) {
        dropStream();
        resetRows();
        notify(&ClientDataSet::reset);
        throw;
    }
    m_state = DataSetState::Browse;
    m_current = m_store.rowCount() > 0 ? 0 : -1;
    m_bof = true;
    m_eof = m_store.rowCount() == 0;
    notifyReset();
    if (m_stream)
        m_pullTimer->start();
    else
        emit fetchFinished();
}

void ClientDataSet::Close()
{
    if (!Active())
        return;
    dropStream();
    CancelRefresh();
    m_fetchFailed = false;
    notify(&ClientDataSet::aboutToReset);
    resetRows();
    m_state = DataSetState::Inactive;
    m_current = -1;
    m_eof = m_bof = true;
    notifyReset();
}

void ClientDataSet::Refresh()
{
    checkActive();
    CheckBrowseMode();
    if (!m_log.empty())
        throw DataSetError(QStringLiteral("%1: aplique as alterações pendentes antes de atualizar os dados.").arg(m_name));
    if (!m_provider)
        return;
    const QVariant key = currentKey();
    const int oldRow = m_current;
    CancelRefresh();
    m_state = DataSetState::Inactive;
    try {
        Open();
    } catch (...) {
        notify(&ClientDataSet::stateChanged, m_state);
        throw;
    }
    const int row = rowToKeep(key, oldRow);
    if (row != m_current) {
        m_eof = m_bof = false;
        setCurrent(row);
    }
}

void ClientDataSet::EmptyDataSet()
{
    checkActive();
    if (m_state != DataSetState::Browse)
        Cancel();
    dropStream();
    CancelRefresh();
    m_fetchFailed = false;
    notify(&ClientDataSet::aboutToReset);
    resetRows();
    m_current = -1;
    m_eof = m_bof = true;
    notify(&ClientDataSet::reset);
    notify(&ClientDataSet::currentChanged, m_current);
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
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) {
        UpdateRecord();
        if (m_modified)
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
    const int row = m_store.rowCount();
    m_savedCurrent = m_current;
    notify(&ClientDataSet::rowAboutToBeAdded, row);
    m_buffer.assign(m_fields.size(), QVariant());
    m_modified = false;
    m_state = DataSetState::Insert;
    m_current = row;
    m_eof = m_bof = false;
    notify(&ClientDataSet::rowAdded, row);
    notifyStateAndCurrent();
}

void ClientDataSet::Edit()
{
    checkActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    if (m_store.rowCount() == 0) {
        Append();
        return;
    }
    m_buffer = rowValues(m_current);
    m_modified = false;
    setState(DataSetState::Edit);
}

void ClientDataSet::Post()
{
    checkActive();
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    UpdateRecord();
    for (const auto& f : m_fields)
        if (f->required() && (!m_buffer[size_t(f->index())].isValid() || m_buffer[size_t(f->index())].isNull()))
            throw DataSetError(QStringLiteral("O campo '%1' deve ter um valor.").arg(f->displayLabel()));

    if (m_state == DataSetState::Insert) {
        const quint32 id = m_nextRowId++;
        const int row = m_store.appendRow(id);
        writeRow(row, m_buffer);
        m_changes.insert(id, Change{Change::Insert, {}, m_buffer});
        m_log.push_back(id);
        m_current = row;
    } else if (m_modified) {
        const quint32 id = m_store.rowId(m_current);
        auto it = m_changes.find(id);
        if (it == m_changes.end()) {
            m_changes.insert(id, Change{Change::Modify, rowValues(m_current), m_buffer});
            m_log.push_back(id);
        } else {
            it->newValues = m_buffer;
        }
        writeRow(m_current, m_buffer);
    }
    m_buffer.clear();
    m_modified = false;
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
        m_modified = false;
        m_current = m_store.rowCount() == 0 ? -1 : std::clamp(m_savedCurrent, 0, m_store.rowCount() - 1);
        m_eof = m_bof = m_store.rowCount() == 0;
        notify(&ClientDataSet::rowRemoved, row);
        notifyStateAndCurrent();
    } else if (m_state == DataSetState::Edit) {
        m_buffer.clear();
        m_modified = false;
        setState(DataSetState::Browse);
        notify(&ClientDataSet::rowChanged, m_current);
    }
    sideCheck();
}

void ClientDataSet::removeLogEntry(quint32 id)
{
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
    m_current = m_store.rowCount() == 0 ? -1 : std::min(row, m_store.rowCount() - 1);
    m_eof = m_bof = m_store.rowCount() == 0;
    notify(&ClientDataSet::rowRemoved, row);
    notify(&ClientDataSet::currentChanged, m_current);
    markWritten();
}

void ClientDataSet::DiscardRowsFrom(int row)
{
    checkActive();
    if (m_state != DataSetState::Browse)
        Cancel();
    if (row >= m_store.rowCount())
        return;
    notify(&ClientDataSet::aboutToReset);
    while (m_store.rowCount() > row) {
        removeLogEntry(m_store.rowId(m_store.rowCount() - 1));
        m_store.removeRow(m_store.rowCount() - 1);
    }
    if (m_current >= m_store.rowCount())
        m_current = m_store.rowCount() - 1;
    m_eof = m_bof = m_store.rowCount() == 0;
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
        const std::vector<QVariant> asRead = it->oldValues;
        removeLogEntry(id);
        writeRow(m_current, asRead);
        notify(&ClientDataSet::rowChanged, m_current);
    } else if (it->op == Change::Insert) {
        Delete();   // a posted insert that is deleted leaves no trace in the log
    }
    sideCheck();
}

// ---- moving

void ClientDataSet::First()
{
    CheckBrowseMode();
    m_bof = true;
    m_eof = m_store.rowCount() == 0;
    setCurrent(m_store.rowCount() > 0 ? 0 : -1);
}

void ClientDataSet::Last()
{
    CheckBrowseMode();
    FetchAll();
    m_eof = true;
    m_bof = m_store.rowCount() == 0;
    setCurrent(m_store.rowCount() - 1);
}

void ClientDataSet::Next()
{
    CheckBrowseMode();
    m_bof = false;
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
    if (m_current > 0) {
        m_bof = false;
        setCurrent(m_current - 1);
    } else {
        m_bof = true;
    }
}

void ClientDataSet::setRecNo(int visibleRow)
{
    checkActive();
    if (visibleRow == m_current)
        return;
    CheckBrowseMode();
    if (visibleRow < 0 || visibleRow >= m_store.rowCount())
        return;
    m_eof = m_bof = false;
    setCurrent(visibleRow);
}

// ---- pending changes

int ClientDataSet::ApplyUpdates(int maxErrors)
{
    checkActive();
    CheckBrowseMode();
    if (!m_provider)
        throw DataSetError(QStringLiteral("%1: nenhum provedor definido.").arg(m_name));
    m_refusals.clear();
    if (m_log.empty())
        return 0;
    m_refusals = m_provider->applyUpdates(*this, maxErrors);
    markWritten();
    return int(m_refusals.size());
}

void ClientDataSet::mergeChanges(const std::vector<quint32>& ids)
{
    for (quint32 id : ids)
        m_changes.remove(id);
    m_log.erase(std::remove_if(m_log.begin(), m_log.end(), [&](quint32 id) { return !m_changes.contains(id); }),
                m_log.end());
}

// ---- reading rows

QVariant ClientDataSet::valueAt(int row, int field) const
{
    if (m_state == DataSetState::Insert && row == m_store.rowCount())
        return m_buffer[size_t(field)];
    if (m_state == DataSetState::Edit && row == m_current)
        return m_buffer[size_t(field)];
    if (row < 0 || row >= m_store.rowCount())
        return QVariant();
    return m_store.value(row, field);
}

QString ClientDataSet::textAt(int row, int field) const
{
    if ((m_state == DataSetState::Insert && row == m_store.rowCount()) || (m_state == DataSetState::Edit && row == m_current))
        return m_buffer[size_t(field)].toString();
    if (row < 0 || row >= m_store.rowCount() || m_store.isNull(row, field))
        return QString();
    if (m_fields[size_t(field)]->dataType() == FieldType::Integer)
        return QString::number(m_store.integer(row, field));
    const std::string_view s = m_store.utf8(row, field);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

bool ClientDataSet::isNullAt(int row, int field) const
{
    const QVariant v = valueAt(row, field);
    return !v.isValid() || v.isNull();
}

std::vector<int> ClientDataSet::streamColumns(const db::Statement& st) const
{
    std::vector<int> columns(m_fields.size(), -1);
    for (size_t i = 0; i < m_fields.size(); ++i)
        columns[i] = st.columnIndex(m_fields[i]->fieldName());
    return columns;
}

void ClientDataSet::copyRow(RowStore& to, const db::Statement& st, const std::vector<int>& columns)
{
    const int row = to.appendRow(m_nextRowId++);
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const int c = columns[i];
        if (c < 0 || st.isNull(c))
            continue;
        if (m_fields[i]->dataType() == FieldType::Integer)
            to.setInteger(row, int(i), qint32(st.asInt64(c)));
        else
            to.setUtf8(row, int(i), st.utf8(c));
    }
}

void ClientDataSet::loadRows(db::Statement& st, const std::function<bool()>& fetch)
{
    const std::vector<int> columns = streamColumns(st);
    while (fetch())
        copyRow(m_store, st, columns);
    m_store.shrinkToFit();
}

// ---- fetching in steps

void ClientDataSet::pull(int until, QDeadlineTimer deadline, LongWait* wait, bool announce)
{
    if (!m_stream || m_pulling)
        return;
    m_pulling = true;
    RowStream* stream = m_stream.get();
    const int first = m_store.rowCount();
    // Rows arrive before a row being appended, which moves down with them.
    const auto tell = [&] {
        const int added = m_store.rowCount() - first;
        if (added <= 0 || !announce)
            return;
        m_unannounced = added;
        notify(&ClientDataSet::rowsAboutToBeAppended, first, first + added - 1);
        m_unannounced = 0;
        if (m_state == DataSetState::Insert)
            m_current += added;
        notify(&ClientDataSet::rowsAppended, first, first + added - 1);
        if (m_state == DataSetState::Insert)
            notify(&ClientDataSet::currentChanged, m_current);
    };
    try {
        int n = 0;
        while (m_store.rowCount() < until && stream->next()) {
            copyRow(m_store, stream->row(), m_streamColumns);
            ++m_streamedRows;
            if ((++n & 255) == 0) {
                if (deadline.hasExpired())
                    break;
                if (wait) {
                    const qint64 total = stream->count();
                    wait->step(m_streamedRows, total);
                    if (m_stream.get() != stream)   // closed while the wait was shown
                        break;
                }
            }
        }
    } catch (...) {
        m_pulling = false;
        if (m_stream.get() == stream) {
            tell();
            dropStream();
            m_fetchFailed = true;
        }
        throw;
    }
    m_pulling = false;
    if (m_stream.get() != stream)
        return;
    tell();
    if (stream->done()) {
        dropStream();
        m_store.shrinkToFit();   // the spare room of the growing columns, given back once
        if (announce)
            emit fetchFinished();
    }
}

void ClientDataSet::pullInBackground()
{
    if (m_pulling)
        return;
    try {
        pull(INT_MAX, QDeadlineTimer(kSliceMs, Qt::PreciseTimer), nullptr);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        backgroundError(e);
    }
}

void ClientDataSet::dropStream()
{
    if (m_pullTimer)
        m_pullTimer->stop();
    m_stream.reset();
}

void ClientDataSet::FetchAll()
{
    if (m_fetchFailed)
        throw DataSetError(QStringLiteral("%1: a lista está incompleta, pois a leitura dos registros foi interrompida. "
                                          "Feche e abra a janela para ler os registros novamente.").arg(m_name));
    if (!m_stream)
        return;
    LongWait wait;
    pull(INT_MAX, QDeadlineTimer(QDeadlineTimer::Forever), &wait);
}

void ClientDataSet::fetchUpTo(int row)
{
    if (!m_stream || row < m_store.rowCount())
        return;
    LongWait wait;
    pull(row + 1, QDeadlineTimer(QDeadlineTimer::Forever), &wait);
}

int ClientDataSet::expectedRowCount()
{
    if (!m_stream)
        return RecordCount();
    const qint64 total = m_stream->count();
    if (total < 0) {
        FetchAll();
        return RecordCount();
    }
    return int(total) + (m_store.rowCount() - m_streamedRows);
}

int ClientDataSet::locate(int field, const QVariant& value)
{
    int row = m_store.find(field, value);
    while (row < 0 && m_stream) {
        const int from = m_store.rowCount();
        fetchUpTo(from + 4095);
        for (int r = from; r < m_store.rowCount() && row < 0; ++r)
            if (!m_store.isNull(r, field) && m_store.value(r, field) == value)
                row = r;
        if (m_store.rowCount() == from)
            break;
    }
    return row;
}

QVariant ClientDataSet::currentKey() const
{
    const bool held = m_current >= 0 && m_current < m_store.rowCount() && !m_fields.empty();
    return held ? m_store.value(m_current, 0) : QVariant();
}

int ClientDataSet::rowToKeep(const QVariant& key, int oldRow)
{
    const int row = key.isValid() ? locate(0, key) : -1;
    if (row < 0 && m_store.rowCount() > 0)
        return std::clamp(oldRow, 0, m_store.rowCount() - 1);
    return row;
}

// ---- the background refresh

void ClientDataSet::RefreshInBackground()
{
    checkActive();
    if (!m_provider || !m_provider->connection())
        return;
    m_sideWanted = true;
    startSide();
}

void ClientDataSet::CancelRefresh()
{
    m_sideWanted = false;
    m_sideStale = false;
    if (m_sideTimer)
        m_sideTimer->stop();
    m_side.reset();
    m_sideStore.clear();
    m_sideDone = false;
}

void ClientDataSet::startSide()
{
    m_side.reset();
    m_sideDone = false;
    m_sideStale = false;
    m_sideStore.setColumns(columnKinds());
    try {
        m_side = m_provider->openStream();
    } catch (...) {
        CancelRefresh();
        throw;
    }
    m_sideColumns = streamColumns(m_side->row());
    m_sideTimer->start();
}

void ClientDataSet::pullSide()
{
    if (!m_side)
        return;
    try {
        const QDeadlineTimer deadline(kSliceMs, Qt::PreciseTimer);
        int n = 0;
        while (m_side->next()) {
            copyRow(m_sideStore, m_side->row(), m_sideColumns);
            if ((++n & 255) == 0 && deadline.hasExpired())
                return;
        }
    } catch (const std::exception& e) {
        // The list shown stays as it is, whole; only its update is lost.
        CancelRefresh();
        backgroundError(e);
        return;
    }
    m_sideTimer->stop();
    m_side.reset();
    m_sideDone = true;
    sideCheck();
}

void ClientDataSet::markWritten()
{
    if (m_sideWanted)
        m_sideStale = true;
    sideCheck();
}

void ClientDataSet::sideCheck()
{
    if (!m_sideWanted || m_state != DataSetState::Browse || !m_log.empty() || m_controlsDisabled)
        return;
    if (m_sideStale) {
        try {
            startSide();
        } catch (const std::exception& e) {
            backgroundError(e);
        }
        return;
    }
    if (m_sideDone)
        swapSide();
}

void ClientDataSet::swapSide()
{
    const QVariant key = currentKey();
    const int oldRow = m_current;
    dropStream();
    m_fetchFailed = false;
    m_sideStore.shrinkToFit();
    notify(&ClientDataSet::aboutToReset);
    std::swap(m_store, m_sideStore);
    m_sideWanted = false;
    m_sideDone = false;
    m_sideStore.clear();
    m_current = rowToKeep(key, oldRow);
    m_eof = m_bof = m_store.rowCount() == 0;
    notifyReset();
    emit fetchFinished();
}

} // namespace ds
