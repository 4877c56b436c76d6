// A row as the operator typed it, kept across a write that failed: taken after the post,
// put back over the rows as stored (reloaded when the database refused the write), so the
// editors show what was typed and the operator can correct it and save again, or cancel.
#pragma once

#include <QVariant>
#include <vector>

namespace ds { class ClientDataSet; class Field; }

class TypedRow {
public:
    // The current row of `d`, whose key is in `key`; `wasNew`: it was being inserted.
    TypedRow(const ds::ClientDataSet& d, const ds::Field& key, bool wasNew);

    // Drops the failed change, reloads the list when asked, and types the values in again:
    // over the stored row when it was not new and is still stored, else as a new row without
    // its key. The fields' rules stand aside: they had their say when the values were typed.
    void keep(ds::ClientDataSet& d, const ds::Field& key, bool reload) const;

private:
    int m_key;
    bool m_wasNew;
    std::vector<QVariant> m_values;
};

// Closes and opens the dataset, then makes the row whose key field holds `key` current
// (the first row when it is gone).
void reloadAt(ds::ClientDataSet& d, const ds::Field& keyField, int key);
