#include "data/TagIndexBuilder.h"

#include <QMetaObject>
#include <chrono>
#include <stdexcept>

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
    if (m_thread.joinable())
        m_thread.join();
}

void TagIndexBuilder::start(const db::ConnectParams& params)
{
    if (m_state != State::Idle)
        return;
    if (m_thread.joinable())
        m_thread.join();
    m_yielding = false;
    m_ended = false;
    m_state = State::Building;
    m_thread = std::thread([this, params] { run(params); });
}

bool TagIndexBuilder::standAside()
{
    if (m_state != State::Building)
        return false;
    // A cancel that comes between two statements of the build finds nothing to stop: it is
    // sent again until the worker has ended.
    for (;;) {
        {
            const std::lock_guard lock(m_mutex);
            m_yielding = true;
            if (m_ended)
                break;
            if (m_working)
                m_working->cancelRunning();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (m_thread.joinable())
        m_thread.join();
    m_state = State::Idle;
    return true;
}

void TagIndexBuilder::run(db::ConnectParams params)
{
    State state = State::Built;
    QString refusal;
    try {
        std::unique_ptr<db::Connection> c = db::Connection::attach(params);
        {
            const std::lock_guard lock(m_mutex);
            if (m_cancelled || m_yielding) {
                m_ended = true;
                return;
            }
            m_working = c.get();
        }
        try {
            auto tx = c->startTransaction();
            c->execute(statement(), {}, *tx);
            // The engine builds the index at the commit.
            {
                const std::lock_guard lock(m_mutex);
                if (m_yielding)
                    throw std::runtime_error("stopped for a save");
            }
            tx->commit();
        } catch (...) {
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
    {
        // Stopped for a save: nothing to tell; it starts again later.
        const std::lock_guard lock(m_mutex);
        m_ended = true;
        if (m_yielding && state != State::Built)
            return;
    }
    QMetaObject::invokeMethod(this, [this, state, refusal] {
        m_state = state;
        m_refusal = refusal;
        emit finished(state);
    }, Qt::QueuedConnection);
}
