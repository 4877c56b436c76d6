/*
 * Finds the visible rows that contain a folded text by reading the dataset at each call. build()
 * stores the dataset's address and the field numbers; scan() and scanRows() then fill a vector
 * with one mark per row through mark(), which goes column by column, while matches() tests a
 * single row. Needles are expected to have gone through foldNeedle(), and the dataset must stay
 * alive until clear() or the next build().
 */
#include "ui/FindIndex.h"
#include "dataset/ClientDataSet.h"
#include "ui/TextFold.h"

#include <algorithm>
#include <charconv>

namespace ui {

namespace {

// An integer is written with digits and a minus sign only, so a needle such as "12a" cannot occur
// in one and integer columns are skipped. An empty needle passes.
bool numberCanHold(std::string_view needle)
{
    for (char ch : needle)
        if (!((ch >= '0' && ch <= '9') || ch == '-'))
            return false;
    return true;
}

bool cellHolds(const ds::Cell& c, std::string_view needle, bool numeric, std::string& scratch)
{
    if (c.kind == ds::Cell::Kind::Integer) {
        if (!numeric)
            return false;
        char buf[16];
        const auto r = std::to_chars(buf, buf + sizeof buf, c.integer);
        return std::string_view(buf, size_t(r.ptr - buf)).find(needle) != std::string_view::npos;
    }
    return c.kind == ds::Cell::Kind::Text && holdsFolded(c.utf8, needle, scratch);
}

} // namespace

void FindIndex::build(const ds::ClientDataSet& d, const std::vector<int>& fields)
{
    m_data = &d;
    m_fields.clear();
    // Field numbers outside the dataset are dropped here, because mark() indexes fields() without
    // checking again.
    for (int f : fields)
        if (f >= 0 && size_t(f) < d.fields().size())
            m_fields.push_back(f);
}

void FindIndex::clear()
{
    m_data = nullptr;
    m_fields.clear();
}

int FindIndex::rowCount() const
{
    return m_data ? m_data->visibleRowCount() : 0;
}

bool FindIndex::matches(int row, std::string_view needle) const
{
    if (!m_data)
        return false;
    const bool numeric = numberCanHold(needle);
    std::string scratch;
    for (int f : m_fields)
        if (cellHolds(m_data->cellAt(row, f), needle, numeric, scratch))
            return true;
    return false;
}

void FindIndex::mark(std::string_view needle, std::vector<char>& marks, int first, int end) const
{
    const bool numeric = numberCanHold(needle);
    std::string scratch;
    const ds::RowStore::CellTest text = [&](std::string_view utf8) { return holdsFolded(utf8, needle, scratch); };
    const ds::RowStore::CellTest number = [&](std::string_view digits) {
        return digits.find(needle) != std::string_view::npos;
    };
    for (int f : m_fields) {
        if (m_data->fields()[size_t(f)]->dataType() == ds::FieldType::Integer) {
            if (numeric)
                m_data->markRows(f, first, end, number, marks);
        } else {
            m_data->markRows(f, first, end, text, marks);
        }
    }
    // The row being edited is read from its edit buffer, not as stored.
    if (m_data->isEditing()) {
        const int row = m_data->RecNo();
        // The column pass may have judged this row by its stored values, so its mark goes back to
        // 0 and every field is tested again. Otherwise a match on text already typed over would
        // remain.
        if (row >= first && row < end && marks[size_t(row)] != 2) {
            marks[size_t(row)] = 0;
            for (int f : m_fields)
                if (cellHolds(m_data->cellAt(row, f), needle, numeric, scratch)) {
                    marks[size_t(row)] = 1;
                    break;
                }
        }
    }
}

void FindIndex::scan(std::string_view needle, std::vector<char>& hit, const std::vector<int>* candidates) const
{
    const int rows = rowCount();
    if (!m_data) {
        hit.assign(size_t(rows), 0);
        return;
    }
    if (!candidates) {
        hit.assign(size_t(rows), 0);
        mark(needle, hit, 0, rows);
        return;
    }
    // Only the candidates are looked at: the others are marked 2 (left alone) until the end.
    hit.assign(size_t(rows), 2);
    // A candidate beyond the present rows is skipped, as it would write outside hit.
    for (int r : *candidates)
        if (r >= 0 && r < rows)
            hit[size_t(r)] = 0;
    mark(needle, hit, 0, rows);
    // Marks 2, 1, 0 come out as 0, 1, 0.
    for (char& h : hit)
        h = h == 1;
}

void FindIndex::scanRows(int first, int end, std::string_view needle, std::vector<char>& hit) const
{
    const int rows = rowCount();
    hit.resize(size_t(rows));
    // With 10 rows, a range of 8 to 15 becomes 8 to 10, and an end below first gives an empty
    // range.
    first = std::clamp(first, 0, rows);
    end = std::clamp(end, first, rows);
    std::fill(hit.begin() + first, hit.begin() + end, 0);
    if (m_data)
        mark(needle, hit, first, end);
}

std::string FindIndex::foldNeedle(const QString& text)
{
    std::string n = foldedUtf8(text);
    std::erase(n, kSeparator);
    return n;
}

} // namespace ui
