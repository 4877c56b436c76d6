// Reads the stored animals whose keys fall in a list of key ranges, through the primary key,
// for the duplicate-tag check on a database without the index on ANIMAL.TAG. The rows come
// packed a couple of thousand to a fetched row: a server busy with other operators' writes
// answers each fetch late, and a row apiece took dozens of fetches per check.
#pragma once

#include <QtGlobal>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace db { class Connection; }

namespace animalsbykey {

struct KeyRange {
    qint64 lo, hi;   // both included
};

// The lowest and highest key an animal can have (ANIMAL.ID is an integer).
inline constexpr qint64 kFirstKey = std::numeric_limits<qint32>::min();
inline constexpr qint64 kLastKey = std::numeric_limits<qint32>::max();

// Calls `row` with each stored animal's key and tag (none for a null tag) in the ranges.
void read(db::Connection& connection, const std::vector<KeyRange>& ranges,
          const std::function<void(qint64 id, std::optional<std::string_view> tag)>& row);

} // namespace animalsbykey
