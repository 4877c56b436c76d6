#include "dataset/WaitHooks.h"

#include <QtGlobal>

namespace ds {

WaitHooks& waitHooks()
{
    static WaitHooks hooks;
    return hooks;
}

LongWait::~LongWait()
{
    if (m_begun && waitHooks().end)
        waitHooks().end();
}

void LongWait::step(qint64 done, qint64 total)
{
    const qint64 ms = m_clock.elapsed();
    if (!m_begun && ms >= 100) {
        m_begun = true;
        if (waitHooks().begin)
            waitHooks().begin();
    }
    // Twenty showings a second are enough to look alive; painting each step would cost
    // more than reading the rows.
    if (ms >= 300 && ms - m_shownAt >= 50 && waitHooks().progress) {
        m_shownAt = ms;
        waitHooks().progress(done, total);
    }
}

void backgroundError(const std::exception& e)
{
    if (waitHooks().backgroundError)
        waitHooks().backgroundError(e);
    else
        qWarning("%s", e.what());
}

} // namespace ds
