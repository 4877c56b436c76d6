// An attachment begun on a worker thread, so that the engine loads and the database opens
// while the caller goes on (starting Qt, building windows). Whoever takes it waits for it and
// receives the connection, or the error it ended in; one never taken is waited for and closed
// when this object goes.
#pragma once

#include <functional>
#include <future>
#include <memory>

#include "db/Connection.h"

namespace db {

class BackgroundAttach {
public:
    explicit BackgroundAttach(const ConnectParams& params);
    // With an opening of the caller's own (which may create the database first).
    explicit BackgroundAttach(std::function<std::unique_ptr<Connection>()> open);
    ~BackgroundAttach();
    BackgroundAttach(const BackgroundAttach&) = delete;
    BackgroundAttach& operator=(const BackgroundAttach&) = delete;

    // Waits for the attachment; throws what attaching threw. Only once.
    std::unique_ptr<Connection> take();
    // Whether take() would answer at once.
    bool ready() const;

private:
    std::future<std::unique_ptr<Connection>> m_result;
};

} // namespace db
