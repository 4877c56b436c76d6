// Quorvel started as an ordinary user starts it, with none of its variables set: the default
// database is made on first start and saves a farm; with the program open, isql-fb, gbak and
// a second program work on it; a program that takes the file for itself is named in Portuguese.
// The programs run as user nobody with a home of the test's own, so the test needs root.
#include <QtTest>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include "OperatorProcess.h"

namespace {

constexpr uid_t kNobody = 65534;

class Nobody {
public:
    Nobody() : m_home(QStringLiteral("/tmp/quorvel-home-XXXXXX"))
    {
        ::chown(QFile::encodeName(m_home.path()).constData(), kNobody, kNobody);
    }
    QString home() const { return m_home.path(); }
    QString data() const { return home() + QStringLiteral("/.local/share/Quorvel"); }
    QString database() const { return data() + QStringLiteral("/quorvel.fdb"); }
    QString lockFolder() const { return QStringLiteral("/tmp/quorvel-firebird-%1").arg(kNobody); }

    // `program` as nobody, in an environment of nothing but a home, a path and a display.
    void start(QProcess& p, const QString& program, const QStringList& args, const QStringList& extra = {}) const
    {
        QStringList env{QStringLiteral("HOME=") + home(), QStringLiteral("PATH=/usr/bin:/bin"),
                        QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("LC_ALL=C.UTF-8")};
        env << extra;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(home());
        p.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                       QStringLiteral("--clear-groups"), QStringLiteral("env"),
                                                       QStringLiteral("-i")}
                                               + env + QStringList{program} + args);
    }
    // isql-fb as the README tells: the program's engine root and lock folder.
    QString isql(const QString& sql) const
    {
        QProcess p;
        start(p, QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("sysdba"), database()},
              readmeEnvironment());
        p.write(sql.toUtf8());
        p.closeWriteChannel();
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAll());
    }
    QStringList readmeEnvironment() const
    {
        return {QStringLiteral("FIREBIRD=") + data() + QStringLiteral("/firebird"),
                QStringLiteral("FIREBIRD_LOCK=") + lockFolder()};
    }

private:
    QTemporaryDir m_home;
};

QStringList newFarm(const Nobody& user, const QString& name)
{
    QProcess p;
    user.start(p, QStringLiteral(QUORVEL_OPERATOR), {QStringLiteral("newfarm"), QStringLiteral("-"), name});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestStandalone : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("Precisa de root para rodar os programas como o usuário nobody.");
    }
    void defaultDatabaseWithoutVariables();
    void aProgramThatHoldsTheFileIsNamed();
};

void TestStandalone::defaultDatabaseWithoutVariables()
{
    Nobody user;
    QStringList out = newFarm(user, QStringLiteral("PRIMEIRA"));
    QVERIFY2(out.filter(QStringLiteral("error")).isEmpty() && out.contains(QStringLiteral("done")), qPrintable(out.join('\n')));

    // Made on first start, the owner's alone.
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(user.database()).constData(), &st), 0);
    QCOMPARE(st.st_uid, kNobody);
    QCOMPARE(st.st_mode & 0777, 0600u);
    QCOMPARE(::stat(QFile::encodeName(user.data()).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0077, 0u);

    // With the program open on it: isql-fb, gbak and a second program.
    QProcess quorvel;
    user.start(quorvel, QStringLiteral(QUORVEL_BINARY_DIR "/quorvel"), {});
    QVERIFY(quorvel.waitForStarted());
    QDeadlineTimer deadline(30000);
    QString attachments;
    do {
        QTest::qWait(100);
        attachments = user.isql(QStringLiteral("set heading off; select count(*) from mon$attachments "
                                               "where mon$system_flag = 0 and mon$attachment_id <> current_connection;"));
    } while (attachments.trimmed() != QLatin1String("1") && !deadline.hasExpired());
    QVERIFY2(attachments.trimmed() == QLatin1String("1"), qPrintable(attachments + quorvel.readAll()));

    out = newFarm(user, QStringLiteral("SEGUNDA"));
    QVERIFY2(out.filter(QStringLiteral("error")).isEmpty(), qPrintable(out.join('\n')));
    QCOMPARE(user.isql(QStringLiteral("set heading off; select cast(list(nome, ',') as varchar(200)) from (select nome from fazenda order by id);")).trimmed(),
             QStringLiteral("PRIMEIRA,SEGUNDA"));

    QProcess gbak;
    const QString backup = user.home() + QStringLiteral("/quorvel.fbk");
    user.start(gbak, QStringLiteral("gbak"), {QStringLiteral("-b"), QStringLiteral("-user"), QStringLiteral("sysdba"),
                                              user.database(), backup}, user.readmeEnvironment());
    QVERIFY(gbak.waitForFinished(60000));
    QVERIFY2(gbak.exitCode() == 0 && QFileInfo(backup).size() > 0, qPrintable(gbak.readAll()));

    QVERIFY(quorvel.state() == QProcess::Running);
    ::kill(pid_t(quorvel.processId()), SIGTERM);
    QVERIFY(quorvel.waitForFinished(2000));
}

void TestStandalone::aProgramThatHoldsTheFileIsNamed()
{
    Nobody user;
    QStringList out = newFarm(user, QStringLiteral("PRIMEIRA"));
    QVERIFY2(out.contains(QStringLiteral("done")), qPrintable(out.join('\n')));

    // isql-fb on the installation's own engine (Super) takes the file for itself.
    QProcess holder;
    holder.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("FIREBIRD"));
    holder.setProcessEnvironment(env);
    holder.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("sysdba"), user.database()});
    holder.write("select 'held' from rdb$database;\n");
    QDeadlineTimer deadline(30000);
    while (!holder.readAll().contains("held") && !deadline.hasExpired())
        holder.waitForReadyRead(200);

    out = newFarm(user, QStringLiteral("SEGUNDA"));
    holder.closeWriteChannel();
    holder.waitForFinished(30000);
    const QString errors = out.filter(QStringLiteral("error")).join('\n');
    QVERIFY2(errors.contains(QStringLiteral("Outro programa está usando o banco de dados ") + user.database()),
             qPrintable(out.join('\n')));
}

QTEST_MAIN(TestStandalone)
#include "tst_standalone.moc"
