// Rows kept column by column: whole numbers in arrays, texts as UTF8 in one arena with an
// offset and a length per row. A row id per row lets the change log find rows again after
// deletions. Nothing here is a QVariant, so a million rows stay small.
#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

enum class FieldType;

class RowStore {
public:
    void setColumns(const std::vector<FieldType>& types);
    void clear();
    void reserve(size_t rows);

    int rowCount() const { return int(m_ids.size()); }
    quint32 rowId(int row) const { return m_ids[size_t(row)]; }
    int rowOf(quint32 id) const;   // -1 when the row is gone
    // The first row whose column holds `v` (never a null), or -1.
    int find(int col, const QVariant& v) const;

    int appendRow(quint32 id);     // a row of nulls at the end
    void removeRow(int row);

    bool isNull(int row, int col) const;
    qint32 integer(int row, int col) const;
    std::string_view utf8(int row, int col) const;
    QVariant value(int row, int col) const;
    void setValue(int row, int col, const QVariant& v);
    void setNull(int row, int col);
    void setInteger(int row, int col, qint32 v);
    void setUtf8(int row, int col, std::string_view s);

    size_t bytesUsed() const;

private:
    struct Column {
        bool isText = false;
        std::vector<qint32> ints;
        std::vector<quint32> offsets;
        std::vector<quint16> lengths;   // kNull marks a null text
        std::vector<bool> nulls;        // for integer columns
    };
    static constexpr quint16 kNull = 0xFFFF;

    std::vector<Column> m_cols;
    std::vector<quint32> m_ids;
    std::string m_arena;
};

} // namespace ds
