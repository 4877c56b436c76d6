// Copies of the register that are known to be good: the engine's backup, restored by the
// embedded engine into a database of its own, validated by the engine and counted. A copy
// that does not restore or validate is a failure, told in the operator's words with the
// engine's own text under them, and never takes the name of a good copy.
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

#include "db/Connection.h"

// What a verified copy holds, and when the engine made it.
struct CopyFacts {
    qint64 farms = 0;
    qint64 animals = 0;
    QDateTime made;
};

// A copy that failed: why, as the operator reads it.
class CopyFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a copy is doing when it reports: writing the backup (bytes so far) or restoring and
// validating it. Answering false cancels.
enum class CopyStep { Writing, Verifying };
using CopyProgress = std::function<bool(CopyStep step, qint64 bytes)>;

// A backup of `database` under `file` on this machine, verified before it takes that name:
// until then it is written beside it, and a cancel (nullopt) or a failure (CopyFailure)
// leaves nothing new there and an older file under the name as it was.
std::optional<CopyFacts> makeVerifiedCopy(const db::ConnectParams& database, const QString& file,
                                          const CopyProgress& progress = {});

// Restores `backup` into `target` (a local database file, which must not exist) with the
// embedded engine, validates and counts it. The restored database is kept on success and
// removed on a failure (CopyFailure) or a cancel (nullopt). `login` names the user.
std::optional<CopyFacts> restoreVerified(const QString& backup, const QString& target, const db::ConnectParams& login,
                                         const CopyProgress& progress = {});

// The same into a scratch database that is dropped afterwards.
std::optional<CopyFacts> verifyCopy(const QString& backup, const db::ConnectParams& login,
                                    const CopyProgress& progress = {});

// "Cópia verificada: 2.000 fazendas, 1.000.000 animais".
QString verifiedText(const CopyFacts& facts);
// "2.000 fazendas, 1.000.000 animais", in the singular for one.
QString countsText(const CopyFacts& facts);
