/*
 * Builds the tag index on a worker thread and posts the outcome to the object's own thread, so
 * state and refusal need no lock; the mutex covers the cancel flag and the pointer to the worker's
 * connection.
 */
#include "data/TagIndexBuilder.h"

#include <QMetaObject>

const QString& TagIndexBuilder::statement()
{
    static const QString sql = QStringLiteral("create index ix_animal_tag on animal (tag)");
    return sql;
}

TagIndexBuilder::~TagIndexBuilder()
{
    {
        const std::lock_guard lock(m_mutex);
        m_cancelled = true;
        if (m_working)
            m_working->cancelRunning();   // the build stops and rolls back
    }
    // Joined with the mutex released: the worker takes it to clear m_working and would otherwise
    // never end.
    if (m_thread.joinable())
        m_thread.join();
}

void TagIndexBuilder::start(const db::ConnectParams& params)
{
    if (m_state != State::Idle)
        return;
    m_state = State::Building;
    m_thread = std::thread([this, params] { run(params); });
}

void TagIndexBuilder::run(db::ConnectParams params)
{
    State state = State::Built;
    QString refusal;
    try {
        std::unique_ptr<db::Connection> c = db::Connection::attach(params);
        {
            const std::lock_guard lock(m_mutex);
            // A cancel during the attach found m_working null, so the flag ends the run here,
            // without finished().
            if (m_cancelled)
                return;
            m_working = c.get();
        }
        try {
            auto tx = c->startTransaction();
            c->execute(statement(), {}, *tx);
            tx->commit();
        } catch (...) {
            // Cleared before unwinding destroys the connection, so the destructor cannot cancel
            // through a dangling pointer.
            const std::lock_guard lock(m_mutex);
            m_working = nullptr;
            throw;
        }
        const std::lock_guard lock(m_mutex);
        m_working = nullptr;
    } catch (const std::exception& e) {
        state = State::Refused;
        refusal = QString::fromUtf8(e.what());
    }
    QMetaObject::invokeMethod(this, [this, state, refusal] {
        m_state = state;
        m_refusal = refusal;
        emit finished(state);
    }, Qt::QueuedConnection);
}
