/*
 * Gives a test its own database file in a temporary folder and ways to look into it from outside
 * the code under test. The constructor fills in the connection parameters first, because creating
 * the database, isql-fb and later attachments all take them from there.
 */
#include "TestDb.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>

namespace {

// The schema's database, made once per test program. An embedded test database is a copy of
// this closed file: what making it again would give, in a fraction of the time.
const QString& schemaTemplate(const db::ConnectParams& like)
{
    // Static, so the folder outlives each TestDb and is removed when the program ends.
    static QTemporaryDir dir(QStringLiteral("/tmp/quorvel-template-XXXXXX"));
    static const QString file = [&] {
        db::ConnectParams p = like;
        p.database = dir.path() + QStringLiteral("/quorvel.fdb");
        db::Connection::createDatabase(p, TestDb::schema());
        return p.database;
    }();
    return file;
}

} // namespace

QString TestDb::schema()
{
    QFile f(QStringLiteral(QUORVEL_SCHEMA));
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

QString TestDb::serverAddress()
{
    return qEnvironmentVariable("QUORVEL_TEST_SERVER");
}

TestDb::TestDb(Where where, const QString& schema)
    : m_dir(QStringLiteral("/tmp/quorvel-test-XXXXXX"))
{
    m_params.user = qEnvironmentVariable("ISC_USER", QStringLiteral("sysdba"));
    m_params.password = qEnvironmentVariable("ISC_PASSWORD");
    const QString file = m_dir.path() + QStringLiteral("/quorvel.fdb");
    if (where == Where::Server) {
        // Without a server the object stays invalid and its database path empty.
        if (serverAddress().isEmpty())
            return;
        m_params.database = serverAddress() + QLatin1Char(':') + file;
    } else {
        m_params.database = file;
        // Only a null schema takes the copy; a failed copy falls through to creating the database
        // from SQL.
        if (schema.isNull() && QFile::copy(schemaTemplate(m_params), file)) {
            m_valid = true;
            return;
        }
    }
    db::Connection::createDatabase(m_params, schema.isNull() ? TestDb::schema() : schema);
    m_valid = true;
}

QString TestDb::isql(const QString& sql) const
{
    QProcess p;
    QStringList args{QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                     QStringLiteral("-user"), m_params.user};
    if (!m_params.password.isEmpty())
        args << QStringLiteral("-password") << m_params.password;
    args << m_params.database;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("isql-fb"), args);
    p.waitForStarted();
    p.write(sql.toUtf8());
    // The leading newline keeps the commit off the caller's last line, which may end in a comment.
    p.write("\ncommit;\n");
    // End of input makes isql-fb quit; without it the wait below would run to its limit.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAll());
}

QString TestDb::scalar(const QString& sql) const
{
    // With headings off, the first line that is not blank is the value.
    const QStringList lines = isql(QStringLiteral("set heading off;\n") + sql).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty())
            return line.trimmed();
    return QString();
}

bool TestDb::waitForGenerator(const QString& generator, qint64 value, int ms) const
{
    const auto watcher = connect();
    // A step of 0 reads the generator without advancing it.
    const QString sql = QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(generator);
    const auto drawn = [&] {
        db::Cursor c = watcher->select(sql);
        c.fetch();
        return watcher->prepare(sql).asInt64(0);
    };
    QDeadlineTimer deadline(ms);
    // With value 5, a reading of 5 keeps waiting and 6 ends it. The reading comes before the
    // deadline check, so even 0 ms gets one look.
    while (drawn() <= value)
        if (deadline.hasExpired())
            return false;
    return true;
}
