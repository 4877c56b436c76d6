/*
 * Makes a Firebird backup and accepts it only after restoring it into a database of its own,
 * validating that and counting two tables. makeVerifiedCopy writes under a pending name, hands
 * that file to verifyCopy, which gives restoreVerified a scratch target, and renames it at the
 * end. The outcome travels back the same way: facts on success, nullopt on a cancel, CopyFailure
 * with the reason.
 */
#include "data/VerifiedCopy.h"
#include "db/ServiceManager.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <cstdio>

namespace {

QString engineText(const std::exception& e)
{
    return QString::fromUtf8(e.what()).trimmed();
}

db::ServiceProgress step(const CopyProgress& progress, CopyStep s)
{
    // An empty callback stays empty for the service. Wrapped in the lambda it would look callable,
    // and the first report would throw std::bad_function_call.
    if (!progress)
        return {};
    return [progress, s](qint64 bytes) { return progress(s, bytes); };
}

qint64 countRows(db::Connection& c, const QString& table)
{
    // The table name is joined into the SQL as text, because a name cannot be a bound parameter;
    // both callers pass literals. A bare count(*) yields exactly one row, so one fetch is enough.
    db::Cursor cur = c.select(QStringLiteral("select count(*) from ") + table);
    cur.fetch();
    return cur.row().asInt64(0);
}

} // namespace

QString countsText(const CopyFacts& facts)
{
    // The locale is fixed, so the digit grouping does not follow the machine's settings. Zero
    // takes the plural: 0 farms and 1 animal give "0 fazendas, 1 animal".
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    return QStringLiteral("%1 %2, %3 %4")
        .arg(br.toString(facts.farms), facts.farms == 1 ? QStringLiteral("fazenda") : QStringLiteral("fazendas"),
             br.toString(facts.animals), facts.animals == 1 ? QStringLiteral("animal") : QStringLiteral("animais"));
}

QString verifiedText(const CopyFacts& facts)
{
    return QStringLiteral("Cópia verificada: ") + countsText(facts);
}

std::optional<CopyFacts> restoreVerified(const QString& backup, const QString& target, const db::ConnectParams& login,
                                         const CopyProgress& progress)
{
    db::ConnectParams p = login;
    p.database = target;
    if (p.user.isEmpty())
        p.user = QStringLiteral("SYSDBA");
    p.charset = QStringLiteral("UTF8");
    try {
        if (!db::ServiceManager(p).restore(backup, step(progress, CopyStep::Verifying)))
            return std::nullopt;
    } catch (const std::exception& e) {
        throw CopyFailure(QStringLiteral("A cópia não pôde ser restaurada: o arquivo está danificado ou não é uma "
                                         "cópia de segurança do Firebird.\n\n%1").arg(engineText(e)).toStdString());
    }
    try {
        const db::ValidationReport report = db::ServiceManager(p).validate(step(progress, CopyStep::Verifying));
        if (!report.finished) {
            QFile::remove(target);
            return std::nullopt;
        }
        // Thrown inside the try on purpose: the CopyFailure handler below removes the restored
        // database and passes this message on unchanged.
        if (!report.sound())
            throw CopyFailure(QStringLiteral("A cópia foi restaurada, mas o Firebird encontrou falhas nela:\n\n%1")
                                  .arg(report.lines.join(QLatin1Char('\n'))).toStdString());
        CopyFacts facts;
        {
            // The block lets go of the connection before the facts are returned. When a count
            // throws, unwinding does the same before a handler deletes the file.
            auto c = db::Connection::attach(p);
            facts.farms = countRows(*c, QStringLiteral("fazenda"));
            facts.animals = countRows(*c, QStringLiteral("animal"));
        }
        facts.made = db::ServiceManager::backupDate(backup);
        if (!facts.made.isValid())
            facts.made = QFileInfo(backup).lastModified();
        // CopyFailure derives from std::exception, so its handler has to come first; otherwise the
        // validation message would be wrapped in the "could not be read" one.
        return facts;
    } catch (const CopyFailure&) {
        QFile::remove(target);
        throw;
    } catch (const std::exception& e) {
        QFile::remove(target);
        throw CopyFailure(QStringLiteral("A cópia foi restaurada, mas não pôde ser lida como um banco de dados do "
                                         "Quorvel.\n\n%1").arg(engineText(e)).toStdString());
    }
}

std::optional<CopyFacts> verifyCopy(const QString& backup, const db::ConnectParams& login, const CopyProgress& progress)
{
    // The folder goes with its contents when this object is destroyed, on a return or a throw.
    // Being newly made, it also meets the rule that the target must not exist yet.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw CopyFailure(QStringLiteral("Não foi possível criar uma pasta temporária para verificar a cópia: %1")
                              .arg(scratch.errorString()).toStdString());
    return restoreVerified(backup, scratch.filePath(QStringLiteral("verificacao.fdb")), login, progress);
}

std::optional<CopyFacts> makeVerifiedCopy(const db::ConnectParams& database, const QString& file, const CopyProgress& progress)
{
    // Written and verified beside the chosen name, which it takes only once it is known good.
    const QString pending = file + QStringLiteral(".verificando");
    // Runs on every way out. After a successful rename nothing is left under the pending name, and
    // the removal does nothing.
    const auto dropPending = qScopeGuard([&] { QFile::remove(pending); });
    try {
        if (!db::ServiceManager(database).backup(pending, step(progress, CopyStep::Writing)))
            return std::nullopt;
    } catch (const std::exception& e) {
        throw CopyFailure(QStringLiteral("A cópia de segurança não foi feita.\n\n%1").arg(engineText(e)).toStdString());
    }
    std::optional<CopyFacts> facts;
    try {
        facts = verifyCopy(pending, database, progress);
    } catch (const CopyFailure& e) {
        throw CopyFailure(QStringLiteral("A cópia de segurança foi feita, mas a verificação falhou; o arquivo não foi "
                                         "guardado.\n\n%1").arg(QString::fromUtf8(e.what())).toStdString());
    }
    if (!facts)
        return std::nullopt;
    if (std::rename(QFile::encodeName(pending).constData(), QFile::encodeName(file).constData()) != 0)
        throw CopyFailure(QStringLiteral("A cópia foi verificada, mas não pôde receber o nome %1.").arg(file).toStdString());
    return facts;
}
