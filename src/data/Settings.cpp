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
    p.charset = QStringLiteral("UTF8");
    return p;
}
