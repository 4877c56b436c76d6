// How Quorvel reaches its database outside any script: the embedded engine set up for the
// user who runs it, the default database made on first start, and the refusals that come
// before the engine is asked (a server database without credentials).
#pragma once

#include <QString>
#include <memory>
#include <stdexcept>

#include "db/Connection.h"

// A start-up refusal of Quorvel's own, already in the operator's words.
class StartupRefusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// When FIREBIRD is not set: a Firebird root of the user's own whose engine runs SuperClassic
// (so that several programs share a database file) and a lock folder that depends only on
// who owns the database (the user, for a server's database, whose backups the embedded
// engine restores to verify them), set as FIREBIRD and FIREBIRD_LOCK.
// Changes the environment: call it before any other thread runs. A problem found here is
// raised by openQuorvelDatabase.
void prepareLocalEngine(const db::ConnectParams& params);

// The lock folder the engine uses for a local database (FIREBIRD_LOCK's value once prepared).
QString lockFolderFor(const QString& database);

// Opens the database; the default one (isDefault: QUORVEL_DATABASE not set) is first created
// with the schema when it is absent. Safe on a worker thread: it reads no environment.
std::unique_ptr<db::Connection> openQuorvelDatabase(const db::ConnectParams& params, bool isDefault);
