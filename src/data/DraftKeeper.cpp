#include "data/DraftKeeper.h"
#include "data/DraftWriter.h"
#include "dataset/ClientDataSet.h"

namespace {
bool s_keeping = true;
} // namespace

DraftKeeper::DraftKeeper(QString database, QString registry, std::function<TypedDraft()> typedNow, QObject* parent)
    : QObject(parent), m_database(std::move(database)), m_registry(std::move(registry)), m_typedNow(std::move(typedNow))
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(delayMs);
    connect(&m_delay, &QTimer::timeout, this, &DraftKeeper::write);
}

void DraftKeeper::watch(ds::ClientDataSet& d)
{
    const auto later = [this] { changed(); };
    connect(&d, &ds::ClientDataSet::fieldChanged, this, later);
    connect(&d, &ds::ClientDataSet::rowAdded, this, later);
    connect(&d, &ds::ClientDataSet::rowRemoved, this, later);
    connect(&d, &ds::ClientDataSet::rowChanged, this, later);
    connect(&d, &ds::ClientDataSet::reset, this, later);
}

void DraftKeeper::changed()
{
    // The wait runs from the first change not yet written, not from the last one, so that
    // steady typing is in the draft within the second too.
    if (s_keeping && !m_delay.isActive())
        m_delay.start();
}

std::optional<TypedDraft> DraftKeeper::left(const QStringList& fields) const
{
    if (!s_keeping)
        return std::nullopt;
    std::optional<TypedDraft> draft = TypedDraft::load(m_database, m_registry);
    if (draft && draft->fields != fields)
        return std::nullopt;
    return draft;
}

void DraftKeeper::discard()
{
    m_delay.stop();
    if (m_onDisk)
        DraftWriter::instance().remove(TypedDraft::pathFor(m_database, m_registry));
    m_onDisk = false;
}

void DraftKeeper::writeNow()
{
    if (m_delay.isActive()) {
        m_delay.stop();
        write();
    }
}

void DraftKeeper::write()
{
    TypedDraft draft = m_typedNow();
    if (draft.rowCount() == 0) {
        // Only a draft of this keeper's goes: one left by an earlier run waits for its question.
        if (m_onDisk)
            DraftWriter::instance().remove(TypedDraft::pathFor(m_database, m_registry));
        m_onDisk = false;
        return;
    }
    draft.database = m_database;
    draft.registry = m_registry;
    draft.written = QDateTime::currentDateTime();
    DraftWriter::instance().save(TypedDraft::pathFor(m_database, m_registry), std::move(draft));
    m_onDisk = true;
}

void DraftKeeper::setKeeping(bool on)
{
    s_keeping = on;
}

bool DraftKeeper::keeping()
{
    return s_keeping;
}
