// One Firebird transaction. Ending it without a commit rolls it back, so no path that an
// exception takes can leave a transaction open.
#pragma once

#include "db/FbApi.h"

namespace db {

class Connection;

class Transaction {
public:
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();
    bool isActive() const { return bool(m_tra); }
    Firebird::ITransaction* raw() const { return m_tra.get(); }

private:
    friend class Connection;
    Transaction(Connection* owner, Firebird::ITransaction* tra) : m_owner(owner), m_tra(tra) {}

    Connection* m_owner;
    fb::Ref<Firebird::ITransaction> m_tra;
};

} // namespace db
