// Copies a select's current row into a RowStore, field by field: each field takes the
// statement's column of its name, and a field with no such column stays null. Row ids come
// from the dataset's one counter, so a row's id is unique in whichever store it arrives.
#pragma once

#include <QtGlobal>
#include <memory>
#include <vector>

namespace db { class Statement; }

namespace ds {

class Field;
class RowStore;

class RowCopy {
public:
    RowCopy(const std::vector<std::unique_ptr<Field>>& fields, const db::Statement& st, quint32& nextRowId);

    // Appends the statement's current row to `to`.
    void append(RowStore& to, const db::Statement& st) const;

private:
    struct Column {
        int source;   // the statement's column, -1 when it has none
        bool integer;
    };
    std::vector<Column> m_columns;
    quint32* m_nextRowId;
};

} // namespace ds
