// Database errors: every failure of the Firebird client surfaces as a DbError that keeps
// Firebird's own message and error code, and says what kind of failure the code means.
#pragma once

#include <stdexcept>
#include <string>

namespace Firebird { class IStatus; }

namespace db {

class DbError : public std::runtime_error {
public:
    explicit DbError(const std::string& message, long code = 0)
        : std::runtime_error(message), m_code(code) {}

    // Firebird's primary error code (isc_...), 0 when the error is our own.
    long code() const { return m_code; }

    // True when the link to the database was lost or cannot be made yet (server gone or
    // restarting, network down).
    bool isConnectionLost() const;
    // True when a foreign key refused the write (a row still referenced, or one naming a
    // row that does not exist).
    bool isForeignKeyViolation() const;
    // True when another transaction held the row being written; Firebird reports it as a
    // deadlock once that transaction ends.
    bool isUpdateConflict() const;
    // True when the database's file could not be read or written (a full disk, a file that
    // cannot grow or is not readable): the fault is the file's, not the row's.
    bool isStorageFault() const;

    static DbError fromStatus(const Firebird::IStatus* status);
    // How many lost links were reported so far in this process, by any attachment or
    // thread: a connection that saw fewer when it last made sure of its own link asks it.
    static unsigned long long lostLinks();
    // A refusal that the application makes in place of a foreign key the database may lack;
    // it reads as the database's own.
    static DbError foreignKeyViolation(const std::string& message);

private:
    long m_code;
};

} // namespace db
