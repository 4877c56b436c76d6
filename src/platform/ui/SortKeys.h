// Sort keys of one column of a dataset, made once: whole numbers as numbers, texts ranked
// in Brazilian Portuguese collation (digits as numbers, "9" before "10"), nulls first. A
// sort is then a stable sort of row numbers on plain integers.
#pragma once

#include <QtGlobal>
#include <cstdint>
#include <vector>

namespace ds { class ClientDataSet; }

namespace ui {

class SortKeys {
public:
    // The keys of every visible row of `d` for `field`.
    void build(const ds::ClientDataSet& d, int field);
    void clear() { m_keys.clear(); m_field = -1; }
    int field() const { return m_field; }
    const std::vector<std::int64_t>& keys() const { return m_keys; }

    // Stable: rows of equal keys keep their order in `rows`.
    void sort(std::vector<int>& rows, bool descending) const;

private:
    std::vector<std::int64_t> m_keys;
    int m_field = -1;
};

} // namespace ui
