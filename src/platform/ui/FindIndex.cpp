#include "ui/FindIndex.h"
#include "dataset/ClientDataSet.h"
#include "ui/TextFold.h"

#include <charconv>

namespace ui {

void FindIndex::clear()
{
    m_spans.clear();
    m_arena.clear();
    m_arena.shrink_to_fit();
    m_built = false;
}

FindIndex::Span FindIndex::appendRowText(const ds::ClientDataSet& d, int row)
{
    const Span s{m_arena.size(), 0};
    bool first = true;
    for (int f : m_fields) {
        if (!first)
            m_arena.push_back(kSeparator);
        first = false;
        const ds::Cell c = d.cellAt(row, f);
        if (c.kind == ds::Cell::Kind::Integer) {
            char buf[16];
            const auto r = std::to_chars(buf, buf + sizeof buf, c.integer);
            m_arena.append(buf, size_t(r.ptr - buf));
        } else if (c.kind == ds::Cell::Kind::Text) {
            appendFoldedUtf8(m_arena, c.utf8);
        }
    }
    return {s.offset, std::uint32_t(m_arena.size() - s.offset)};
}

void FindIndex::build(const ds::ClientDataSet& d, const std::vector<int>& fields)
{
    clear();
    m_fields = fields;
    const int rows = d.visibleRowCount();
    m_spans.reserve(size_t(rows));
    m_arena.reserve(size_t(rows) * (fields.size() * 8 + 1));
    for (int r = 0; r < rows; ++r)
        m_spans.push_back(appendRowText(d, r));
    m_built = true;
}

void FindIndex::updateRow(const ds::ClientDataSet& d, int row)
{
    // The new text goes to the end of the arena; the old one is left unused.
    if (m_built && row >= 0 && row < rowCount())
        m_spans[size_t(row)] = appendRowText(d, row);
}

void FindIndex::insertRow(const ds::ClientDataSet& d, int row)
{
    if (m_built && row >= 0 && row <= rowCount())
        m_spans.insert(m_spans.begin() + row, appendRowText(d, row));
}

void FindIndex::removeRow(int row)
{
    if (m_built && row >= 0 && row < rowCount())
        m_spans.erase(m_spans.begin() + row);
}

void FindIndex::scan(std::string_view needle, std::vector<char>& hit, const std::vector<int>* candidates) const
{
    hit.assign(m_spans.size(), 0);
    if (candidates) {
        for (int r : *candidates)
            if (r >= 0 && r < rowCount())
                hit[size_t(r)] = matches(r, needle);
        return;
    }
    const char* base = m_arena.data();
    for (size_t r = 0; r < m_spans.size(); ++r) {
        const Span& s = m_spans[r];
        hit[r] = std::string_view(base + s.offset, s.length).find(needle) != std::string_view::npos;
    }
}

std::string FindIndex::foldNeedle(const QString& text)
{
    std::string n = foldedUtf8(text);
    std::erase(n, kSeparator);
    return n;
}

} // namespace ui
