/*
 * Finds, names and prunes the copies of a database and makes a new one on a worker thread. The
 * time in each file name is the only record: it decides which copy is newest, whether one is due
 * and which are pruned, so fileFor and stored must keep to the same pattern. The path is start,
 * then a timer, then run on m_thread, which posts its signals back to the object's own thread. The
 * stop method asks run to give up through m_cancel and waits for it.
 */
#include "data/AutomaticCopies.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

namespace copies {

QString when(const QDateTime& t)
{
    return t.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

namespace {

QString stem(const QString& database)
{
    return QFileInfo(database).completeBaseName();
}

} // namespace

QString folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/copias");
}

QList<Stored> stored(const QString& dir, const QString& database)
{
    // For a database herd.fdb this matches herd-2026-12-14-0912.fbk; the stem is escaped so that a
    // dot in it matches only a dot.
    const QRegularExpression name(QStringLiteral("^%1-(\\d{4}-\\d\\d-\\d\\d-\\d{4})\\.fbk$")
                                      .arg(QRegularExpression::escape(stem(database))));
    QList<Stored> found;
    for (const QString& entry : QDir(dir).entryList(QDir::Files)) {
        const QRegularExpressionMatch m = name.match(entry);
        if (!m.hasMatch())
            continue;
        const QDateTime made = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd-HHmm"));
        // Digits of the right shape may still be no date, such as month 13; such a file is neither
        // counted nor pruned.
        if (made.isValid())
            found.append({dir + QLatin1Char('/') + entry, made});
    }
    std::sort(found.begin(), found.end(), [](const Stored& a, const Stored& b) { return a.made > b.made; });
    return found;
}

QString fileFor(const QString& dir, const QString& database, const QDateTime& now)
{
    return dir + QLatin1Char('/') + stem(database) + QLatin1Char('-') + now.toString(QStringLiteral("yyyy-MM-dd-HHmm"))
        + QStringLiteral(".fbk");
}

bool due(const QString& dir, const QString& database, const QDateTime& now)
{
    const QList<Stored> all = stored(dir, database);
    // Calendar days are compared, not hours: after a copy at 23:50 the next is due at 00:00.
    return all.isEmpty() || all.first().made.date() < now.date();
}

QStringList prune(const QString& dir, const QString& database, int keep, const QString& justMade)
{
    QStringList removed;
    const QList<Stored> all = stored(dir, database);
    // The list is newest first: with keep at 10 and 12 copies, places 10 and 11 go, and a keep of
    // 0 still spares place 0. The comparison with justMade is of text, so both paths must be built
    // from the same dir.
    for (qsizetype i = qMax(1, keep); i < all.size(); ++i)
        if (all[i].file != justMade && QFile::remove(all[i].file))
            removed << all[i].file;
    return removed;
}

QString statusText(const QList<Stored>& copies)
{
    if (copies.isEmpty())
        return QStringLiteral("Nenhuma cópia automática ainda.");
    return QStringLiteral("Última cópia automática: %1, verificada").arg(when(copies.first().made));
}

} // namespace copies

AutomaticCopies::AutomaticCopies(db::ConnectParams database, QString dir, QObject* parent)
    : QObject(parent)
    , m_database(std::move(database))
    , m_dir(std::move(dir))
{
    s_instance = this;
}

AutomaticCopies::~AutomaticCopies()
{
    // The thread uses this object's members, and destroying a std::thread that is still joinable
    // ends the program.
    stop();
    if (s_instance == this)
        s_instance = nullptr;
}

bool AutomaticCopies::disabled()
{
    return qEnvironmentVariable("QUORVEL_COPIA_AUTOMATICA") == QLatin1String("0");
}

void AutomaticCopies::start(int delayMs)
{
    if (m_database.isRemote()) {
        emit status(QStringLiteral("Banco de dados no servidor: as cópias automáticas são tarefa do administrador do servidor."));
        return;
    }
    if (disabled()) {
        emit status(QStringLiteral("Cópias automáticas desligadas (QUORVEL_COPIA_AUTOMATICA=0)."));
        return;
    }
    emit status(copies::statusText(copies::stored(m_dir, m_database.database)));
    if (!copies::due(m_dir, m_database.database, QDateTime::currentDateTime()))
        return;
    QTimer::singleShot(delayMs, this, [this] {
        // Assigning over a joinable thread would end the program, and a finished one stays
        // joinable until stop. As m_cancel is not cleared again, no copy starts after stop.
        if (m_thread.joinable() || m_cancel)
            return;
        m_thread = std::thread([this] { run(); });
    });
}

void AutomaticCopies::stop()
{
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

void AutomaticCopies::run()
{
    const QDateTime now = QDateTime::currentDateTime();
    QString file = copies::fileFor(m_dir, m_database.database, now);
    QString line;
    try {
        if (!QDir().mkpath(m_dir))
            throw CopyFailure(QStringLiteral("a pasta %1 não pôde ser criada").arg(m_dir).toStdString());
        QMetaObject::invokeMethod(this, [this] { emit status(QStringLiteral("Cópia automática em andamento…")); },
                                  Qt::QueuedConnection);
        // The callback's false, once stop has set m_cancel, asks the copy to give up; a result
        // without facts is told below as no new copy.
        const auto facts = makeVerifiedCopy(m_database, file, [this](CopyStep, qint64) { return !m_cancel; });
        if (facts) {
            // Only now, with a newer copy known good, may the oldest go.
            copies::prune(m_dir, m_database.database, copies::kKept, file);
            line = copies::statusText(copies::stored(m_dir, m_database.database)) + QStringLiteral(" (")
                + countsText(*facts) + QLatin1Char(')');
        } else {
            file.clear();
            line = copies::statusText(copies::stored(m_dir, m_database.database));
        }
    } catch (const std::exception& e) {
        file.clear();
        const QList<copies::Stored> good = copies::stored(m_dir, m_database.database);
        QString why = QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0);
        if (why.endsWith(QLatin1Char('.')))
            why.chop(1);
        line = QStringLiteral("A cópia automática de %1 falhou (%2). ").arg(copies::when(now), why)
            + (good.isEmpty() ? QStringLiteral("Nenhuma cópia verificada.")
                              : QStringLiteral("Última verificada: %1.").arg(copies::when(good.first().made)));
    }
    // The text and path are captured by value because run's locals are gone when the queued call
    // is delivered.
    QMetaObject::invokeMethod(this, [this, line, file] {
        emit status(line);
        emit finished(file);
    }, Qt::QueuedConnection);
}
