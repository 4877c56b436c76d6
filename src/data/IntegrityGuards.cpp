#include "data/IntegrityGuards.h"
#include "data/CatalogueFacts.h"
#include "db/Connection.h"
#include "db/DbError.h"

#include <QSet>
#include <optional>

namespace integrity {

namespace {

using Change = ds::ClientDataSet::Change;

// Locks the farm row for this transaction; false when no farm has the key. Another
// transaction that locked or changed the row is waited for, then the row is read again.
bool lockFarm(db::Connection& conn, db::Transaction& tx, int id)
{
    db::Statement& st = conn.prepare(QStringLiteral("select f.id from fazenda f where f.id = ? with lock"));
    for (int attempt = 0;; ++attempt) {
        try {
            st.bind({qint64(id)});
            db::Cursor cur = st.open(tx);
            const bool found = cur.fetch();
            cur.close();
            return found;
        } catch (const db::DbError& e) {
            // Each conflict means a holder ended; the bound only guards against a loop.
            if (!e.isUpdateConflict() || attempt == 20)
                throw;
        }
    }
}

bool hasAnimals(db::Connection& conn, db::Transaction& tx, int farm)
{
    db::Statement& st = conn.prepare(QStringLiteral("select first 1 1 from animal where fazenda = ?"));
    st.bind({qint64(farm)});
    db::Cursor cur = st.open(tx);
    const bool found = cur.fetch();
    cur.close();
    return found;
}

} // namespace

ds::DataSetProvider::RowCheckFactory farmDeleteGuard(db::Connection& conn, CatalogueFacts& facts, int idField)
{
    return [&conn, &facts, idField]() -> ds::DataSetProvider::RowCheck {
        if (facts.farmKeyEnforced())
            return nullptr;
        return [&conn, idField](db::Transaction& tx, const Change& c) -> std::optional<db::DbError> {
            if (c.op != Change::Delete || c.oldValues[size_t(idField)].isNull())
                return std::nullopt;
            const QVariant id = c.oldValues[size_t(idField)];
            // Locked first: an animal saved meanwhile on this farm is committed, and seen,
            // before the count, or waits and then finds the farm gone.
            if (lockFarm(conn, tx, id.toInt()) && hasAnimals(conn, tx, id.toInt()))
                return db::DbError::foreignKeyViolation("A fazenda possui animais cadastrados.");
            return std::nullopt;
        };
    };
}

ds::DataSetProvider::RowCheckFactory animalFarmGuard(db::Connection& conn, CatalogueFacts& facts, int fazendaField)
{
    return [&conn, &facts, fazendaField]() -> ds::DataSetProvider::RowCheck {
        if (facts.farmKeyEnforced())
            return nullptr;
        return [&conn, fazendaField, locked = QSet<int>()](db::Transaction& tx, const Change& c) mutable
               -> std::optional<db::DbError> {
            if (c.op == Change::Delete)
                return std::nullopt;
            const QVariant farm = c.newValues[size_t(fazendaField)];
            // A changed animal that keeps its farm keeps a farm that cannot be deleted.
            if (farm.isNull() || (c.op == Change::Modify && farm == c.oldValues[size_t(fazendaField)]))
                return std::nullopt;
            const int id = farm.toInt();
            if (locked.contains(id))
                return std::nullopt;
            if (!lockFarm(conn, tx, id))
                return db::DbError::foreignKeyViolation(
                    QStringLiteral("A fazenda %1 não existe mais.").arg(id).toStdString());
            locked.insert(id);
            return std::nullopt;
        };
    };
}

} // namespace integrity
