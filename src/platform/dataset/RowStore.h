// Rows kept column by column: whole numbers in blocks of 16-bit offsets where they lie close
// (PackedInts), texts as UTF8 in one arena, each after its length, with an offset per row,
// and texts that repeat from row to row (a name from a join) once each in a dictionary with
// a small index per row. Row ids, handed out in increasing
// order, are kept as runs of consecutive ids, so the change log finds rows again after
// deletions without an id per row. Nothing here is a QVariant, so a million rows stay small.
#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/PackedInts.h"

namespace ds {

enum class FieldType;
class Field;

// How a column is stored.
enum class ColumnKind { Integer, Text, RepeatedText };

// One cell as it is read: null, a whole number or UTF-8 text. The text points into the rows
// it was read from and stays valid until they change.
struct Cell {
    enum class Kind : quint8 { Null, Integer, Text };
    Kind kind = Kind::Null;
    qint32 integer = 0;
    std::string_view utf8;
    bool isNull() const { return kind == Kind::Null; }
};

class RowStore {
public:
    static ColumnKind kindOf(const Field& f);

    void setColumns(const std::vector<ColumnKind>& kinds);
    void clear();
    void reserve(size_t rows);
    // Gives back the room reserved beyond the rows held (after a load).
    void shrinkToFit();

    int rowCount() const { return m_rows; }
    quint32 rowId(int row) const;
    int rowOf(quint32 id) const;   // -1 when the row is gone
    // The first row whose column holds `v` (never a null), or -1.
    int find(int col, const QVariant& v) const;

    int appendRow(quint32 id);     // a row of nulls at the end; ids only grow
    void removeRow(int row);

    bool isNull(int row, int col) const;
    Cell cell(int row, int col) const;
    qint32 integer(int row, int col) const;
    std::string_view utf8(int row, int col) const;
    QVariant value(int row, int col) const;
    void setValue(int row, int col, const QVariant& v);
    void setNull(int row, int col);
    void setInteger(int row, int col, qint32 v);
    void setUtf8(int row, int col, std::string_view s);

    size_t bytesUsed() const;

    // A pass down one column for a find: each row of [first, end) whose mark is 0 and whose
    // cell passes `test` (a text as stored, a whole number as its decimal digits; a null
    // never) is marked 1. Rows marked otherwise are left alone. A text the column repeats
    // is tested once.
    using CellTest = std::function<bool(std::string_view)>;
    void markRows(int col, int first, int end, const CellTest& test, std::vector<char>& marks) const;

private:
    // The distinct texts of a repeated-text column; entry i has index i + 1 (0 is null).
    struct Dictionary {
        std::string arena;
        std::vector<quint32> offsets;
        std::vector<quint16> lengths;
        std::vector<quint32> table;   // open addressing: index, 0 when free
        quint32 last = 0;             // the last index handed out: rows often repeat it

        std::string_view text(quint32 index) const
        {
            return std::string_view(arena.data() + offsets[index - 1], lengths[index - 1]);
        }
        quint32 lookup(std::string_view s) const;   // 0 when absent
        quint32 intern(std::string_view s);
        size_t bytesUsed() const;
    };

    struct Column {
        ColumnKind kind = ColumnKind::Integer;
        PackedInts ints;
        std::vector<quint32> offsets;   // where a text's length is in the arena; kNullText for a null
        // Repeated texts: 16-bit indexes until there are too many texts, then 32-bit.
        bool wide = false;
        std::vector<quint16> narrow;
        std::vector<quint32> wideIndexes;
        Dictionary dict;

        quint32 index(size_t row) const { return wide ? wideIndexes[row] : narrow[row]; }
        void setIndex(size_t row, quint32 i);
    };
    // A stretch of rows whose ids count up by one from the first.
    struct Run {
        int firstRow;
        quint32 firstId;
    };
    static constexpr quint16 kNull = 0xFFFF;   // texts are shorter
    static constexpr quint32 kNullText = 0xFFFFFFFF;
    // A text's length before its bytes: one byte below 255, else 255 and two bytes.
    static constexpr unsigned char kLongText = 0xFF;

    std::string_view textAt(quint32 offset) const;
    void appendText(std::string_view s);

    size_t runAt(int row) const;

    std::vector<Column> m_cols;
    std::vector<Run> m_runs;
    int m_rows = 0;
    std::string m_arena;
};

} // namespace ds
