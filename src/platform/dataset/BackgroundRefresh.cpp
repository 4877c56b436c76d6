/*
 * Reads a second fetch of a list in short slices, from a zero-interval timer that lets the event
 * loop run in between. readSlice copies rows into m_rows until the stream ends, then sets Ready
 * before it emits ready(), since the receiver looks at the state. Leaving Reading by any path goes
 * through dropStream, which stops the timer.
 */
#include "dataset/BackgroundRefresh.h"
#include "dataset/RowStream.h"
#include "dataset/WaitHooks.h"

#include <QDeadlineTimer>

namespace ds {

BackgroundRefresh::BackgroundRefresh(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &BackgroundRefresh::readSlice);
}

BackgroundRefresh::~BackgroundRefresh() = default;

void BackgroundRefresh::begin(std::unique_ptr<RowStream> stream, RowCopy copy, const std::vector<ColumnKind>& kinds)
{
    dropStream();
    m_rows.setColumns(kinds);
    m_stream = std::move(stream);
    m_copy.emplace(std::move(copy));
    m_state = State::Reading;
    m_timer.start();
}

void BackgroundRefresh::listWritten()
{
    if (m_state != State::Reading && m_state != State::Ready)
        return;
    dropStream();
    m_rows.clear();
    m_state = State::Stale;
}

RowStore BackgroundRefresh::takeRows()
{
    // Moved out first, because cancel() clears m_rows.
    RowStore rows = std::move(m_rows);
    cancel();
    rows.shrinkToFit();
    return rows;
}

void BackgroundRefresh::cancel()
{
    dropStream();
    m_rows.clear();
    m_state = State::Idle;
}

void BackgroundRefresh::dropStream()
{
    m_timer.stop();
    m_stream.reset();
    m_copy.reset();
}

void BackgroundRefresh::readSlice()
{
    if (m_state != State::Reading)
        return;
    try {
        const QDeadlineTimer deadline(kReadSliceMs, Qt::PreciseTimer);
        int n = 0;
        while (m_stream->next()) {
            m_copy->append(m_rows, m_stream->row());
            // The clock is read once in 256 rows, so a slice may overrun its deadline by up to
            // 255.
            if ((++n & 255) == 0 && deadline.hasExpired())
                return;
        }
    } catch (const std::exception& e) {
        cancel();
        backgroundError(e);
        return;
    }
    dropStream();
    m_state = State::Ready;
    emit ready();
}

} // namespace ds
