// What the dataset layer asks of a user interface it does not know: a long wait shown with
// the wait cursor and its progress, and an error met in work the event loop runs, where no
// handler is on the stack. The user interface installs them; without it they do nothing
// (an error is written to the log).
#pragma once

#include <QElapsedTimer>
#include <exception>
#include <functional>

namespace ds {

struct WaitHooks {
    std::function<void()> begin;                       // the wait cursor
    std::function<void(qint64 done, qint64 total)> progress;   // total -1 when unknown
    std::function<void()> end;
    std::function<void(const std::exception&)> backgroundError;
};

WaitHooks& waitHooks();

// One wait: nothing is shown for a short one; after a tenth of a second the wait cursor,
// after 0.3 s the progress.
class LongWait {
public:
    LongWait() { m_clock.start(); }
    ~LongWait();
    LongWait(const LongWait&) = delete;
    LongWait& operator=(const LongWait&) = delete;
    void step(qint64 done, qint64 total);

private:
    QElapsedTimer m_clock;
    qint64 m_shownAt = -1000;   // when the progress was last shown, in ms
    bool m_begun = false;
};

// Reports an error of background work through the hook.
void backgroundError(const std::exception& e);

} // namespace ds
