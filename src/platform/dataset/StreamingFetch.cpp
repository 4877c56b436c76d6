#include "dataset/StreamingFetch.h"
#include "dataset/Abort.h"
#include "dataset/RowStore.h"
#include "dataset/RowStream.h"
#include "dataset/WaitHooks.h"

#include <climits>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace ds {

StreamingFetch::StreamingFetch(RowStore& rows, QObject* parent) : QObject(parent), m_rows(rows)
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &StreamingFetch::readSlice);
}

StreamingFetch::~StreamingFetch() = default;

qint64 StreamingFetch::rowsToCome()
{
    if (!m_stream)
        return 0;
    const qint64 total = m_stream->count();
    return total < 0 ? -1 : total - m_streamedRows;
}

bool StreamingFetch::countKnown() const
{
    return !m_stream || m_stream->countKnown();
}

void StreamingFetch::begin(std::unique_ptr<RowStream> stream, RowCopy copy)
{
    stop();
    m_stream = std::move(stream);
    m_copy.emplace(std::move(copy));
    m_streamedRows = 0;
    m_state = State::Arriving;
}

void StreamingFetch::stop()
{
    ++m_generation;
    end(State::Complete);
}

void StreamingFetch::end(State state)
{
    m_timer.stop();
    m_stream.reset();
    m_copy.reset();
    m_state = state;
}

void StreamingFetch::read(int until, QDeadlineTimer deadline, LongWait* wait)
{
    if (m_state != State::Arriving)
        return;
    m_state = State::Reading;
    const quint64 generation = m_generation;
    const auto stillOurs = [&] { return m_generation == generation; };
    RowStream& stream = *m_stream;
    const int first = m_rows.rowCount();
    // What arrived is told before anything else happens to the list.
    const auto tell = [&] {
        m_state = State::Arriving;
        if (m_rows.rowCount() > first)
            emit arrived(first, m_rows.rowCount() - 1);
    };
    try {
        int n = 0;
        while (m_rows.rowCount() < until && stream.next()) {
            m_copy->append(m_rows, stream.row());
            ++m_streamedRows;
            if ((++n & 255) == 0) {
                if (deadline.hasExpired())
                    break;
                if (wait) {
                    // The total only when already known: counting the rows is a pass over
                    // the whole table, a tenth of the wait it would measure.
                    wait->step(m_streamedRows, stream.countKnown() ? stream.count() : -1);
                    if (!stillOurs())   // the list was closed while the wait was shown
                        return;
                }
            }
        }
    } catch (...) {
        if (stillOurs()) {
            tell();
            if (stillOurs())
                end(State::Failed);
        }
        throw;
    }
    tell();
    if (!stillOurs() || !stream.done())
        return;
    end(State::Complete);
    m_rows.shrinkToFit();   // the spare room of the growing columns, given back once
#ifdef __GLIBC__
    // The blocks the columns grew out of are free but still resident: a list of a million
    // rows left as much again behind it.
    malloc_trim(0);
#endif
    emit completed();
}

void StreamingFetch::continueInBackground()
{
    if (m_state == State::Arriving)
        m_timer.start();
}

void StreamingFetch::readSlice()
{
    try {
        read(INT_MAX, QDeadlineTimer(kReadSliceMs, Qt::PreciseTimer));
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        backgroundError(e);
    }
}

} // namespace ds
