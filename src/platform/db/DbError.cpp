/*
 * Turns a failed Firebird call's status into a DbError and sorts its code into kinds of failure.
 * fb::guard() calls fromStatus(), which also counts lost links for lostLinks() to report.
 */
#include "db/DbError.h"
#include "db/FbApi.h"

#include <atomic>

namespace db {

namespace {
// Relaxed order is enough: the count publishes no other data.
std::atomic<unsigned long long> g_lostLinks{0};
}

unsigned long long DbError::lostLinks()
{
    return g_lostLinks.load(std::memory_order_relaxed);
}

bool DbError::isStorageFault() const
{
    return m_code == isc_io_error;
}

bool DbError::isConnectionLost() const
{
    switch (m_code) {
    case isc_network_error:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_lost_db_connection:
    case isc_shutdown:
    case isc_att_shutdown:
    case isc_conn_lost:
    // A server that is starting or stopping turns new attachments away for a moment.
    case isc_connect_reject:
    case isc_net_connect_err:
    case isc_net_connect_listen_err:
        return true;
    default:
        return false;
    }
}

bool DbError::isForeignKeyViolation() const
{
    return m_code == isc_foreign_key;
}

bool DbError::isUpdateConflict() const
{
    return m_code == isc_deadlock || m_code == isc_update_conflict;
}

DbError DbError::foreignKeyViolation(const std::string& message)
{
    return DbError(message, isc_foreign_key);
}

DbError DbError::fromStatus(const Firebird::IStatus* status)
{
    char text[2048] = {};
    // The byte held back keeps the zeroed buffer terminated when a long message fills it.
    fb::util()->formatStatus(text, sizeof text - 1, const_cast<Firebird::IStatus*>(status));
    const ISC_STATUS* v = const_cast<Firebird::IStatus*>(status)->getErrors();
    // Only the vector's first code is kept, so the is...() tests never see later ones; without a
    // leading isc_arg_gds it is 0.
    long code = (v && v[0] == isc_arg_gds) ? long(v[1]) : 0;
    DbError e(text, code);
    if (e.isConnectionLost())
        g_lostLinks.fetch_add(1, std::memory_order_relaxed);
    return e;
}

} // namespace db
