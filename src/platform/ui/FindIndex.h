// Which rows of a dataset hold a text in any of a set of fields, without regard to case or
// accents. Nothing is folded ahead: a find at a million rows must answer its first keystroke
// without first folding every row. A scan goes down the stored columns one at a time and
// saves what it can: a number is looked at only for a needle a number can hold, plain ASCII
// is matched where it lies, and a text the rows share (a farm's name from a join) is
// matched once per scan.
#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace ds { class ClientDataSet; }

namespace ui {

class FindIndex {
public:
    // Between two cells of a row where a row is joined into one text (the benchmark's bare
    // scan does); no folded needle holds it.
    static constexpr char kSeparator = '\x1f';

    // Looks at the visible rows of `d` over `fields` from now on.
    void build(const ds::ClientDataSet& d, const std::vector<int>& fields);
    void clear();
    bool built() const { return m_data != nullptr; }
    int rowCount() const;

    bool matches(int row, std::string_view foldedNeedle) const;
    // 1 for each row that holds the needle, among `candidates` when given (else all rows).
    void scan(std::string_view foldedNeedle, std::vector<char>& hit, const std::vector<int>* candidates = nullptr) const;
    // The same for the rows of [first, end) alone (rows that arrived since the last scan);
    // `hit` holds an answer for every row, and the others keep theirs.
    void scanRows(int first, int end, std::string_view foldedNeedle, std::vector<char>& hit) const;

    // The needle folded as the cells are, without the separator.
    static std::string foldNeedle(const QString& text);

private:
    // Marks 1 each row of [first, end) marked 0 that holds the needle.
    void mark(std::string_view needle, std::vector<char>& marks, int first, int end) const;

    const ds::ClientDataSet* m_data = nullptr;
    std::vector<int> m_fields;
};

} // namespace ui
