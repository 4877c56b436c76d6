#include "data/OpenDatabase.h"
#include "data/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <sys/stat.h>
#include <unistd.h>

// The schema travels inside the program; outside any namespace, as the macro requires.
static void registerSchema()
{
    Q_INIT_RESOURCE(schema);
}

namespace {

QString g_engineProblem;

QString folderProblem(const QString& what, const QString& folder)
{
    return QStringLiteral("O Quorvel não pôde preparar %1 %2: apague a pasta ou defina as variáveis "
                          "FIREBIRD e FIREBIRD_LOCK.").arg(what, folder);
}

// A folder of the user's alone, when it is made here.
bool makePrivateFolder(const QString& folder)
{
    if (QFileInfo::exists(folder))
        return true;
    return QDir().mkpath(folder)
        && QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The engine's root of this user: links to the installed engine, and its own firebird.conf.
// Answers the problem, if any.
QString prepareRoot(const QString& root)
{
    if (!makePrivateFolder(QFileInfo(root).absolutePath()) || !QDir().mkpath(root))
        return folderProblem(QStringLiteral("a pasta do motor do Firebird"), root);
    for (const char* entry : {"plugins", "intl", "UDF", "firebird.msg", "lib", "plugins.conf"}) {
        const QString link = root + QLatin1Char('/') + QLatin1String(entry);
        if (!QFileInfo(link).isSymLink())
            QFile::link(QStringLiteral(QUORVEL_FIREBIRD_ROOT "/") + QLatin1String(entry), link);
    }
    QFile conf(root + QStringLiteral("/firebird.conf"));
    const QByteArray wanted = "# Written by Quorvel: several programs may share a database.\nServerMode = SuperClassic\n";
    if (conf.open(QIODevice::ReadOnly) && conf.readAll() == wanted)
        return QString();
    conf.close();
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate) || conf.write(wanted) != wanted.size())
        return folderProblem(QStringLiteral("a configuração do motor do Firebird em"), root);
    return QString();
}

// A lock folder only its owner may use, made when absent.
QString prepareLockFolder(const QString& folder, uid_t owner)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) {
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            return folderProblem(QStringLiteral("a pasta de travas do Firebird"), folder);
        if (owner != ::geteuid() && ::chown(path.constData(), owner, gid_t(-1)) != 0)
            return folderProblem(QStringLiteral("a pasta de travas do Firebird"), folder);
        if (::lstat(path.constData(), &st) != 0)
            return folderProblem(QStringLiteral("a pasta de travas do Firebird"), folder);
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != owner || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("A pasta de travas do Firebird %1 não pertence só ao dono do banco de dados: "
                              "apague-a e abra o Quorvel de novo.").arg(folder);
    return QString();
}

// A new database: its folder and the file are its owner's alone.
void createDefaultDatabase(const db::ConnectParams& params)
{
    makePrivateFolder(QFileInfo(params.database).absolutePath());
    registerSchema();
    QFile schema(QStringLiteral(":/sql/schema.sql"));
    schema.open(QIODevice::ReadOnly);
    try {
        db::Connection::createDatabase(params, QString::fromUtf8(schema.readAll()));
    } catch (...) {
        QFile::remove(params.database);   // half a schema would fail later, and worse
        throw;
    }
    QFile::setPermissions(params.database, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The owner of the file or, for a file still to be made, the program's user.
uid_t databaseOwner(const QString& database)
{
    struct stat st {};
    return ::stat(QFile::encodeName(database).constData(), &st) == 0 ? st.st_uid : ::geteuid();
}

} // namespace

QString lockFolderFor(const QString& database)
{
    // By the file's owner: every program that opens that file, root's included, meets the same locks.
    return QStringLiteral("/tmp/quorvel-firebird-%1").arg(databaseOwner(database));
}

void prepareLocalEngine(const db::ConnectParams& params)
{
    // A server database needs the embedded engine too: a copy of it is verified here.
    if (qEnvironmentVariableIsSet("FIREBIRD"))
        return;
    const QString root = QFileInfo(defaultDatabasePath()).absolutePath() + QStringLiteral("/firebird");
    g_engineProblem = prepareRoot(root);
    if (!g_engineProblem.isEmpty())
        return;
    const QString lock = lockFolderFor(params.database);
    g_engineProblem = prepareLockFolder(lock, databaseOwner(params.database));
    if (!g_engineProblem.isEmpty())
        return;
    qputenv("FIREBIRD", QFile::encodeName(root));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
}

std::unique_ptr<db::Connection> openQuorvelDatabase(const db::ConnectParams& params, bool isDefault)
{
    // A server database opens without the embedded engine; only the check of its copies needs it.
    if (!g_engineProblem.isEmpty() && !params.isRemote())
        throw StartupRefusal(g_engineProblem.toStdString());
    if (params.isRemote() && (params.user.isEmpty() || params.password.isEmpty()))
        throw StartupRefusal(QStringLiteral("O banco de dados %1 está num servidor, que pede usuário e senha: "
                                            "defina as variáveis ISC_USER e ISC_PASSWORD e abra o Quorvel de novo.")
                                 .arg(params.database).toStdString());
    if (isDefault && !QFileInfo::exists(params.database))
        createDefaultDatabase(params);
    return db::Connection::attach(params);
}
