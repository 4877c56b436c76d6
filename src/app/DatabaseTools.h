// The "Ferramentas" menu's work on the open database: a verified backup to a file the
// operator chose, a restore that replaces a local database only when the operator says so,
// and the engine's validation. Each runs off the GUI thread behind a box with "Cancelar" and
// tells its outcome through the dialogs; none leaves a half-made file under a name.
#pragma once

#include <QDateTime>
#include <QString>

#include "db/Connection.h"

class QWidget;

namespace tools {

// The open database, named and logged into as the data module's connection is.
db::ConnectParams openDatabase();

// quorvel-AAAA-MM-DD-HHMM.fbk in the user's Documents folder (the home folder without one).
QString proposedBackupName(const QDateTime& now);

// A verified backup under `file`; true when it is there.
bool backupTo(QWidget* parent, const QString& file);

// Restores `backup` beside the local database, tells what it holds and, when the operator
// agrees, puts it in the database's place and attaches the data module to it. True when the
// database was replaced.
bool restoreFrom(QWidget* parent, const QString& backup);

// The engine's validation of the open database, told in Portuguese.
void verifyDatabase(QWidget* parent);

} // namespace tools
