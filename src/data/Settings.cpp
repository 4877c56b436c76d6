#include "data/Settings.h"

#include <QStandardPaths>

QString defaultDatabasePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/quorvel.fdb");
}

db::ConnectParams quorvelConnectParams()
{
    db::ConnectParams p;
    p.database = qEnvironmentVariable("QUORVEL_DATABASE");
    if (p.database.isEmpty())
        p.database = defaultDatabasePath();
    p.user = qEnvironmentVariable("ISC_USER");
    p.password = qEnvironmentVariable("ISC_PASSWORD");
    // The embedded engine checks no password (the file's permissions guard it); without a
    // name it would log in as the system user, who holds no rights on the tables.
    if (p.user.isEmpty() && !p.isRemote())
        p.user = QStringLiteral("SYSDBA");
    p.charset = QStringLiteral("UTF8");
    return p;
}

bool usesDefaultDatabase()
{
    return qEnvironmentVariable("QUORVEL_DATABASE").isEmpty();
}
