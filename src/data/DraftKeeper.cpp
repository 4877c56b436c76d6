#include "data/DraftKeeper.h"
#include "data/DraftWriter.h"
#include "dataset/ClientDataSet.h"

#include <QLockFile>

namespace {
bool s_keeping = true;

std::unique_ptr<QLockFile> lockOf(const QString& draft)
{
    auto lock = std::make_unique<QLockFile>(draft + QStringLiteral(".lock"));
    // Held as long as its program runs, however long that is; a dead holder's lock is stale.
    lock->setStaleLockTime(0);
    return lock;
}
} // namespace

DraftKeeper::DraftKeeper(QString database, QString registry, std::function<TypedDraft()> typedNow, QObject* parent)
    : QObject(parent), m_database(std::move(database)), m_registry(std::move(registry)), m_typedNow(std::move(typedNow))
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(delayMs);
    connect(&m_delay, &QTimer::timeout, this, &DraftKeeper::write);
}

DraftKeeper::~DraftKeeper() = default;

QString DraftKeeper::path() const
{
    return TypedDraft::pathFor(m_database, m_registry);
}

void DraftKeeper::own()
{
    m_onDisk = true;
    if (!m_lock)
        m_lock = lockOf(path());
}

void DraftKeeper::disown()
{
    m_onDisk = false;
    m_lock.reset();
}

void DraftKeeper::takeOver()
{
    own();
    // The window is opening: a moment's wait for the disk is nothing here.
    if (!m_lock->isLocked())
        m_lock->tryLock(0);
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
    if (!draft || draft->fields != fields)
        return std::nullopt;
    if (!m_lock) {
        // Work another program is typing now is not left behind.
        const std::unique_ptr<QLockFile> probe = lockOf(path());
        if (!probe->tryLock(0))
            return std::nullopt;
    }
    return draft;
}

void DraftKeeper::discard()
{
    m_delay.stop();
    if (m_onDisk)
        DraftWriter::instance().remove(path());
    disown();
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
    if (draft.empty()) {
        // Only a draft of this keeper's goes: one left by an earlier run waits for its question.
        if (m_onDisk)
            DraftWriter::instance().remove(path());
        disown();
        return;
    }
    draft.database = m_database;
    draft.registry = m_registry;
    draft.written = QDateTime::currentDateTime();
    own();
    DraftWriter::instance().save(path(), std::move(draft), m_lock);
}

void DraftKeeper::setKeeping(bool on)
{
    s_keeping = on;
}

bool DraftKeeper::keeping()
{
    return s_keeping;
}
