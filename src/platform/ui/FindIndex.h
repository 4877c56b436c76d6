// The folded text of each row of a dataset over a set of fields, kept once in one arena so
// that each keystroke of a find is a plain scan. A row's fields are joined by a separator
// that no folded needle holds, so a match never spans two cells.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ds { class ClientDataSet; }

namespace ui {

class FindIndex {
public:
    static constexpr char kSeparator = '\x1f';

    // Folds every visible row of `d` over `fields`.
    void build(const ds::ClientDataSet& d, const std::vector<int>& fields);
    void clear();
    bool built() const { return m_built; }
    int rowCount() const { return int(m_spans.size()); }

    // Keeps step with the dataset: a row's values changed, a row came or went.
    void updateRow(const ds::ClientDataSet& d, int row);
    void insertRow(const ds::ClientDataSet& d, int row);
    void removeRow(int row);

    std::string_view rowText(int row) const
    {
        const Span& s = m_spans[size_t(row)];
        return std::string_view(m_arena.data() + s.offset, s.length);
    }
    bool matches(int row, std::string_view foldedNeedle) const
    {
        return rowText(row).find(foldedNeedle) != std::string_view::npos;
    }
    // 1 for each row that holds the needle, among `candidates` when given (else all rows).
    void scan(std::string_view foldedNeedle, std::vector<char>& hit, const std::vector<int>* candidates = nullptr) const;

    // The needle folded the same way, without the separator.
    static std::string foldNeedle(const QString& text);

private:
    struct Span {
        std::uint64_t offset;
        std::uint32_t length;
    };
    Span appendRowText(const ds::ClientDataSet& d, int row);

    std::vector<int> m_fields;
    std::vector<Span> m_spans;
    std::string m_arena;
    bool m_built = false;
};

} // namespace ui
