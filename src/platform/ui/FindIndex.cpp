#include "ui/FindIndex.h"
#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "ui/TextFold.h"

#include <charconv>
#include <unordered_map>

namespace ui {

// What one scan keeps: the needle, whether a number can hold it, and the answer for each
// shared text met so far, by where the dataset keeps it (the rows do not change during a scan).
struct FindIndex::Scan {
    std::string_view needle;
    bool numeric = true;
    std::vector<std::unordered_map<const char*, std::pair<size_t, bool>>> shared;
    std::string folded;

    explicit Scan(std::string_view n, size_t fields) : needle(n), shared(fields)
    {
        for (char ch : n)
            numeric = numeric && ((ch >= '0' && ch <= '9') || ch == '-');
    }

    bool textHolds(std::string_view utf8)
    {
        folded.clear();
        appendFoldedUtf8(folded, utf8);
        return folded.find(needle) != std::string::npos;
    }
};

void FindIndex::build(const ds::ClientDataSet& d, const std::vector<int>& fields)
{
    m_data = &d;
    m_fields = fields;
    m_repeats.assign(fields.size(), false);
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i] >= 0 && size_t(fields[i]) < d.fields().size())
            m_repeats[i] = d.fields()[size_t(fields[i])]->repeats();
}

void FindIndex::clear()
{
    m_data = nullptr;
    m_fields.clear();
    m_repeats.clear();
}

int FindIndex::rowCount() const
{
    return m_data ? m_data->visibleRowCount() : 0;
}

namespace {

bool rowHolds(const ds::ClientDataSet& d, const std::vector<int>& fields, const std::vector<bool>& repeats, int row,
              FindIndex::Scan& s);

} // namespace

bool FindIndex::matches(int row, std::string_view needle) const
{
    if (!m_data)
        return false;
    Scan s(needle, m_fields.size());
    return rowHolds(*m_data, m_fields, m_repeats, row, s);
}

void FindIndex::scan(std::string_view needle, std::vector<char>& hit, const std::vector<int>* candidates) const
{
    const int rows = rowCount();
    hit.assign(size_t(rows), 0);
    if (!m_data)
        return;
    Scan s(needle, m_fields.size());
    if (candidates) {
        for (int r : *candidates)
            if (r >= 0 && r < rows)
                hit[size_t(r)] = rowHolds(*m_data, m_fields, m_repeats, r, s);
        return;
    }
    for (int r = 0; r < rows; ++r)
        hit[size_t(r)] = rowHolds(*m_data, m_fields, m_repeats, r, s);
}

namespace {

bool rowHolds(const ds::ClientDataSet& d, const std::vector<int>& fields, const std::vector<bool>& repeats, int row,
              FindIndex::Scan& s)
{
    for (size_t i = 0; i < fields.size(); ++i) {
        const ds::Cell c = d.cellAt(row, fields[i]);
        if (c.kind == ds::Cell::Kind::Integer) {
            if (!s.numeric)
                continue;
            char buf[16];
            const auto r = std::to_chars(buf, buf + sizeof buf, c.integer);
            if (std::string_view(buf, size_t(r.ptr - buf)).find(s.needle) != std::string_view::npos)
                return true;
        } else if (c.kind == ds::Cell::Kind::Text) {
            if (!repeats[i]) {
                if (s.textHolds(c.utf8))
                    return true;
                continue;
            }
            auto& known = s.shared[i];
            const auto at = known.find(c.utf8.data());
            if (at != known.end() && at->second.first == c.utf8.size()) {
                if (at->second.second)
                    return true;
                continue;
            }
            const bool holds = s.textHolds(c.utf8);
            known.insert_or_assign(c.utf8.data(), std::pair{c.utf8.size(), holds});
            if (holds)
                return true;
        }
    }
    return false;
}

} // namespace

std::string FindIndex::foldNeedle(const QString& text)
{
    std::string n = foldedUtf8(text);
    std::erase(n, kSeparator);
    return n;
}

} // namespace ui
