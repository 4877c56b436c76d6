// Tags that would be stored twice: repeated within a batch, or already carried by a stored
// animal. Read from the database before anything is written, so that other operators'
// committed animals count; the operator then decides whether to save anyway.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class TDmDados;

namespace duplicates {

struct Found {
    QStringList tags;          // each duplicate tag once, in the order of its first row
    QSet<QString> repeated;    // those that repeat within the batch
    QSet<QString> stored;      // those a stored animal carries
    int firstRow = -1;         // the first row that repeats an earlier one or carries a stored tag

    bool isEmpty() const { return tags.isEmpty(); }
};

// The batch's tags, one per row in row order, checked among themselves and against ANIMAL.
Found inBatch(TDmDados& dm, const QStringList& tags);

// Which of these distinct tags stored animals carry: one statement per 500 tags,
// answered from the index on ANIMAL.TAG. On a database without that index, a large animal
// list held stands in, with the rows it has not seen read by their keys; otherwise the
// ledger of the tags read so far (TagLedger) does.
QSet<QString> storedAmong(TDmDados& dm, const QStringList& distinctTags);

// storedAmong through the animal list held, as it goes on a large table without the index;
// none when the list cannot stand in for the table.
std::optional<QSet<QString>> storedThroughList(TDmDados& dm, const QStringList& distinctTags);

// The key of a stored animal other than `id` that carries `tag`, or 0 (the scratch query).
int storedElsewhere(TDmDados& dm, const QString& tag, int id);

} // namespace duplicates
