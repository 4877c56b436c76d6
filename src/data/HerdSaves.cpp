// The data module's work on many animals at once: a move to another farm and a delete, each
// in one transaction or not at all. See UDados.h.
//
// Each animal is found as the provider finds a row it writes: by its key and the values the
// list shows (IS NOT DISTINCT FROM, so NULLs match), so a row another operator changed,
// moved or deleted since the list was read touches nothing and stops the whole work.
#include "data/UDados.h"
#include "db/DbError.h"
#include "db/Transaction.h"

#include <QStringList>
#include <QVariant>

#include <algorithm>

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

// Animals written by one statement: one call into the engine (one round trip to a server)
// for this many rows instead of one each.
constexpr int kBlockRows = 32;

// A block that writes up to kBlockRows animals with `write` (its row's parameters named
// :i@, :t@ and :f@, `@` standing for the row's number in the block) and answers in FAILED the
// first of them that touched no row, or -1. The first parameter says how many rows are used;
// `lead` names the parameters that come before the rows'.
QString blockSql(const QString& lead, const QString& write)
{
    QStringList params{QStringLiteral("n integer = ?")};
    if (!lead.isEmpty())
        params << lead;
    QStringList steps;
    for (int r = 0; r < kBlockRows; ++r) {
        const QString n = QString::number(r);
        params << QStringLiteral("i%1 type of column animal.id = ?").arg(n) << QStringLiteral("t%1 type of column animal.tag = ?").arg(n)
               << QStringLiteral("f%1 type of column animal.fazenda = ?").arg(n);
        steps << QStringLiteral("if (n > %1) then begin %2; if (row_count = 0) then begin failed = %1; suspend; exit; end end")
                     .arg(n, QString(write).replace(QLatin1Char('@'), n));
    }
    // Its one row comes from SUSPEND: a block that returns values is read as a select.
    return QStringLiteral("execute block (%1) returns (failed integer) as begin failed = -1; %2 suspend; end")
        .arg(params.join(QLatin1String(", ")), steps.join(QLatin1Char(' ')));
}

// Runs one block; answers the first row of it that touched nothing, or -1. A row another
// transaction held is met as an update conflict once that transaction ends: the block (whose
// writes the conflict undid) is tried once more, and then finds each row as read, or not.
int runBlock(db::Statement& st, db::Transaction& tx)
{
    for (int attempt = 0;; ++attempt) {
        try {
            st.executeUncounted(tx);
            return int(st.asInt64(0));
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

// The rows of the list written a block at a time in `tx` by `st` (made by blockSql), `lead`
// bound before each block's rows. Answers Done, or the first animal that stopped the work.
HerdOutcome writeRows(db::Connection& conn, db::Transaction& tx, db::Statement& st, const ds::ClientDataSet& list,
                      const ds::Field& idField, const ds::Field& tagField, const ds::Field& farmField,
                      const std::vector<int>& rows, const std::vector<db::Value>& lead)
{
    HerdOutcome o;
    std::vector<db::Value> params;
    for (size_t at = 0; at < rows.size(); at += kBlockRows) {
        const size_t n = std::min(size_t(kBlockRows), rows.size() - at);
        params.clear();
        params.push_back(qint64(n));
        params.insert(params.end(), lead.begin(), lead.end());
        for (size_t i = at; i < at + n; ++i)
            for (const ds::Field* f : {&idField, &tagField, &farmField})
                params.push_back(toDb(list.valueAt(rows[i], f->index())));
        params.resize(1 + lead.size() + 3 * size_t(kBlockRows));   // the rows not used: NULL
        st.bind(params);
        const int failed = runBlock(st, tx);
        if (failed < 0) {
            o.rows += int(n);
            continue;
        }
        const int row = rows[at + size_t(failed)];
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
    const int fazenda = cdsAnimalFAZENDA->index();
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
        db::Statement& st = Acesso->prepare(blockSql(
            QStringLiteral("farm type of column animal.fazenda = ?"),
            QStringLiteral("update animal set fazenda = :farm where id = :i@ and tag is not distinct from :t@ "
                           "and fazenda is not distinct from :f@")));
        o = writeRows(*Acesso, *tx, st, *list, *cdsAnimalID, *cdsAnimalTAG, *cdsAnimalFAZENDA, rows, {qint64(farm)});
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
    std::unique_ptr<db::Transaction> tx = Acesso->startTransaction();
    db::Statement& st = Acesso->prepare(blockSql(
        QString(), QStringLiteral("delete from animal where id = :i@ and tag is not distinct from :t@ and fazenda is not distinct from :f@")));
    const HerdOutcome o = writeRows(*Acesso, *tx, st, *list, *cdsAnimalID, *cdsAnimalTAG, *cdsAnimalFAZENDA, rows, {});
    if (!o.done()) {
        tx->rollback();
        return o;
    }
    tx->commit();
    list->removeStoredRows(rows);
    return o;
}
