// What keeps two operators from storing one new farm name twice: the name check, the key
// and the insert of a new farm run in one transaction that reserves FAZENDA for protected
// write. A second operator's save waits at its start until the first has committed, so its
// name check sees the first one's farm. Ended before any notice, so nobody waits on a box.
#pragma once

#include <memory>

namespace db { class Connection; class Transaction; }

class FarmNameLock {
public:
    // Begins the connection's explicit transaction; every statement runs in it until it ends.
    explicit FarmNameLock(db::Connection& conn);
    ~FarmNameLock();   // rolls back unless committed
    FarmNameLock(const FarmNameLock&) = delete;
    FarmNameLock& operator=(const FarmNameLock&) = delete;

    void commit();

private:
    db::Connection& m_conn;
    std::unique_ptr<db::Transaction> m_tx;
};
