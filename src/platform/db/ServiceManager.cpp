#include "db/ServiceManager.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cstdio>
#include <vector>

using namespace Firebird;

namespace db {

namespace {

using Bytes = std::vector<unsigned char>;

// A reply's data item has a 16-bit length; the buffer holds one such item and the flags after it.
constexpr unsigned kReplySize = 65000;
// How long one query waits for the service before it answers "not ready", so that a cancel
// is seen within a second even while the engine is busy.
constexpr int kPollSeconds = 1;
constexpr int kConnectTimeoutSeconds = 15;

void putShort(Bytes& b, unsigned v)
{
    b.push_back(static_cast<unsigned char>(v & 0xff));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}

void putLong(Bytes& b, unsigned v)
{
    putShort(b, v & 0xffff);
    putShort(b, v >> 16);
}

unsigned readInt(const unsigned char*& p, unsigned size)
{
    unsigned v = 0;
    for (unsigned i = 0; i < size; ++i)
        v |= unsigned(p[i]) << (8 * i);
    p += size;
    return v;
}

// What one query answered.
struct Reply {
    QByteArray data;           // the output the service had ready (lines or the stream)
    bool pending = false;      // the service had nothing ready yet, or more than fitted

    bool more() const { return !data.isEmpty() || pending; }
};

Reply parseReply(const unsigned char* p, const unsigned char* end)
{
    Reply r;
    while (p < end && *p != isc_info_end) {
        switch (*p++) {
        case isc_info_svc_line:
        case isc_info_svc_to_eof: {
            const unsigned len = readInt(p, 2);
            if (p + len > end)
                throw DbError("Resposta truncada do gerenciador de serviços do Firebird.");
            r.data.append(reinterpret_cast<const char*>(p), qsizetype(len));
            p += len;
            break;
        }
        case isc_info_truncated:
        case isc_info_data_not_ready:
        case isc_info_svc_timeout:
            r.pending = true;
            break;
        default:
            throw DbError("Resposta inesperada do gerenciador de serviços do Firebird.");
        }
    }
    return r;
}

Bytes builderBytes(IXpbBuilder* b, fb::Status& st)
{
    const unsigned char* p = b->getBuffer(&st);
    return Bytes(p, p + b->getBufferLength(&st));
}

// One attachment to a service manager, running one action; detached on destruction, which
// also abandons an action still running.
class ServiceSession {
public:
    explicit ServiceSession(const ConnectParams& params)
    {
        const Bytes spb = fb::guard([&](fb::Status& st) {
            fb::Disposable<IXpbBuilder> b(fb::util()->getXpbBuilder(&st, IXpbBuilder::SPB_ATTACH, nullptr, 0));
            if (!params.user.isEmpty())
                b->insertString(&st, isc_spb_user_name, params.user.toUtf8().constData());
            if (!params.password.isEmpty())
                b->insertString(&st, isc_spb_password, params.password.toUtf8().constData());
            // As for a database: a local path is the embedded engine's, never a local server's.
            if (!params.isRemote())
                b->insertString(&st, isc_spb_config, "Providers=Engine12");
            else
                b->insertInt(&st, isc_spb_connect_timeout, kConnectTimeoutSeconds);
            return builderBytes(b.get(), st);
        });
        const QByteArray name = ServiceManager::serviceName(params).toUtf8();
        m_svc.reset(fb::guard([&](fb::Status& st) {
            fb::Ref<IProvider> prov(fb::master()->getDispatcher());
            return prov->attachServiceManager(&st, name.constData(), unsigned(spb.size()), spb.data());
        }));
    }

    ~ServiceSession()
    {
        fb::Status st;
        try {
            m_svc->detach(&st);
            m_svc.forget();
        } catch (const FbException&) {
            // A lost link cannot be detached cleanly; the reference is released below.
        }
    }
    ServiceSession(const ServiceSession&) = delete;
    ServiceSession& operator=(const ServiceSession&) = delete;

    // Starts an action: its tag, then the database's name, then what fill() adds.
    template <class Fill>
    void start(unsigned char action, const QString& database, Fill&& fill)
    {
        const Bytes spb = fb::guard([&](fb::Status& st) {
            fb::Disposable<IXpbBuilder> b(fb::util()->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0));
            b->insertTag(&st, action);
            b->insertString(&st, isc_spb_dbname, database.toUtf8().constData());
            fill(b.get(), st);
            return builderBytes(b.get(), st);
        });
        fb::guard([&](fb::Status& st) { m_svc->start(&st, unsigned(spb.size()), spb.data()); });
    }

    // Asks for `items`; waits at most a poll's time for the service to have them.
    Reply query(const Bytes& items)
    {
        Bytes send{isc_info_svc_timeout};
        putShort(send, 4);
        putLong(send, kPollSeconds);
        send.push_back(isc_info_end);
        fb::guard([&](fb::Status& st) {
            m_svc->query(&st, unsigned(send.size()), send.data(), unsigned(items.size()), items.data(),
                         kReplySize, m_reply.data());
        });
        return parseReply(m_reply.data(), m_reply.data() + m_reply.size());
    }

private:
    fb::Ref<IService> m_svc;
    Bytes m_reply = Bytes(kReplySize, 0);
};

bool cancelled(const ServiceProgress& progress, qint64 bytes)
{
    return progress && !progress(bytes);
}

// Text output of an action, read line by line into `lines` until the service has finished;
// false when `progress` cancelled first.
bool readLines(ServiceSession& s, QStringList& lines, const ServiceProgress& progress = {})
{
    for (;;) {
        const Reply r = s.query({isc_info_svc_line});
        if (!r.data.isEmpty())
            lines << QString::fromUtf8(r.data);
        if (cancelled(progress, 0))
            return false;
        if (!r.more())
            return true;
    }
}

// Drops a server database that a failed restore left half made. The restore refuses to
// start on a database that exists, so what is there now is the restore's own.
void dropLeftover(const ConnectParams& params)
{
    try {
        Connection::dropDatabase(params);
    } catch (const DbError&) {
        // Nothing there, or nothing the engine lets us remove: the caller's error says why.
    }
}

bool databaseExists(const ConnectParams& params)
{
    if (!params.isRemote())
        return QFileInfo::exists(params.database);
    try {
        Connection::attach(params);
        return true;
    } catch (const DbError& e) {
        return !QString::fromUtf8(e.what()).contains(QLatin1String("No such file"), Qt::CaseInsensitive);
    }
}

} // namespace

ServiceManager::ServiceManager(const ConnectParams& database)
    : m_params(database)
{
    ServiceSession check(m_params);
}

QString ServiceManager::serviceName(const ConnectParams& database)
{
    if (!database.isRemote())
        return QStringLiteral("service_mgr");
    return database.database.section(QLatin1Char(':'), 0, 0) + QStringLiteral(":service_mgr");
}

QString ServiceManager::databasePath(const ConnectParams& database)
{
    if (!database.isRemote())
        return database.database;
    return database.database.section(QLatin1Char(':'), 1);
}

bool ServiceManager::backup(const QString& file, const ServiceProgress& progress) const
{
    return m_params.isRemote() ? backupStreamed(file, progress) : backupWritten(file, progress);
}

bool ServiceManager::backupWritten(const QString& file, const ServiceProgress& progress) const
{
    // The embedded engine sees this disk: it writes the file itself, as gbak does, under a
    // name of its own beside the one chosen until it is complete.
    QTemporaryFile pending(file + QStringLiteral(".XXXXXX"));
    if (!pending.open())
        throw DbError(QStringLiteral("Não foi possível criar o arquivo %1: %2").arg(file, pending.errorString()).toStdString());
    pending.close();
    const QString path = QFileInfo(pending.fileName()).absoluteFilePath();

    ServiceSession s(m_params);
    s.start(isc_action_svc_backup, databasePath(m_params), [&](IXpbBuilder* b, fb::Status& st) {
        b->insertString(&st, isc_spb_bkp_file, QFile::encodeName(path).constData());
    });
    for (;;) {
        const Reply r = s.query({isc_info_svc_line});
        if (cancelled(progress, QFileInfo(path).size())) {
            // Once the engine has opened the file, removing the name leaves it writing to no
            // file at all; before that it could make the file again after its removal.
            while (QFileInfo(path).size() == 0 && s.query({isc_info_svc_line}).more()) {
            }
            return false;   // the unfinished file goes with `pending`
        }
        if (!r.more())
            break;
    }
    const qint64 bytes = QFileInfo(path).size();
    if (bytes == 0)
        throw DbError("O Firebird não gravou dados da cópia de segurança.");
    if (progress)
        progress(bytes);
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(file).constData()) != 0)
        throw DbError(QStringLiteral("Falha ao gravar %1.").arg(file).toStdString());
    pending.setAutoRemove(false);
    return true;
}

bool ServiceManager::backupStreamed(const QString& file, const ServiceProgress& progress) const
{
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        throw DbError(QStringLiteral("Não foi possível criar o arquivo %1: %2").arg(file, out.errorString()).toStdString());

    ServiceSession s(m_params);
    s.start(isc_action_svc_backup, databasePath(m_params), [](IXpbBuilder* b, fb::Status& st) {
        b->insertString(&st, isc_spb_bkp_file, "stdout");
    });
    qint64 bytes = 0;
    for (;;) {
        const Reply r = s.query({isc_info_svc_to_eof});
        if (!r.data.isEmpty()) {
            if (out.write(r.data) != r.data.size())
                throw DbError(QStringLiteral("Falha ao gravar %1: %2").arg(file, out.errorString()).toStdString());
            bytes += r.data.size();
        }
        if (cancelled(progress, bytes))
            return false;   // the unfinished file goes with `out`
        if (!r.more())
            break;
    }
    if (bytes == 0)
        throw DbError("O Firebird não enviou dados da cópia de segurança.");
    if (!out.commit())
        throw DbError(QStringLiteral("Falha ao gravar %1: %2").arg(file, out.errorString()).toStdString());
    return true;
}

bool ServiceManager::restore(const QString& file, const ServiceProgress& progress) const
{
    const QFileInfo source(file);
    if (!source.isFile() || !source.isReadable())
        throw DbError(QStringLiteral("Não foi possível ler o arquivo %1.").arg(file).toStdString());

    const QString target = databasePath(m_params);
    // A database found there already is never touched; what a failed restore leaves is removed.
    if (databaseExists(m_params))
        throw DbError(QStringLiteral("O banco de dados %1 já existe; a restauração não o substitui.").arg(m_params.database).toStdString());
    const auto removeLeftover = [&] {
        if (m_params.isRemote())
            dropLeftover(m_params);
        else
            QFile::remove(target);
    };
    bool done = false;
    try {
        ServiceSession s(m_params);
        // The engine reads the file itself: it must see this machine's disk.
        s.start(isc_action_svc_restore, target, [&](IXpbBuilder* b, fb::Status& st) {
            b->insertString(&st, isc_spb_bkp_file, QFile::encodeName(source.absoluteFilePath()).constData());
            b->insertInt(&st, isc_spb_options, isc_spb_res_create);
            b->insertTag(&st, isc_spb_verbose);
        });
        QStringList output;
        done = readLines(s, output, progress);
        // Some failures (a file that ends early) end the service without an error status; only
        // a restore that ran to its end says its last words.
        if (done && output.filter(QStringLiteral("finishing, closing, and going home")).isEmpty())
            throw DbError((QStringLiteral("A restauração não terminou:\n") + output.mid(qMax(0, int(output.size()) - 5)).join(QLatin1Char('\n'))).toStdString());
    } catch (...) {
        removeLeftover();
        throw;
    }
    if (!done)
        removeLeftover();
    return done;
}

ValidationReport ServiceManager::validate(const ServiceProgress& progress) const
{
    ServiceSession s(m_params);
    s.start(isc_action_svc_validate, databasePath(m_params), [](IXpbBuilder*, fb::Status&) {});
    ValidationReport report;
    static const QRegularExpression fault(QStringLiteral("error|warning|corrupt"),
                                          QRegularExpression::CaseInsensitiveOption);
    QStringList lines;
    report.finished = readLines(s, lines, progress);
    for (const QString& line : lines) {
        report.lines << line;
        if (fault.match(line).hasMatch())
            ++report.faultLines;
    }
    return report;
}

bool ServiceManager::shutDownIfIdle(QString* why) const
{
    try {
        ServiceSession s(m_params);
        // Waiting no time for attachments to leave: the engine refuses at once when any is there.
        s.start(isc_action_svc_properties, databasePath(m_params), [](IXpbBuilder* b, fb::Status& st) {
            const unsigned char full = isc_spb_prp_sm_full;
            b->insertBytes(&st, isc_spb_prp_shutdown_mode, &full, 1);
            b->insertInt(&st, isc_spb_prp_attachments_shutdown, 0);
        });
        QStringList lines;
        readLines(s, lines);
    } catch (const DbError& e) {
        if (why)
            *why = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

void ServiceManager::bringOnline() const
{
    ServiceSession s(m_params);
    s.start(isc_action_svc_properties, databasePath(m_params), [](IXpbBuilder* b, fb::Status& st) {
        const unsigned char normal = isc_spb_prp_sm_normal;
        b->insertBytes(&st, isc_spb_prp_online_mode, &normal, 1);
    });
    QStringList lines;
    readLines(s, lines);
}

QDateTime ServiceManager::backupDate(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The header names the backup's date as ctime() wrote it, within its first bytes.
    static const QRegularExpression stamp(QStringLiteral("[A-Z][a-z]{2} ([A-Z][a-z]{2}) +(\\d{1,2}) (\\d\\d:\\d\\d:\\d\\d) (\\d{4})"));
    const QString head = QString::fromLatin1(f.read(256));
    const QRegularExpressionMatch m = stamp.match(head);
    if (!m.hasMatch())
        return {};
    static const QStringList months{QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
                                    QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
                                    QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    const int month = int(months.indexOf(m.captured(1))) + 1;
    const QDate date(m.captured(4).toInt(), month, m.captured(2).toInt());
    const QTime time = QTime::fromString(m.captured(3), QStringLiteral("HH:mm:ss"));
    return month > 0 && date.isValid() && time.isValid() ? QDateTime(date, time) : QDateTime();
}

} // namespace db
