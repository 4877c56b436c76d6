#include "ui/SortKeys.h"
#include "dataset/ClientDataSet.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace ui {

namespace {

constexpr std::int64_t kNull = std::numeric_limits<std::int64_t>::min();

bool allDigits(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Two texts of digits by their value, then by their spelling ("012" after "12").
int compareDigits(std::string_view a, std::string_view b)
{
    const auto strip = [](std::string_view s) {
        const size_t i = s.find_first_not_of('0');
        return i == std::string_view::npos ? std::string_view() : s.substr(i);
    };
    const std::string_view x = strip(a), y = strip(b);
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    if (const int c = x.compare(y))
        return c < 0 ? -1 : 1;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Whether every text of the column is a number of at most 17 digits (or null).
bool digitsOnly(const ds::ClientDataSet& d, int field, int rows)
{
    for (int r = 0; r < rows; ++r) {
        const ds::Cell c = d.cellAt(r, field);
        if (!c.isNull() && (!allDigits(c.utf8) || c.utf8.size() > 17))
            return false;
    }
    return true;
}

} // namespace

void SortKeys::build(const ds::ClientDataSet& d, int field)
{
    m_field = field;
    const int rows = d.visibleRowCount();
    m_keys.assign(size_t(rows), kNull);

    if (d.field(field)->dataType() == ds::FieldType::Integer) {
        for (int r = 0; r < rows; ++r) {
            const ds::Cell c = d.cellAt(r, field);
            if (!c.isNull())
                m_keys[size_t(r)] = c.integer;
        }
        return;
    }

    // A column of whole numbers written as text (tags): the value, then the number of
    // leading zeros ("12" before "012"), make the key; no collator is needed.
    if (digitsOnly(d, field, rows)) {
        for (int r = 0; r < rows; ++r) {
            const ds::Cell c = d.cellAt(r, field);
            if (c.isNull())
                continue;
            const std::string_view s = c.utf8;
            std::int64_t value = 0;
            for (char c : s)
                value = value * 10 + (c - '0');
            const auto zeros = std::int64_t(std::min(s.find_first_not_of('0'), s.size()));
            m_keys[size_t(r)] = value * 32 + zeros;
        }
        return;
    }

    // Texts: each distinct text is ranked once, which makes a column of a few names over
    // a million rows cheap; texts of digits skip the collator. The texts stay where the
    // dataset holds them while the keys are made.
    std::unordered_map<std::string_view, std::uint32_t> distinct;
    std::vector<std::string_view> texts;
    std::vector<std::uint32_t> rowText(size_t(rows), std::numeric_limits<std::uint32_t>::max());
    for (int r = 0; r < rows; ++r) {
        const ds::Cell c = d.cellAt(r, field);
        if (c.isNull())
            continue;
        const std::string_view s = c.utf8;
        const auto [it, added] = distinct.try_emplace(s, std::uint32_t(texts.size()));
        if (added)
            texts.push_back(s);
        rowText[size_t(r)] = it->second;
    }

    QCollator collator{QLocale(QLocale::Portuguese, QLocale::Brazil)};
    collator.setNumericMode(true);
    const size_t n = texts.size();
    std::vector<char> digits(n);
    std::vector<QCollatorSortKey> sortKeys;
    std::vector<std::int64_t> keyOf(n, -1);
    sortKeys.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        digits[i] = allDigits(texts[i]);
        if (digits[i])
            keyOf[i] = -1;
        else {
            keyOf[i] = std::int64_t(sortKeys.size());
            sortKeys.push_back(collator.sortKey(QString::fromUtf8(texts[i].data(), qsizetype(texts[i].size()))));
        }
    }
    const auto compare = [&](std::uint32_t a, std::uint32_t b) {
        if (digits[a] && digits[b])
            return compareDigits(texts[a], texts[b]);
        if (!digits[a] && !digits[b])
            return sortKeys[size_t(keyOf[a])].compare(sortKeys[size_t(keyOf[b])]);
        return collator.compare(QString::fromUtf8(texts[a].data(), qsizetype(texts[a].size())),
                                QString::fromUtf8(texts[b].data(), qsizetype(texts[b].size())));
    };
    std::vector<std::uint32_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = std::uint32_t(i);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return compare(a, b) < 0; });
    // Texts the collator finds equal share a rank.
    std::vector<std::int64_t> rank(n);
    std::int64_t next = 0;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && compare(order[i - 1], order[i]) != 0)
            ++next;
        rank[order[i]] = next;
    }
    for (int r = 0; r < rows; ++r)
        if (rowText[size_t(r)] != std::numeric_limits<std::uint32_t>::max())
            m_keys[size_t(r)] = rank[rowText[size_t(r)]];
}

void SortKeys::sort(std::vector<int>& rows, bool descending) const
{
    const std::int64_t* k = m_keys.data();
    const auto size = std::int64_t(m_keys.size());
    const auto key = [k, size](int r) { return r >= 0 && r < size ? k[r] : kNull; };
    if (descending)
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return key(a) > key(b); });
    else
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return key(a) < key(b); });
}

} // namespace ui
