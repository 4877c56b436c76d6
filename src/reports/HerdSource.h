// The herd per farm as the per-farm listings read it: each farm that has animals with its
// head count, in name order, and each farm's animals in key order, read when a page needs
// them. Every read runs in one snapshot, so the animals listed agree with the counts however
// the database changes meanwhile.
//
// The first farms can be read ahead, one by one in name order, each counted through the farm
// index: enough for a first page, long before a count of every animal (a scan of the table)
// would end. That count follows in the same snapshot, and the farms read ahead are its first.
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace db {
class Connection;
class Transaction;
}

struct FarmHead {
    int id = 0;
    bool hasFarm = true;   // false: the animals without a farm key
    QString name;          // as listed: a farm that is not stored is named by its key
    int count = 0;
};

class HerdSource {
public:
    // farmKeyEnforced: every animal's farm is stored (or null), so the farms in name order
    // are the herd's order and can be read ahead; without it only the whole count tells where
    // the animals of farms not stored stand.
    HerdSource(db::Connection& conn, bool farmKeyEnforced);
    ~HerdSource();

    // A new snapshot, nothing read yet.
    void open();
    // Reads farms in name order until `enough` answers true after one, or every farm is read
    // (complete() then); where they cannot be read ahead, counts them all.
    void readAhead(const std::function<bool()>& enough);
    // Every farm's head count, unless known already.
    void count();
    bool complete() const { return m_complete; }

    // The farms read so far, in order: all of them once complete().
    const std::vector<FarmHead>& farms() const { return m_farms; }
    // Known once complete().
    long long total() const { return m_total; }
    int largest() const { return m_largest; }

    struct Animal {
        int id;
        QString tag;
    };
    // The animals of farms()[farm], read once; the few farms read last are kept.
    const std::vector<Animal>& animalsOf(int farm);

private:
    void finish();

    db::Connection& m_conn;
    const bool m_inOrder;
    std::unique_ptr<db::Transaction> m_snapshot;
    std::vector<FarmHead> m_farms;
    bool m_complete = false;
    long long m_total = 0;
    int m_largest = 0;
    std::map<int, std::vector<Animal>> m_animals;   // by farm index
    std::vector<int> m_readOrder;                   // farm indexes, the last read last
};
