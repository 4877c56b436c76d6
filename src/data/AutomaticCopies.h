// Automatic copies of a local database: at most one a day, made in the background after
// start-up, verified (VerifiedCopy.h), into copias/ in the user's data folder
// (~/.local/share/Quorvel/copias/), named after the database and the minute they were made.
// Only verified copies take such a name; the last ten are kept, and the oldest go only once a
// newer one is verified, so the last verified copy is never removed. A server database is
// its administrator's to copy. QUORVEL_COPIA_AUTOMATICA=0 turns them off.
#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <thread>

#include "data/VerifiedCopy.h"
#include "db/Connection.h"

namespace copies {

inline constexpr int kKept = 10;

struct Stored {
    QString file;
    QDateTime made;
};

QString folder();
// The verified copies of the database `database` in `dir`, newest first.
QList<Stored> stored(const QString& dir, const QString& database);
// Where a copy made at `now` goes.
QString fileFor(const QString& dir, const QString& database, const QDateTime& now);
// Whether no copy was made on `now`'s day.
bool due(const QString& dir, const QString& database, const QDateTime& now);
// Removes the oldest copies beyond `keep`, never the newest nor `justMade` (which a clock put
// back may have named older than others); answers the files removed.
QStringList prune(const QString& dir, const QString& database, int keep = kKept, const QString& justMade = {});
// "14/12/2026 09:12"
QString when(const QDateTime& t);
// The status line of the main window for the newest copy, or for none.
QString statusText(const QList<Stored>& copies);

} // namespace copies

// Runs the day's copy on a thread of its own and tells its status; destroying it cancels a
// copy under way and waits for it to stop (at most about a second).
class AutomaticCopies : public QObject {
    Q_OBJECT
public:
    explicit AutomaticCopies(db::ConnectParams database, QString dir = copies::folder(), QObject* parent = nullptr);
    ~AutomaticCopies() override;

    // Tells the status now and starts the copy when one is due, after `delayMs`.
    void start(int delayMs);
    // Cancels a copy under way and waits for it to stop (a restore takes the database).
    void stop();

    static bool disabled();
    // The one of this run, when there is one.
    static AutomaticCopies* instance() { return s_instance; }

signals:
    void status(const QString& text);
    // A copy ended: the file made, or empty when it failed or was cancelled.
    void finished(const QString& file);

private:
    void run();

    db::ConnectParams m_database;
    QString m_dir;
    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
    static inline AutomaticCopies* s_instance = nullptr;
};
