// The herd per farm as the per-farm listings read it: each farm that has animals with its
// head count, in name order, and each farm's animals in key order, read when a page needs
// them. Every read runs in one snapshot, so the animals listed agree with the counts however
// the database changes meanwhile.
#pragma once

#include <QString>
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
    explicit HerdSource(db::Connection& conn);
    ~HerdSource();

    // Reads the counts (again) in a new snapshot.
    void load();
    const std::vector<FarmHead>& farms() const { return m_farms; }
    long long total() const { return m_total; }
    int largest() const { return m_largest; }

    struct Animal {
        int id;
        QString tag;
    };
    // The animals of farms()[farm], read once; the few farms read last are kept.
    const std::vector<Animal>& animalsOf(int farm);

private:
    db::Connection& m_conn;
    std::unique_ptr<db::Transaction> m_snapshot;
    std::vector<FarmHead> m_farms;
    long long m_total = 0;
    int m_largest = 0;
    std::map<int, std::vector<Animal>> m_animals;   // by farm index
    std::vector<int> m_readOrder;                   // farm indexes, the last read last
};
