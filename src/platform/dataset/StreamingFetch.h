// The rest of a list, read after its first rows: a row stream copied into the dataset's
// store a slice at a time from the event loop, or up to the row something needs now. Until
// the state is Complete the store holds the first part of the list, in order; the fetch says
// which rows arrived (arrived) and when the list became whole (completed). An error while
// reading leaves it Failed: the rows held are not the whole list, and stay so until stop().
#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>

#include "dataset/RowCopy.h"

namespace ds {

class LongWait;
class RowStore;
class RowStream;

class StreamingFetch : public QObject {
    Q_OBJECT
public:
    enum class State {
        Complete,   // no row to come: never begun, read to the end, or stopped
        Arriving,   // rows still to come
        Reading,    // rows being read now, by a slice or by someone waiting for them
        Failed,     // stopped by an error before the last row
    };

    explicit StreamingFetch(RowStore& rows, QObject* parent = nullptr);
    ~StreamingFetch() override;

    State state() const { return m_state; }
    // Rows the select gives beyond those read so far, by the stream's count; -1 when it
    // cannot tell.
    qint64 rowsToCome();
    // Whether rowsToCome() answers without asking the database.
    bool countKnown() const;

    // Reads from `stream` from now on; nothing is read until read() or continueInBackground().
    void begin(std::unique_ptr<RowStream> stream, RowCopy copy);
    // Reads until the store holds `until` rows, the deadline passes or the rows end; a wait
    // is shown when given. An error of the read is rethrown, and the fetch is Failed.
    void read(int until, QDeadlineTimer deadline, LongWait* wait = nullptr);
    // Reads the rest from the event loop, a slice at a time; errors go to backgroundError.
    void continueInBackground();
    // Forgets the stream, and a failure: Complete.
    void stop();

signals:
    // Rows [first, last] were added at the end of the store.
    void arrived(int first, int last);
    // The last row arrived.
    void completed();

private:
    void readSlice();
    void end(State state);

    RowStore& m_rows;
    State m_state = State::Complete;
    std::unique_ptr<RowStream> m_stream;
    std::optional<RowCopy> m_copy;
    int m_streamedRows = 0;
    // Counts begin and stop, so that a read finds out when a wait it showed let the list be
    // closed or opened again under it.
    quint64 m_generation = 0;
    QTimer m_timer;
};

} // namespace ds
