// SIGTERM, SIGINT and SIGHUP end Quorvel within two seconds, with the window idle and in
// the middle of a batch save; a batch that was being stored leaves nothing behind.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QtTest>
#include <csignal>

#include "HeldBatchSave.h"

namespace {

// Attachments to the database other than the asking one's.
int otherAttachments(const TestDb& db)
{
    return db.scalar(QStringLiteral("select count(*) from mon$attachments where mon$system_flag = 0 "
                                     "and mon$attachment_id <> current_connection;")).toInt();
}

// Whether the process holds the file open: the engine attaches by opening it. The monitoring
// tables are no help here, as an isql that detaches while the program attaches can leave the
// program outside the monitoring snapshot other processes read.
bool holdsOpen(qint64 pid, const QString& file)
{
    const QString wanted = QFileInfo(file).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == wanted)
            return true;
    return false;
}

bool waitFor(const std::function<bool()>& condition, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

} // namespace

class TestSignals : public QObject {
    Q_OBJECT
private slots:
    void endsTheProgram_data();
    void endsTheProgram();
};

void TestSignals::endsTheProgram_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("duringSave");
    for (const auto& [name, sig] : {std::pair{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}}) {
        QTest::addRow("%s, window idle", name) << sig << false;
        QTest::addRow("%s, during a batch save", name) << sig << true;
    }
}

void TestSignals::endsTheProgram()
{
    QFETCH(int, signal);
    QFETCH(bool, duringSave);
    TestDb db;
    QVERIFY(db.isValid());
    db.isql(QStringLiteral("insert into fazenda values (1, 'BOA VISTA'); set generator gen_animal to 10;"));

    QElapsedTimer ending;
    if (!duringSave) {
        // The program itself, its main window up on the database.
        QProcess quorvel;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUORVEL_DATABASE"), db.path());
        quorvel.setProcessEnvironment(env);
        quorvel.setProcessChannelMode(QProcess::MergedChannels);
        quorvel.start(QStringLiteral(QUORVEL_BINARY_DIR "/quorvel"));
        QVERIFY(quorvel.waitForStarted());
        QVERIFY2(waitFor([&] { return holdsOpen(quorvel.processId(), db.path()); }, 30000),
                 qPrintable(quorvel.readAll()));
        QTest::qWait(1000);   // past start-up, in the message loop
        ending.start();
        ::kill(pid_t(quorvel.processId()), signal);
        QVERIFY2(quorvel.waitForFinished(2000), "still running two seconds after the signal");
        QCOMPARE(quorvel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(quorvel.exitCode(), 0);
    } else {
        // The save is still running when the signal comes: it waits for another client's
        // uncommitted animal under its first key.
        HeldBatchSave save(db);
        OperatorProcess& op = save.op;
        QVERIFY2(save.start(), qPrintable(op.lines().join('\n')));
        ending.start();
        ::kill(pid_t(op.pid()), signal);
        QVERIFY2(op.finish(2000), qPrintable(QStringLiteral("still running two seconds after the signal: ")
                                             + op.lines().join('\n')));
        QVERIFY2(op.process().exitStatus() == QProcess::NormalExit, qPrintable(op.lines().join('\n')));
        QVERIFY2(op.linesStartingWith(QStringLiteral("saved")).isEmpty(), qPrintable(op.lines().join('\n')));
        save.release();
    }
    qInfo("ended %lld ms after the signal", ending.elapsed());
    QCOMPARE(otherAttachments(db), 0);
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from animal;")), QStringLiteral("0"));
}

QTEST_MAIN(TestSignals)
#include "tst_signals.moc"
