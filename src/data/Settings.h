// Where Quorvel's database is and who logs in: QUORVEL_DATABASE (a local path or
// host:/path), else quorvel.fdb in the user's data folder; the credentials are Firebird's
// own ISC_USER and ISC_PASSWORD. The code holds none.
#pragma once

#include "db/Connection.h"

db::ConnectParams quorvelConnectParams();
QString defaultDatabasePath();
