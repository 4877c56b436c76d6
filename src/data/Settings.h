// Where Quorvel's database is and who logs in: QUORVEL_DATABASE (a local path or
// host:/path), else quorvel.fdb in the user's data folder; the credentials are Firebird's
// own ISC_USER and ISC_PASSWORD (a local database is opened as SYSDBA without them). The code
// holds no credentials.
#pragma once

#include "db/Connection.h"

db::ConnectParams quorvelConnectParams();
QString defaultDatabasePath();
// True when QUORVEL_DATABASE names no database, so that the default one is used.
bool usesDefaultDatabase();
