// Puts a restored database in the place of a local one. The database in place is kept under
// a name that says it was replaced, never deleted. It is taken offline first, which the
// engine allows only while nobody is attached: so no other program (another Quorvel, isql-fb,
// gbak) loses its work, and nobody can attach while the files change names. The caller
// closes its own attachment before, and attaches again after.
#pragma once

#include <QDateTime>
#include <QString>
#include <stdexcept>

#include "db/Connection.h"

// The database is in use elsewhere, or could not be taken offline: nothing was replaced.
class DatabaseInUse : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DatabaseSwap {
public:
    // Puts `restored` (a database file beside it) in the place of `current`'s file; raises
    // DatabaseInUse or a std::runtime_error (nothing replaced) when it cannot.
    DatabaseSwap(const db::ConnectParams& current, const QString& restored, const QDateTime& now);

    // Where the replaced database was kept.
    const QString& keptAs() const { return m_keptAs; }
    // Puts the replaced database back where it was (for a restored one that does not open).
    void undo();

    // "quorvel-substituido-2026-12-14-0912.fdb" beside `database`, not yet taken.
    static QString replacedName(const QString& database, const QDateTime& now);

private:
    db::ConnectParams m_current;
    QString m_restored;
    QString m_keptAs;
};
