// A dataset's visible rows as they were at one moment, apart from the dataset: its cells read
// as cellAt() read them then, the row being edited included, on any thread and however the
// dataset changes afterwards. Taking one copies the stored columns' bytes and converts
// nothing, so that thousands of rows can be handed to a worker for little more than a memcpy.
#pragma once

#include "dataset/EditBuffer.h"
#include "dataset/RowStore.h"

namespace ds {

class RowsSnapshot {
public:
    int rowCount() const { return m_rows; }
    // As ClientDataSet::cellAt(); the text stays valid as long as the snapshot.
    Cell cellAt(int row, int field) const
    {
        if (row == m_editing)
            return m_buffer.cell(field);
        if (row < 0 || row >= m_store.rowCount())
            return {};
        return m_store.cell(row, field);
    }

private:
    friend class ClientDataSet;
    RowStore m_store;
    EditBuffer m_buffer;   // the row being edited or appended, if any
    int m_editing = -1;
    int m_rows = 0;
};

} // namespace ds
