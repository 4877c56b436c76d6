// The engine's own backup, restore and validation, through the Firebird services API of the
// engine that serves a database: the embedded engine's service manager for a local path, the
// server's for host:/path. A backup is streamed to the client, so a file on the client's disk
// results even when the database lives on a server the client cannot read. Failures are
// DbErrors carrying the engine's own message.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

#include "db/Connection.h"

namespace db {

// Called about once a second and as data arrives, with the bytes received so far (0 where
// the engine does not say); answering false cancels the work.
using ServiceProgress = std::function<bool(qint64 bytes)>;

// What the engine's validation said.
struct ValidationReport {
    QStringList lines;    // the engine's text, line by line
    int faultLines = 0;   // lines that report an error, a warning or a corruption
    bool finished = true; // false when cancelled before the engine had done

    bool sound() const { return faultLines == 0; }
};

class ServiceManager {
public:
    // Checks the login at once by attaching to the service manager for `database`; the
    // operations attach again each, since one service attachment runs a single action.
    explicit ServiceManager(const ConnectParams& database);

    // The database in the engine's backup format (what gbak -b writes), written to `file` on
    // this machine: by the embedded engine itself for a local database, streamed from the
    // server for a server's. The file appears only complete: a cancel (false) or a failure leaves
    // nothing new under its name and an older file there as it was. Other attachments keep
    // working meanwhile; the backup reads one snapshot.
    bool backup(const QString& file, const ServiceProgress& progress = {}) const;

    // A new database, named by the ConnectParams given at construction, made from a backup
    // file that the engine itself reads: a local file for the embedded engine, a file on the
    // server's disk for a server. It never replaces a database: one found there is refused
    // before the engine starts. A restore that fails or is cancelled (false) leaves no new
    // database behind; the progress callback is a cancel check here (always 0 bytes).
    bool restore(const QString& file, const ServiceProgress& progress = {}) const;

    // The engine's online validation of the database; it runs beside other attachments.
    ValidationReport validate(const ServiceProgress& progress = {}) const;

    // Takes the database offline (full shutdown) only when nobody is attached to it: no
    // attachment is cut off. While it is offline nobody can attach, so the file can be
    // handled as a whole. False, with the engine's word in `why`, when it is in use.
    bool shutDownIfIdle(QString* why = nullptr) const;
    // Brings a database taken offline back to normal use.
    void bringOnline() const;

    // When a backup file says it was made (its header's date, the engine's local time); an
    // invalid date when the file is no backup the engine wrote.
    static QDateTime backupDate(const QString& file);

    // "host[/port]:service_mgr" for a server database, "service_mgr" for a local one; and
    // the database's name as that service manager knows it.
    static QString serviceName(const ConnectParams& database);
    static QString databasePath(const ConnectParams& database);

private:
    bool backupWritten(const QString& file, const ServiceProgress& progress) const;
    bool backupStreamed(const QString& file, const ServiceProgress& progress) const;

    ConnectParams m_params;
};

} // namespace db
