// Brings a list up to date without making anyone wait: a second fetch of the same select,
// read a slice at a time from the event loop into a store of its own. When every row is
// there it is Ready and says so; the dataset takes the rows in place of its own once the
// list is quiet. A write to the list meanwhile makes the rows read so far Stale: they are
// dropped, and the dataset begins the refresh again (from a snapshot no older than the
// write) once the list is quiet. An error while reading ends the refresh; the list it would
// have replaced stays as it was.
#pragma once

#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "dataset/RowCopy.h"
#include "dataset/RowStore.h"

namespace ds {

class RowStream;

class BackgroundRefresh : public QObject {
    Q_OBJECT
public:
    enum class State {
        Idle,      // no refresh wanted
        Reading,   // rows arriving
        Stale,     // the list was written since the rows began: to begin again
        Ready,     // every row read, to be taken
    };

    explicit BackgroundRefresh(QObject* parent = nullptr);
    ~BackgroundRefresh() override;

    State state() const { return m_state; }
    // Reads `stream` afresh into rows of these kinds; Reading.
    void begin(std::unique_ptr<RowStream> stream, RowCopy copy, const std::vector<ColumnKind>& kinds);
    // The rows read so far are older than a write to the list.
    void listWritten();
    // Hands over the rows read; Idle.
    RowStore takeRows();
    void cancel();

signals:
    // Every row was read: the refresh is Ready.
    void ready();

private:
    void readSlice();
    void dropStream();

    State m_state = State::Idle;
    std::unique_ptr<RowStream> m_stream;
    std::optional<RowCopy> m_copy;
    RowStore m_rows;
    QTimer m_timer;
};

} // namespace ds
