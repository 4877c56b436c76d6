// Database errors: every failure of the Firebird client surfaces as a DbError that keeps
// Firebird's own message and error code.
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

    // True when the link to the database was lost (server gone, network down).
    bool isConnectionLost() const;

    static DbError fromStatus(const Firebird::IStatus* status);

private:
    long m_code;
};

} // namespace db
