// The dataset layer against a reference model: random sequences of append, edit, delete,
// post, cancel, moves, reloads and ApplyUpdates, with rows changed behind the dataset's back
// by a second connection. After every apply the database, the dataset's rows, its pending
// changes and the rows it says were refused must match the model. Fixed seeds here; QUORVEL_FUZZ_ROUNDS asks for a longer run.
#include <QRandomGenerator>
#include <QtTest>
#include <map>
#include <optional>

#include "TestDb.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSetProvider.h"
#include "db/Connection.h"

using namespace ds;
using Nome = std::optional<QString>;

namespace {

struct Row {
    int id;
    Nome nome;
    bool operator==(const Row&) const = default;
};

// The net change of one row: however many edits it had, one operation with the first old name and
// the latest new one. The numbers of Op matter, because the apply step compares them as text with
// those of the dataset's change log.
struct Pending {
    enum Op { Insert, Modify, Delete } op;
    Nome oldNome;   // as read (Modify, Delete)
    Nome newNome;   // as now (Insert, Modify)
};

// What the dataset and the database should hold.
struct Model {
    std::map<int, Nome> stored;
    std::vector<Row> rows;
    std::map<int, Pending> pending;
    // Ids in the order of their first pending change. The map sorts by id, so it can't tell which
    // change is to be tried first.
    std::vector<int> order;
    std::vector<int> refused;   // by the last apply, in order

    // Folds a new change into the one already pending for the row. Example: A edited to B and then
    // to C stays one Modify from A to C, and a later Delete still carries A as its old name.
    void change(int id, Pending::Op op, Nome oldNome, Nome newNome)
    {
        auto it = pending.find(id);
        if (it == pending.end()) {
            pending[id] = Pending{op, oldNome, newNome};
            order.push_back(id);
            return;
        }
        Pending& p = it->second;
        // Only the new name moves. An edited Insert remains an Insert, and a Modify keeps the name
        // the database is expected to hold.
        if (op == Pending::Modify) {
            p.newNome = newNome;
        } else if (op == Pending::Delete) {
            // The database has not seen this row, so the two changes cancel out and both the entry
            // and its place in the order go.
            if (p.op == Pending::Insert) {
                pending.erase(it);
                order.erase(std::find(order.begin(), order.end(), id));
            } else {
                p.op = Pending::Delete;
            }
        }
    }

    // Replays the pending changes in order on a copy of the stored rows and returns how many were
    // refused; -1 means no limit. Example with changes 1, 2, 3 where 2 is refused: -1 stores 1 and
    // 3 and leaves 2 pending; 0 stops at 2, stores nothing and leaves all three pending. Both
    // return 1.
    int apply(int maxErrors)
    {
        std::map<int, Nome> db = stored;
        std::vector<int> done;
        int errors = 0;
        refused.clear();
        for (int id : order) {
            const Pending& p = pending[id];
            bool ok = false;
            auto it = db.find(id);
            switch (p.op) {
            case Pending::Insert:
                ok = it == db.end();
                if (ok)
                    db[id] = p.newNome;
                break;
            case Pending::Modify:
                // The row must still be there with the name the dataset read. Null equals null
                // here, as two empty optionals compare equal, whereas a plain SQL "=" would not
                // match them.
                ok = it != db.end() && it->second == p.oldNome;
                if (ok)
                    it->second = p.newNome;
                break;
            case Pending::Delete:
                ok = it != db.end() && it->second == p.oldNome;
                if (ok)
                    db.erase(it);
                break;
            }
            if (ok) {
                // Gathered and removed later, since erasing from order here would invalidate the
                // loop that walks it.
                done.push_back(id);
                continue;
            }
            refused.push_back(id);
            if (maxErrors != -1 && ++errors > maxErrors)
                break;
            if (maxErrors == -1)
                ++errors;
        }
        if (maxErrors == -1 || errors <= maxErrors) {
            // rows stays as it is: an apply does not bring in the other connection's changes, and
            // a refused edit remains visible.
            stored = db;
            for (int id : done) {
                pending.erase(id);
                order.erase(std::find(order.begin(), order.end(), id));
            }
        }
        return errors;
    }

    void reload()
    {
        rows.clear();
        for (const auto& [id, nome] : stored)
            rows.push_back({id, nome});
        pending.clear();
        order.clear();
    }
};

} // namespace

// Drives a dataset and the model through the same random steps, and compares them in full after
// each apply and reload and by current row before each step.
class TestDataSetModel : public QObject {
    Q_OBJECT

    void run(quint32 seed, int steps)
    {
        // Destroyed in reverse order of declaration: the dataset goes before its provider, the
        // provider before the connections, and those before the database.
        TestDb tdb;
        auto conn = tdb.connect();
        auto other = tdb.connect();
        DataSetProvider provider(conn.get(), QStringLiteral("dsp"),
            {QStringLiteral("select * from fazenda"), QStringLiteral("order by id")}, QStringLiteral("fazenda"));
        ClientDataSet cds(QStringLiteral("cds"));
        cds.setProvider(&provider);
        Field* fid = cds.addField(QStringLiteral("ID"), FieldType::Integer);
        fid->setRequired(true);
        Field* fnome = cds.addField(QStringLiteral("NOME"), FieldType::String, 60);

        QRandomGenerator rng(seed);
        const QStringList names{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("SÃO JOÃO"), QStringLiteral("D'AVILA")};
        auto randomNome = [&]() -> Nome {
            // One value more than there are names: 0 to 3 pick a name and 4 gives null.
            const int k = rng.bounded(names.size() + 1);
            return k == names.size() ? Nome() : Nome(names[k]);
        };
        auto toVariant = [](const Nome& n) { return n ? QVariant(*n) : QVariant(); };

        Model m;
        {
            auto tx = other->startTransaction();
            for (int id = 1; id <= 8; ++id) {
                const Nome n = randomNome();
                other->execute(QStringLiteral("insert into fazenda (id, nome) values (?, ?)"),
                               {qint64(id), n ? db::Value(*n) : db::Value()}, *tx);
                m.stored[id] = n;
            }
            tx->commit();
        }
        cds.Open();
        m.reload();
        int nextId = 100;
        // Zero-based like RecNo(), with -1 for no rows.
        int current = m.rows.empty() ? -1 : 0;

        auto check = [&](const char* when, int step) {
            const QByteArray where = QByteArray(when) + " at step " + QByteArray::number(step) + ", seed " + QByteArray::number(seed);
            std::vector<Row> seen;
            for (int r = 0; r < cds.RecordCount(); ++r) {
                const QVariant n = cds.valueAt(r, 1);
                seen.push_back({cds.valueAt(r, 0).toInt(), n.isNull() ? Nome() : Nome(n.toString())});
            }
            QVERIFY2(seen == m.rows, where.constData());
            QVERIFY2(cds.ChangeCount() == int(m.pending.size()), where.constData());
            std::map<int, Nome> db;
            // The cursor closes when the lambda returns; the next check could not open the same
            // text while it was still open.
            auto cur = other->select(QStringLiteral("select id, nome from fazenda"));
            while (cur.fetch())
                db[int(cur.row().asInt64(0))] = cur.row().isNull(1) ? Nome() : Nome(cur.row().asString(1));
            QVERIFY2(db == m.stored, where.constData());
            QVERIFY2(cds.RecNo() == current, where.constData());
        };

        for (int step = 0; step < steps; ++step) {
            // Shares out of 100: append 20, edit 20, delete 12, move 18, outside change 12, apply
            // 13, reload 5. With no rows, edit, delete and move fail their extra condition, so 20
            // to 81 all end in an outside change.
            const int op = rng.bounded(100);
            // Catches a wrong current row at the step after the one that caused it, since the full
            // check runs only after an apply or reload.
            if (current >= 0 && (cds.RecNo() != current || fid->asInteger() != m.rows[size_t(current)].id))
                QFAIL(qPrintable(QStringLiteral("current diverged before step %1 (op %2): ds %3/%4 model %5/%6").arg(step).arg(op)
                    .arg(cds.RecNo()).arg(fid->asInteger()).arg(current).arg(m.rows[size_t(current)].id)));
            if (op < 20) {                       // append, then post or cancel
                cds.Append();
                const int id = nextId++;
                const Nome n = randomNome();
                fid->setAsInteger(id);
                fnome->setValue(toVariant(n));
                if (rng.bounded(4) == 0) {
                    // The model is left as it was, so the dataset must return to the row it was on
                    // before Append().
                    cds.Cancel();
                } else {
                    cds.Post();
                    m.rows.push_back({id, n});
                    m.change(id, Pending::Insert, Nome(), n);
                    current = int(m.rows.size()) - 1;
                }
            } else if (op < 40 && current >= 0) { // edit, then post or cancel
                cds.Edit();
                const Nome n = randomNome();
                fnome->setValue(toVariant(n));
                if (rng.bounded(4) == 0) {
                    cds.Cancel();
                } else {
                    cds.Post();
                    Row& row = m.rows[size_t(current)];
                    // Must come before row.nome changes, because the name still in the row is the
                    // old one. A new name equal to the old also counts as a pending Modify.
                    m.change(row.id, Pending::Modify, row.nome, n);
                    row.nome = n;
                }
            } else if (op < 52 && current >= 0) { // delete
                cds.Delete();
                const Row row = m.rows[size_t(current)];
                auto p = m.pending.find(row.id);
                const Nome original = (p != m.pending.end() && p->second.op == Pending::Modify) ? p->second.oldNome : row.nome;
                m.change(row.id, Pending::Delete, original, Nome());
                m.rows.erase(m.rows.begin() + current);
                // The next row takes the deleted one's index; after deleting the last of 5 rows,
                // index 4 becomes 3.
                current = m.rows.empty() ? -1 : std::min(current, int(m.rows.size()) - 1);
            } else if (op < 70 && !m.rows.empty()) { // move
                current = rng.bounded(int(m.rows.size()));
                cds.setRecNo(current);
            } else if (op < 82) {                // behind its back
                // Changes stored but not rows, so the dataset keeps its outdated values and a
                // later apply may be refused.
                auto tx = other->startTransaction();
                const int kind = rng.bounded(3);
                if (kind == 0 && !m.stored.empty()) {
                    auto it = std::next(m.stored.begin(), rng.bounded(int(m.stored.size())));
                    const Nome n = randomNome();
                    other->execute(QStringLiteral("update fazenda set nome = ? where id = ?"),
                                   {n ? db::Value(*n) : db::Value(), qint64(it->first)}, *tx);
                    it->second = n;
                } else if (kind == 1 && !m.stored.empty()) {
                    auto it = std::next(m.stored.begin(), rng.bounded(int(m.stored.size())));
                    other->execute(QStringLiteral("delete from fazenda where id = ?"), {qint64(it->first)}, *tx);
                    m.stored.erase(it);
                } else if (!m.stored.count(nextId)) {
                    // Takes the key the dataset will append next.
                    other->execute(QStringLiteral("insert into fazenda (id, nome) values (?, 'X')"), {qint64(nextId)}, *tx);
                    m.stored[nextId] = Nome(QStringLiteral("X"));
                }
                tx->commit();
            } else if (op < 95) {                // apply
                const int maxErrors = rng.bounded(2) ? 0 : -1;
                {   // the change log holds the same changes in the same order
                    // Compared before the apply, which removes entries. An entry reads
                    // operation:id, such as 1:5 for an edit of row 5; a delete has its id in the
                    // old values.
                    QStringList a, b;
                    for (quint32 rid : cds.changeOrder()) {
                        const auto& ch = cds.change(rid);
                        a << QString::number(ch.op) + ":" + (ch.op == 2 ? ch.oldValues[0] : ch.newValues[0]).toString();
                    }
                    for (int id : m.order)
                        b << QString::number(m.pending[id].op) + ":" + QString::number(id);
                    if (a != b)
                        QFAIL(qPrintable(QStringLiteral("log diverged at step %1: ds %2 model %3").arg(step).arg(a.join(' '), b.join(' '))));
                }
                const int expected = m.apply(maxErrors);
                QCOMPARE(cds.ApplyUpdates(maxErrors), expected);
                std::vector<int> refused;
                for (const ClientDataSet::Refusal& r : cds.refusals())
                    refused.push_back((r.change.op == ClientDataSet::Change::Delete ? r.change.oldValues : r.change.newValues)[0].toInt());
                QCOMPARE(refused, m.refused);
                check("apply", step);
            } else {                             // reload
                cds.Close();
                cds.Open();
                // Appending a stored key would give two rows with one id, while pending has room
                // for one change per id. If 105 was next and is now the highest stored key, 106
                // becomes next.
                m.reload();
                // Keys already stored are not appended again once the dataset can see them.
                if (!m.stored.empty())
                    nextId = std::max(nextId, m.stored.rbegin()->first + 1);
                current = m.rows.empty() ? -1 : 0;
                check("reload", step);
            }
        }
    }

private slots:
    void randomSequences_data()
    {
        QTest::addColumn<quint32>("seed");
        const int rounds = qEnvironmentVariableIntValue("QUORVEL_FUZZ_ROUNDS");
        const int count = rounds > 0 ? rounds : 6;
        // Seeds start at 1 and name the row, so one sequence can be run alone by its tag.
        for (int i = 0; i < count; ++i)
            QTest::addRow("seed %d", i + 1) << quint32(i + 1);
    }
    void randomSequences()
    {
        QFETCH(quint32, seed);
        run(seed, 300);
    }
};

QTEST_GUILESS_MAIN(TestDataSetModel)
#include "tst_dataset_model.moc"
