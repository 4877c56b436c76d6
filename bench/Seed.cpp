/*
 * Creates the benchmark database from the schema file and fills it with farms and animals through
 * EXECUTE BLOCK loops, so the rows are generated inside the engine and just the bounds cross the
 * connection. createDatabase has to run before seed, which attaches to that database and relies on
 * its tables and generators. The rows are committed before a second transaction sets the
 * generators.
 */
#include "Seed.h"

#include <QFile>

namespace bench {

void createDatabase(const db::ConnectParams& p)
{
    QFile f(QStringLiteral(QUORVEL_SCHEMA));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("schema not found");
    db::Connection::createDatabase(p, QString::fromUtf8(f.readAll()));
}

void seed(const db::ConnectParams& p, int farms, int animalFarms, int animals)
{
    auto c = db::Connection::attach(p);
    auto tx = c->startTransaction();
    c->execute(QStringLiteral(
        "execute block (n integer = ?) as declare i integer = 1; begin "
        "while (i <= n) do begin insert into fazenda (id, nome) values (:i, 'FAZENDA SÃO JOÃO ' || :i); i = i + 1; end end"),
        {qint64(farms)}, *tx);
    // Animals in slices, so no single statement grows too large a transaction undo log.
    const int slice = 200000;
    // For 500000 animals the slices are 1-200000, 200001-400000 and 400001-500000; with 0 animals
    // the loop does not run.
    for (int from = 1; from <= animals; from += slice) {
        const int to = std::min(animals, from + slice - 1);
        c->execute(QStringLiteral(
            "execute block (a integer = ?, b integer = ?, f integer = ?) as declare i integer; begin i = a; "
            "while (i <= b) do begin insert into animal (id, tag, fazenda) values (:i, 100000 + :i, 1 + mod(:i, :f)); i = i + 1; end end"),
            {qint64(from), qint64(to), qint64(animalFarms)}, *tx);
    }
    tx->commit();
    // The generators are set to the last ids used, so the next gen_id(gen_animal, 1) gives animals
    // + 1.
    auto tx2 = c->startTransaction();
    c->execute(QStringLiteral("execute block (a integer = ?, f integer = ?) as begin "
                              "execute statement 'set generator gen_animal to ' || :a; "
                              "execute statement 'set generator gen_fazenda to ' || :f; end"),
               {qint64(animals), qint64(farms)}, *tx2);
    tx2->commit();
}

} // namespace bench
