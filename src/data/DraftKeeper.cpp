#include "data/DraftKeeper.h"
#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"

#include <QScopedValueRollback>
#include <algorithm>

namespace {
QString text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}
} // namespace

DraftKeeper::DraftKeeper(QString database, ds::ClientDataSet& rows, QList<ds::Field*> fields,
                         QList<ds::Field*> typedWhen, QObject* parent)
    : QObject(parent), m_database(std::move(database)), m_rows(rows), m_fields(std::move(fields)),
      m_typedWhen(std::move(typedWhen))
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(delayMs);
    connect(&m_delay, &QTimer::timeout, this, &DraftKeeper::write);
    // Every change restarts the wait; a burst of them ends in one write.
    const auto later = [this] { m_delay.start(); };
    connect(&m_rows, &ds::ClientDataSet::fieldChanged, this, later);
    connect(&m_rows, &ds::ClientDataSet::rowAdded, this, later);
    connect(&m_rows, &ds::ClientDataSet::rowRemoved, this, later);
    connect(&m_rows, &ds::ClientDataSet::rowChanged, this, later);
    connect(&m_rows, &ds::ClientDataSet::reset, this, later);
}

std::optional<TypedDraft> DraftKeeper::left() const
{
    std::optional<TypedDraft> draft = TypedDraft::load(m_database);
    QStringList names;
    for (const ds::Field* f : m_fields)
        names << f->fieldName();
    if (draft && draft->fields != names)
        return std::nullopt;
    return draft;
}

void DraftKeeper::restore(const TypedDraft& draft)
{
    ds::ControlsDisabled quiet(&m_rows);
    // A row may come without its farm: the guard that waits for one before the next row
    // stands aside, as Salvar asks for the missing ones.
    const QScopedValueRollback<std::function<void(ds::ClientDataSet&)>> guardAside(m_rows.BeforeInsert, nullptr);
    for (const QStringList& row : draft.rows) {
        m_rows.Append();
        for (int c = 0; c < m_fields.size() && c < row.size(); ++c) {
            if (row[c].isEmpty())
                continue;
            ds::Field* field = m_fields[c];
            const QScopedValueRollback<std::function<void(ds::Field&)>> ruleAside(field->onValidate, nullptr);
            field->setAsString(row[c]);
        }
        m_rows.Post();
    }
}

void DraftKeeper::discard()
{
    m_delay.stop();
    TypedDraft::remove(m_database);
}

void DraftKeeper::write()
{
    TypedDraft draft;
    draft.database = m_database;
    draft.written = QDateTime::currentDateTime();
    for (const ds::Field* f : m_fields)
        draft.fields << f->fieldName();
    if (m_rows.Active()) {
        for (int r = 0; r < m_rows.visibleRowCount(); ++r) {
            const bool typed = std::any_of(m_typedWhen.begin(), m_typedWhen.end(),
                                           [&](const ds::Field* f) { return !text(m_rows.valueAt(r, f->index())).isEmpty(); });
            if (!typed)
                continue;
            QStringList texts;
            texts.reserve(m_fields.size());
            for (const ds::Field* f : m_fields)
                texts << text(m_rows.valueAt(r, f->index()));
            draft.rows << texts;
        }
    }
    if (draft.rows.isEmpty())
        TypedDraft::remove(m_database);
    else
        draft.save();
}
