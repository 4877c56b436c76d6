/*
 * Runs one opening on its own thread through std::async and hands over its connection or exception
 * through m_result.
 */
#include "db/BackgroundAttach.h"

namespace db {

BackgroundAttach::BackgroundAttach(const ConnectParams& params)
    : m_result(std::async(std::launch::async, [params] { return Connection::attach(params); }))
{
}

BackgroundAttach::BackgroundAttach(std::function<std::unique_ptr<Connection>()> open)
    : m_result(std::async(std::launch::async, std::move(open)))
{
}

BackgroundAttach::~BackgroundAttach()
{
    // take() leaves the future without a state, so a connection already handed out is not asked
    // for again.
    if (!m_result.valid())
        return;
    try {
        m_result.get();   // an attachment nobody took is closed here, not on the worker
    } catch (...) {
    }
}

bool BackgroundAttach::ready() const
{
    return m_result.valid() && m_result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

std::unique_ptr<Connection> BackgroundAttach::take()
{
    return m_result.get();
}

} // namespace db
