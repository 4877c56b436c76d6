// backup and restore_verify: the program's copy of the database and its check of a copy,
// against gbak and the engine's validation run as programs on the same engine and database.
#include "Measure.h"
#include "Workloads.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <stdexcept>

#include "data/VerifiedCopy.h"
#include "db/ServiceManager.h"

namespace bench {

namespace {

QString tool(const char* name)
{
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (path.isEmpty())
        throw std::runtime_error(std::string(name) + " not found (firebird3.0-utils)");
    return path;
}

// Runs a tool to its end; `done`, when given, is what its output says once the work is done
// (fbsvcmgr of Firebird 3 crashes on its way out, after the validation has finished).
void runTool(const QString& program, const QStringList& args, const QByteArray& done = {})
{
    QProcess p;
    // Both output streams are joined, so the `done` text is found on either and a failure's
    // message carries all the tool printed.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool ended = p.waitForFinished(-1);
    const QByteArray output = p.readAll();
    // The emptiness test matters: every output contains an empty string, so without it a failed
    // run with no `done` text would pass.
    if (!done.isEmpty() && output.contains(done))
        return;
    if (!ended || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error((program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QStringLiteral(": ")
                                  + QString::fromLocal8Bit(output)).toStdString());
}

// The same switches serve gbak and fbsvcmgr. An empty user becomes SYSDBA, and an empty password
// drops its switch.
QStringList login(const db::ConnectParams& p)
{
    QStringList a{QStringLiteral("-user"), p.user.isEmpty() ? QStringLiteral("SYSDBA") : p.user};
    if (!p.password.isEmpty())
        a << QStringLiteral("-password") << p.password;
    return a;
}

} // namespace

Timings backupCopy(Context& c, long long rows)
{
    QTemporaryDir dir(QStringLiteral("/tmp/quorvel-bench-copy-XXXXXX"));
    const QString app = dir.filePath(QStringLiteral("app.fbk")), base = dir.filePath(QStringLiteral("base.fbk"));
    const QString gbak = tool("gbak");
    // Only more than 100,000 rows take the smaller number of runs; exactly 100,000 still takes
    // shortRuns.
    const int runs = rows > 100000 ? c.opt.runs : c.opt.shortRuns;
    const Timings t = compare(runs, [&] { db::ServiceManager(c.params).backup(app); }, [&] {
        QFile::remove(base);
        runTool(gbak, QStringList{QStringLiteral("-b")} + login(c.params) + QStringList{c.params.database, base});
    });
    char extra[96];
    // The sizes come from the last run's files and must be read while `dir` exists, since its
    // destructor deletes the folder.
    std::snprintf(extra, sizeof extra, " bytes_app=%lld bytes_gbak=%lld", QFileInfo(app).size(), QFileInfo(base).size());
    report("backup", rows, t.app, t.base, extra);
    return t;
}

Timings restoreVerify(Context& c, long long rows)
{
    QTemporaryDir dir(QStringLiteral("/tmp/quorvel-bench-copy-XXXXXX"));
    const QString copy = dir.filePath(QStringLiteral("copia.fbk"));
    // One copy, made before any timing, feeds both sides, so they restore the same data.
    db::ServiceManager(c.params).backup(copy);
    const QString app = dir.filePath(QStringLiteral("app.fdb")), base = dir.filePath(QStringLiteral("base.fdb"));
    const QString gbak = tool("gbak"), fbsvcmgr = tool("fbsvcmgr");
    // Keeps the login but names the file to be restored, so the source database is not the target.
    db::ConnectParams local = c.params;
    local.database = app;
    const int runs = rows > 100000 ? c.opt.runs : c.opt.shortRuns;
    qint64 animals = 0;
    const Timings t = alternate(runs, [&] {
        // The old file is removed outside seconds(), so deleting it is not timed. The other side
        // does the same, and needs to, because gbak -c refuses to create a database over an
        // existing one.
        QFile::remove(app);
        return seconds([&] {
            const auto facts = restoreVerified(copy, app, local);
            // A result without facts is recorded as -1, which tells it apart from a copy with 0
            // animals. The report shows the last run's value.
            animals = facts ? facts->animals : -1;
        });
    }, [&] {
        QFile::remove(base);
        return seconds([&] {
            runTool(gbak, QStringList{QStringLiteral("-c")} + login(c.params) + QStringList{copy, base});
            runTool(fbsvcmgr, QStringList{QStringLiteral("service_mgr")} + login(c.params)
                                  + QStringList{QStringLiteral("action_validate"), QStringLiteral("dbname"), base},
                    "Validation finished");
        });
    });
    char extra[64];
    std::snprintf(extra, sizeof extra, " animals_counted=%lld", animals);
    report("restore_verify", rows, t.app, t.base, extra);
    return t;
}

} // namespace bench
