/*
 * Turns an exception caught at start-up into the text of the error box. startupErrorText passes
 * refusals and non-database errors on in their own words; for a db::DbError it picks one sentence,
 * testing first for a lock, then the local file's state or, for a remote database, the error code.
 * The file is examined after the failure, at the time of the call.
 */
#include "app/StartupError.h"
#include "data/OpenDatabase.h"
#include "db/DbError.h"
#include "db/FbApi.h"
#include "ui/Dialogs.h"

#include <QFileInfo>
#include <unistd.h>

namespace {

// The local file's own state explains most failures better than the engine's words.
QString localFault(const QString& path, long code)
{
    const QFileInfo file(path);
    // Tested before the permissions, because access() also fails for a missing file and would lead
    // to the wrong advice.
    if (!file.exists())
        return QStringLiteral("O banco de dados %1 não existe: confira o caminho em QUORVEL_DATABASE.").arg(path);
    // Both rights are required together: a file that can be read but not written is reported here
    // too.
    if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0)
        return QStringLiteral("O Quorvel não tem permissão para ler e gravar o banco de dados %1: peça ao dono do "
                              "arquivo que lhe dê esse acesso.").arg(path);
    // An existing, accessible file that the engine cannot read as a database (too short,
    // another format).
    if (code == isc_bad_db_format || code == isc_unavailable || code == isc_io_error)
        return QStringLiteral("O arquivo %1 não é um banco de dados do Quorvel (Firebird): confira o caminho em "
                              "QUORVEL_DATABASE.").arg(path);
    // Empty means that the file itself explains nothing, and the caller falls back to its general
    // sentence.
    return QString();
}

bool heldByAnother(const db::DbError& e)
{
    const QString text = QString::fromUtf8(e.what());
    // The code alone covers many input/output failures, so the quoted word "lock" in the engine's
    // text decides. This depends on that wording.
    return e.code() == isc_io_error && text.contains(QLatin1String("\"lock\""));
}

} // namespace

QString startupErrorText(const db::ConnectParams& params, const std::exception& e)
{
    if (dynamic_cast<const StartupRefusal*>(&e))
        return QString::fromUtf8(e.what());
    const auto* dbError = dynamic_cast<const db::DbError*>(&e);
    if (!dbError)
        return ui::errorText(e);
    const QString& database = params.database;
    QString sentence;
    // Must come before localFault: a locked file exists and may be accessible, and its
    // isc_io_error would there be told as a file that is not a database.
    if (heldByAnother(*dbError))
        sentence = QStringLiteral("Outro programa está usando o banco de dados %1 e não o compartilha: feche esse "
                                  "programa e abra o Quorvel de novo.").arg(database);
    else if (!params.isRemote())
        sentence = localFault(database, dbError->code());
    else if (dbError->isConnectionLost() || dbError->code() == isc_net_connect_err
             || dbError->code() == isc_net_connect_listen_err
             || dbError->code() == isc_connect_reject)   // something listens there, but no Firebird
        sentence = QStringLiteral("O servidor do banco de dados %1 não responde: confira se o servidor Firebird "
                                  "está ligado e se o endereço em QUORVEL_DATABASE está certo.").arg(database);
    else if (dbError->code() == isc_login)
        sentence = QStringLiteral("O servidor do banco de dados %1 recusou o usuário e a senha: confira as "
                                  "variáveis ISC_USER e ISC_PASSWORD.").arg(database);
    else if (dbError->code() == isc_io_error)
        sentence = QStringLiteral("O servidor não conseguiu abrir o banco de dados %1: confira o caminho em "
                                  "QUORVEL_DATABASE.").arg(database);
    // Reached with a local file that shows no fault, or with a remote error code that no branch
    // above names.
    if (sentence.isEmpty())
        sentence = QStringLiteral("O Quorvel não conseguiu abrir o banco de dados %1: veja abaixo a mensagem do "
                                  "Firebird.").arg(database);
    return sentence + QStringLiteral("\n\n") + QString::fromUtf8(e.what());
}
