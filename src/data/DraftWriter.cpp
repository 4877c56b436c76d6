#include "data/DraftWriter.h"

#include <QFile>
#include <QLockFile>
#include <pthread.h>
#include <sched.h>

namespace {
// A save wakes the writer from the window's own thread. As a batch thread the writer takes
// no core from that thread when woken, as an ordinary thread would, which on a busy machine
// cost the window a time slice, up to several milliseconds, every few saves; it still gets
// its fair share of the processor, so a draft is no later on a busy machine.
void yieldToTheWindow()
{
    const sched_param none{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &none);   // if refused, it only competes as before
}
} // namespace

DraftWriter& DraftWriter::instance()
{
    static DraftWriter writer;
    return writer;
}

DraftWriter::DraftWriter() : m_thread([this] { run(); }) {}

DraftWriter::~DraftWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void DraftWriter::save(const QString& path, TypedDraft draft, std::shared_ptr<QLockFile> lock)
{
    {
        std::lock_guard guard(m_mutex);
        m_waiting.insert_or_assign(path, Job{std::move(draft), std::move(lock)});
    }
    m_changed.notify_all();
}

void DraftWriter::remove(const QString& path)
{
    std::unique_lock lock(m_mutex);
    m_waiting.erase(path);
    m_changed.wait(lock, [&] { return m_writing != path; });
    // Still under the lock: no write of this file can begin before it is gone.
    QFile::remove(path);
}

void DraftWriter::flush()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_waiting.empty() && m_writing.isEmpty(); });
}

void DraftWriter::run()
{
    yieldToTheWindow();
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_stopping || !m_waiting.empty(); });
        if (m_waiting.empty())
            return;   // stopping, with nothing left to write
        auto next = m_waiting.begin();
        const QString path = next->first;
        Job job = std::move(next->second);
        m_waiting.erase(next);
        m_writing = path;
        lock.unlock();
        if (job.lock && !job.lock->isLocked() && TypedDraft::prepareFolder(path))
            job.lock->tryLock(0);
        job.draft.save(path);
        // The rows copied from the window go before the write counts as done, and outside the
        // lock, so that whoever waits for the write does not wait for them too.
        job = Job{};
        lock.lock();
        m_writing.clear();
        m_changed.notify_all();
    }
}
