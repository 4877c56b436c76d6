#include "data/FarmNameLock.h"
#include "db/Connection.h"

FarmNameLock::FarmNameLock(db::Connection& conn)
    : m_conn(conn), m_tx(conn.BeginTransaction({QStringLiteral("fazenda")}))
{
}

FarmNameLock::~FarmNameLock()
{
    try {
        m_conn.RollbackFreeAndNil(m_tx);
    } catch (...) {
        m_tx.reset();   // the link is gone: the transaction ends with it
    }
}

void FarmNameLock::commit()
{
    m_conn.CommitFreeAndNil(m_tx);
}
