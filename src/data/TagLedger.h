// What the program knows of the stored animals' tags on a database without the index on
// ANIMAL.TAG, so that a save's duplicate-tag check need not read every tag each time: each
// animal's key and tag read so far, brought up to date at each check by reading through the
// primary key only the rows not seen yet (stored since, or in flight when last read) and the
// rows seen that carry a tag asked about. A tag another operator changes on an animal already
// seen counts from the next whole read, made once the ledger is a minute old. Past 100,000
// animals it keeps nothing (the animal list stands in there), and each check is a whole read.
#pragma once

#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "data/AnimalsByKey.h"

namespace db { class Connection; }

class TagLedger {
public:
    explicit TagLedger(db::Connection& conn) : m_conn(conn) {}
    TagLedger(const TagLedger&) = delete;
    TagLedger& operator=(const TagLedger&) = delete;

    // Which of these distinct tags stored animals carry.
    QSet<QString> storedAmong(const QStringList& distinctTags);

    // Animals past which the ledger keeps nothing; from there on the animal list stands in.
    static constexpr size_t kMostRows = 100000;

private:
    using Wanted = std::unordered_set<std::string>;
    QSet<QString> readWhole(const Wanted& wanted);
    QSet<QString> catchUp(const Wanted& wanted);

    db::Connection& m_conn;
    std::unordered_map<qint64, std::string> m_tagOf;   // rows seen with a tag
    std::vector<animalsbykey::KeyRange> m_holes;        // keys up to m_last not seen, in order
    qint64 m_last = 0;                                  // the highest key seen; above it none is
    bool m_read = false;
    QElapsedTimer m_sinceWhole;
};
