// The data module's work on many animals at once: a move to another farm and a delete, each
// in one transaction or not at all. See UDados.h.
//
// Each animal is found as the provider finds a row it writes: by its key and the values the
// list shows (IS NOT DISTINCT FROM, so NULLs match), so a row another operator changed,
// moved or deleted since the list was read touches nothing and stops the whole work.
#include "data/UDados.h"
#include "db/DbError.h"
#include "db/Transaction.h"

#include <QVariant>

namespace {

using Kind = HerdOutcome::Kind;

db::Value toDb(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::monostate();
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return qint64(v.toLongLong());
}

// Runs the write for one animal; false when it touched no row. A row another transaction
// held is met as an update conflict once that transaction ends: the write is tried once
// more, and then finds the row as read, or not.
bool writeOne(db::Statement& st, db::Transaction& tx)
{
    for (int attempt = 0;; ++attempt) {
        try {
            return st.execute(tx) == 1;
        } catch (const db::DbError& e) {
            if (!e.isUpdateConflict() || attempt == 1)
                throw;
        }
    }
}

// Why the animal of `id` was not as the list showed it: gone, or changed.
Kind whyNotFound(db::Connection& conn, db::Transaction& tx, int id)
{
    db::Statement& st = conn.prepare(QStringLiteral("select a.id from animal a where a.id = ?"));
    st.bind({qint64(id)});
    return st.fetchSingleton(tx) ? Kind::RowChanged : Kind::RowGone;
}

// The rows of the list written one by one in `tx` by `st`, whose parameters `bindRow` sets.
// Answers Done, or the first animal that stopped the work.
template <class Bind>
HerdOutcome writeRows(db::Connection& conn, db::Transaction& tx, db::Statement& st, const ds::ClientDataSet& list,
                      const ds::Field& idField, const ds::Field& tagField, const std::vector<int>& rows, Bind bindRow)
{
    HerdOutcome o;
    std::vector<db::Value> params;
    for (int row : rows) {
        params.clear();
        bindRow(params, row);
        st.bind(params);
        if (writeOne(st, tx)) {
            ++o.rows;
            continue;
        }
        o.animal = list.valueAt(row, idField.index()).toInt();
        o.tag = list.textAt(row, tagField.index());
        o.kind = whyNotFound(conn, tx, o.animal);
        return o;
    }
    return o;
}

} // namespace

HerdOutcome TDmDados::moveAnimals(const std::vector<int>& rows, int farm)
{
    ds::ClientDataSet* list = cdsAnimal;
    list->CheckBrowseMode();
    const int id = cdsAnimalID->index(), tag = cdsAnimalTAG->index(), fazenda = cdsAnimalFAZENDA->index();
    QString farmName;
    std::unique_ptr<db::Transaction> tx = Acesso->startTransaction();
    HerdOutcome o;
    try {
        // The farm is locked until the commit: a delete of it waits, and then finds animals on it.
        db::Statement& lock = Acesso->prepare(QStringLiteral("select f.id, f.nome from fazenda f where f.id = ? with lock"));
        for (int attempt = 0;; ++attempt) {
            try {
                lock.bind({qint64(farm)});
                db::Cursor cur = lock.open(*tx);
                const bool found = cur.fetch();
                if (found)
                    farmName = lock.asString(1);
                cur.close();
                if (!found) {
                    o.kind = Kind::FarmGone;
                    o.farm = farm;
                    return o;
                }
                break;
            } catch (const db::DbError& e) {
                if (!e.isUpdateConflict() || attempt == 20)
                    throw;
            }
        }
        db::Statement& st = Acesso->prepare(
            QStringLiteral("update animal set fazenda = ? where id = ? and tag is not distinct from ? "
                           "and fazenda is not distinct from ?"));
        o = writeRows(*Acesso, *tx, st, *list, *cdsAnimalID, *cdsAnimalTAG, rows, [&](std::vector<db::Value>& p, int row) {
            p.push_back(qint64(farm));
            p.push_back(toDb(list->valueAt(row, id)));
            p.push_back(toDb(list->valueAt(row, tag)));
            p.push_back(toDb(list->valueAt(row, fazenda)));
        });
        if (!o.done()) {
            tx->rollback();
            return o;
        }
        tx->commit();
    } catch (const db::DbError& e) {
        // The transaction rolls back as it ends.
        if (!e.isForeignKeyViolation())
            throw;
        HerdOutcome gone;
        gone.kind = Kind::FarmGone;
        gone.farm = farm;
        return gone;
    }
    list->setStoredValues(rows, {{fazenda, farm}, {cdsAnimalNOME->index(), farmName}});
    return o;
}

HerdOutcome TDmDados::deleteAnimals(const std::vector<int>& rows)
{
    ds::ClientDataSet* list = cdsAnimal;
    list->CheckBrowseMode();
    const int id = cdsAnimalID->index(), tag = cdsAnimalTAG->index(), fazenda = cdsAnimalFAZENDA->index();
    std::unique_ptr<db::Transaction> tx = Acesso->startTransaction();
    db::Statement& st = Acesso->prepare(
        QStringLiteral("delete from animal where id = ? and tag is not distinct from ? and fazenda is not distinct from ?"));
    const HerdOutcome o = writeRows(*Acesso, *tx, st, *list, *cdsAnimalID, *cdsAnimalTAG, rows,
                                    [&](std::vector<db::Value>& p, int row) {
                                        p.push_back(toDb(list->valueAt(row, id)));
                                        p.push_back(toDb(list->valueAt(row, tag)));
                                        p.push_back(toDb(list->valueAt(row, fazenda)));
                                    });
    if (!o.done()) {
        tx->rollback();
        return o;
    }
    tx->commit();
    list->removeStoredRows(rows);
    return o;
}
