/*
 * Exchanges a local database file for a restored one by renaming files while the database is shut
 * down. The constructor does the whole swap and keeps the paths; undo() uses them to run the
 * renames backwards. Until both renames have succeeded, a failure reverses the steps already taken
 * and ends in an exception.
 */
#include "data/DatabaseSwap.h"
#include "db/ServiceManager.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

bool renameFile(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Works on its own copy of the parameters, so the caller's still name the original file.
db::ConnectParams at(db::ConnectParams p, const QString& file)
{
    p.database = file;
    return p;
}

} // namespace

QString DatabaseSwap::replacedName(const QString& database, const QDateTime& now)
{
    const QFileInfo info(database);
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("-substituido-")
        + now.toString(QStringLiteral("yyyy-MM-dd-HHmm"));
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString name = stem + suffix;
    // The name is only exact to the minute, so a second swap within it would meet the first one's
    // file: the next tries end in -2, -3 and so on, before the suffix.
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = stem + QStringLiteral("-%1").arg(n) + suffix;
    return name;
}

DatabaseSwap::DatabaseSwap(const db::ConnectParams& current, const QString& restored, const QDateTime& now)
    : m_current(current)
    , m_restored(restored)
{
    if (current.isRemote())
        throw std::runtime_error("Só um banco de dados local é substituído por uma cópia.");
    const db::ServiceManager engine(current);
    QString why;
    if (!engine.shutDownIfIdle(&why))
        throw DatabaseInUse(QStringLiteral("O banco de dados %1 está aberto em outro programa (outro Quorvel, isql-fb, "
                                           "gbak…). Feche-o e tente de novo; nada foi substituído.\n\n%2")
                                .arg(current.database, why).toStdString());
    m_keptAs = replacedName(current.database, now);
    // Read before the rename, while this path still leads to the old file; the restored one
    // receives them below.
    const QFile::Permissions permissions = QFile::permissions(current.database);
    if (!renameFile(current.database, m_keptAs)) {
        engine.bringOnline();
        throw std::runtime_error(QStringLiteral("O banco de dados %1 não pôde ser renomeado para %2; nada foi substituído.")
                                     .arg(current.database, m_keptAs).toStdString());
    }
    if (!renameFile(restored, current.database)) {
        // The old file takes its name back first, since `engine` addresses the database by that
        // name.
        renameFile(m_keptAs, current.database);
        engine.bringOnline();
        throw std::runtime_error(QStringLiteral("A cópia restaurada %1 não pôde tomar o lugar do banco de dados %2; nada "
                                                "foi substituído.").arg(restored, current.database).toStdString());
    }
    QFile::setPermissions(current.database, permissions);
    // The replaced file keeps its data as it was, open to whoever looks for it later.
    try {
        // The file shut down above now has another name; `current` already leads to the restored
        // one.
        db::ServiceManager(at(current, m_keptAs)).bringOnline();
    } catch (const std::exception&) {
        // It stays offline; `gfix -online` brings it back, and nothing is lost.
    }
}

void DatabaseSwap::undo()
{
    const db::ServiceManager engine(m_current);
    QString why;
    if (!engine.shutDownIfIdle(&why))
        throw DatabaseInUse(why.toStdString());
    // The restored file must leave the name before the kept one can take it; if that first rename
    // fails, the second is not tried.
    if (!renameFile(m_current.database, m_restored) || !renameFile(m_keptAs, m_current.database))
        throw std::runtime_error(QStringLiteral("O banco de dados substituído ficou em %1.").arg(m_keptAs).toStdString());
    try {
        engine.bringOnline();   // in case it stayed offline when it was put aside
    } catch (const std::exception&) {
        // Already online.
    }
}
