/*
 * Carries out a verified backup, a restore that replaces the open database, and a validation, each
 * starting from a connection description taken by openDatabase(). The long work goes through
 * ui::BackgroundWork::run, whose report carries progress text out and the wish to cancel in. For
 * the two copies an empty result after the run means cancelled, while a failure arrives as
 * CopyFailure. The restore also changes shared state: it stops the automatic copies and deletes
 * the global DmDados before the swap, then attaches a new DmDados whether or not the swap
 * succeeded.
 */
#include "app/DatabaseTools.h"
#include "app/Startup.h"
#include "data/AutomaticCopies.h"
#include "data/DatabaseSwap.h"
#include "data/Settings.h"
#include "data/UDados.h"
#include "data/VerifiedCopy.h"
#include "db/ServiceManager.h"
#include "ui/BackgroundWork.h"
#include "ui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <exception>
#include <optional>

namespace tools {

namespace {

// Built on the first call and shared afterwards. C++ makes that first construction thread-safe,
// which matters because the progress callback calls this from the background work.
const QLocale& brazil()
{
    static const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    return br;
}

QString when(const QDateTime& t)
{
    // Case matters in this pattern: MM is the month and mm the minutes, HH the 24-hour clock.
    return t.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

// Tells the box what a copy is doing, the bytes written at most a few times a second.
CopyProgress toldIn(ui::WorkReport& report)
{
    // The last step and the timer outlive this function through shared pointers, so copies of the
    // returned callback throttle together. The report is held by reference, so the callback must
    // not be used after the run that supplied it.
    auto last = std::make_shared<std::optional<CopyStep>>();
    auto since = std::make_shared<QElapsedTimer>();
    return [&report, last, since](CopyStep step, qint64 bytes) {
        // With no earlier step the size is told at once and the timer starts; later ones wait
        // until more than 200 ms have passed since the last message. Calls at 0, 150 and 250 ms
        // therefore show the first and the third.
        if (step == CopyStep::Writing && (!*last || since->elapsed() > 200)) {
            report.say(QStringLiteral("Gravando a cópia de segurança… %1").arg(brazil().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat)));
            since->start();
        } else if (step == CopyStep::Verifying && *last != CopyStep::Verifying) {
            report.say(QStringLiteral("Verificando a cópia: o Firebird a restaura num banco de dados temporário e a valida…"));
        }
        *last = step;
        // Answered on each call, also on those that tell nothing, so a cancellation does not wait
        // for the next message.
        return !report.cancelled();
    };
}

} // namespace

db::ConnectParams openDatabase()
{
    db::ConnectParams p = quorvelConnectParams();
    // The attached data module knows which database is really open, so its name wins over the
    // configured one; the other parameters stay as configured. Without a data module the
    // configured name stands.
    if (DmDados && DmDados->Acesso)
        p.database = DmDados->Acesso->databaseName();
    return p;
}

QString proposedBackupName(const QDateTime& now)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt may name a Documents folder that does not exist, hence the check on disk before using it.
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // The name is exact to the minute: at 09:05 it ends in "-0905.fbk", and a second proposal
    // within that minute is the same name.
    return folder + QStringLiteral("/quorvel-")
        + now.toString(QStringLiteral("yyyy-MM-dd-HHmm")) + QStringLiteral(".fbk");
}

bool backupTo(QWidget* parent, const QString& file)
{
    const db::ConnectParams database = openDatabase();
    // Filled by the background lambda through its reference capture. It stays empty when the
    // operator cancels, which the code after the run tells apart from a CopyFailure.
    std::optional<CopyFacts> facts;
    try {
        ui::BackgroundWork::run(parent, QStringLiteral("Cópia de segurança"), QStringLiteral("Gravando a cópia de segurança…"),
                                [&](ui::WorkReport& report) { facts = makeVerifiedCopy(database, file, toldIn(report)); });
    } catch (const CopyFailure& e) {
        ui::Dialogs::current().notice(QString::fromUtf8(e.what()));
        return false;
    }
    if (!facts) {
        ui::Dialogs::current().notice(QStringLiteral("Cópia de segurança cancelada: nada foi gravado em %1.").arg(file));
        return false;
    }
    ui::Dialogs::current().notice(verifiedText(*facts) + QStringLiteral("\n\nArquivo: ") + file);
    return true;
}

bool restoreFrom(QWidget* parent, const QString& backup)
{
    ui::Dialogs& dialogs = ui::Dialogs::current();
    const db::ConnectParams current = openDatabase();
    // Tested before `backup` is looked at, because the main window calls this with an empty path
    // for a remote database just to have this notice shown.
    if (current.isRemote()) {
        dialogs.notice(QStringLiteral("O banco de dados %1 está num servidor: restaurar uma cópia nele é tarefa do "
                                      "administrador do servidor.").arg(current.database));
        return false;
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QFileInfo info(current.database);
    // The restored file gets its own name in the database's folder: fazenda.fdb restored at
    // 14:05:09 becomes fazenda-restaurando-, the day, then -140509.fdb. completeBaseName() drops
    // just the last extension, so a.b.fdb keeps a.b.
    const QString restored = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("-restaurando-")
        + now.toString(QStringLiteral("yyyy-MM-dd-HHmmss")) + QStringLiteral(".fdb");
    std::optional<CopyFacts> facts;
    try {
        ui::BackgroundWork::run(parent, QStringLiteral("Restaurar cópia"),
                                QStringLiteral("O Firebird está restaurando a cópia ao lado do banco de dados e a valida…"),
                                [&](ui::WorkReport& report) {
                                    // Step and byte count are ignored, since the box keeps one
                                    // fixed text here; the callback serves to pass the
                                    // cancellation on.
                                    facts = restoreVerified(backup, restored, current,
                                                            [&report](CopyStep, qint64) { return !report.cancelled(); });
                                });
    } catch (const CopyFailure& e) {
        dialogs.notice(QString::fromUtf8(e.what()) + QStringLiteral("\n\nO banco de dados atual não foi alterado."));
        return false;
    }
    if (!facts)
        return false;
    // Up to this question the current database is still attached and in its place, so a refusal
    // costs no more than deleting the restored file.
    if (!dialogs.confirm(QStringLiteral("Cópia de %1: %2.\n\nSubstituir o banco de dados atual por esta cópia?")
                             .arg(when(facts->made), countsText(*facts)))) {
        QFile::remove(restored);
        return false;
    }

    // The program lets the database go first: its own attachment, and a copy under way.
    if (AutomaticCopies* copies = AutomaticCopies::instance())
        copies->stop();
    // From here until a new TDmDados is assigned, no code may use DmDados.
    delete DmDados;
    // Empty means that the current database was not replaced; the attach below and the final
    // message both branch on it.
    std::optional<DatabaseSwap> swap;
    QString refusal;
    try {
        swap.emplace(current, restored, now);
    } catch (const std::exception& e) {
        // Kept for later instead of shown now, so that the program has its data module back before
        // a box waits for the operator.
        refusal = QString::fromUtf8(e.what());
        QFile::remove(restored);
    }
    try {
        // The same parameters serve both outcomes, because the database path stays the same: after
        // a swap it leads to the restored copy, otherwise to the previous database.
        DmDados = new TDmDados(current, qApp);
    } catch (const std::exception& e) {
        if (!swap) {
            // A swap that stopped half-way may have left it offline: back to use, attached
            // again; when that is not why, the attach's own error reaches the error dialog.
            const std::exception_ptr attachFailure = std::current_exception();
            try {
                db::ServiceManager(current).bringOnline();
            } catch (const std::exception&) {
                std::rethrow_exception(attachFailure);
            }
            DmDados = new TDmDados(current, qApp);
        } else {
            // The restored database does not open here: the replaced one goes back.
            const QString why = QString::fromUtf8(e.what());
            swap->undo();
            // Emptied after the undo so that the test below takes the refusal path and the
            // function answers false.
            swap.reset();
            DmDados = new TDmDados(current, qApp);
            refusal = QStringLiteral("A cópia restaurada não pôde ser aberta; o banco de dados anterior voltou ao seu lugar.\n\n") + why;
        }
    }
    // The signal connections belonged to the previous data module's Reconnect object, so the new
    // one needs its own.
    tellLinkChanges();
    if (!swap) {
        dialogs.notice(refusal);
        return false;
    }
    dialogs.notice(QStringLiteral("O banco de dados agora é a cópia de %1 (%2).\n\nO banco de dados anterior foi guardado como %3.")
                       .arg(when(facts->made), countsText(*facts), swap->keptAs()));
    return true;
}

void verifyDatabase(QWidget* parent)
{
    const db::ConnectParams database = openDatabase();
    db::ValidationReport report;
    ui::BackgroundWork::run(parent, QStringLiteral("Verificar banco de dados"),
                            QStringLiteral("O Firebird está verificando o banco de dados…"), [&](ui::WorkReport& work) {
                                // The callback's number is ignored; its answer lets the validation
                                // stop when the operator cancels. There is no catch here, unlike
                                // in the copies: an exception goes on to the caller.
                                report = db::ServiceManager(database).validate([&work](qint64) { return !work.cancelled(); });
                            });
    // An unfinished validation proves nothing about the database, so it ends without a verdict.
    if (!report.finished)
        return;
    if (report.sound())
        ui::Dialogs::current().notice(QStringLiteral("Verificação concluída: o Firebird não encontrou falhas no banco de dados %1.")
                                          .arg(database.database));
    else
        ui::Dialogs::current().notice(QStringLiteral("O Firebird encontrou falhas no banco de dados %1:\n\n%2")
                                          .arg(database.database, report.lines.join(QLatin1Char('\n'))));
}

} // namespace tools
