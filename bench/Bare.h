// The baselines: minimal programs straight on the Firebird object API, as fast as that API
// allows, doing what the application does without any of its layers.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <utility>
#include <vector>
#include <firebird/Interface.h>

namespace bench {

class Bare {
public:
    Bare(const QString& database, const QString& user, const QString& password);
    ~Bare();

    // Reads every column of every row of a select; answers a checksum.
    long long selectAll(const QString& sql, long long maxRows = -1);
    // A count statement's value, then the first `rows` rows of a select, in one transaction.
    long long countThenFirst(const QString& countSql, const QString& sql, int rows);
    // Runs the farm-by-key select n times, keys cycling over 1..farms.
    long long farmLookups(int n, int farms);
    // In one transaction, per row: next key, farm by key, insert; then commit.
    void batchInsert(int n, int farms);
    // In one transaction, one prepared insert per row whose key comes from gen_id; then commit.
    void batchInsertOnly(int n, int farms, long long firstTag);
    // The farm by key once for each of these keys; answers how many exist.
    long long farmsByKeys(const std::vector<int>& keys);
    // How many of these distinct tags stored animals carry: "tag in (...)" in chunks of 500.
    long long tagsStored(const std::vector<QByteArray>& tags);
    // n new farms, each in a transaction of its own: name count, next key, insert, commit.
    void farmSaves(int n, int firstName);
    // Every farm's key and name (UTF-8), in one select.
    std::vector<std::pair<int, std::string>> farmNames();
    // In one transaction, one prepared update per row that moves it to `farm`, found by its
    // key and its values as read; then commit. Answers the rows updated.
    struct AnimalRow {
        int id;
        QByteArray tag;
        int farm;
    };
    long long moveRows(const std::vector<AnimalRow>& rows, int farm);

private:
    Firebird::IMaster* m_master;
    Firebird::ThrowStatusWrapper m_st;
    Firebird::IAttachment* m_att = nullptr;
    Firebird::ITransaction* startTx(bool readOnly);
};

} // namespace bench
