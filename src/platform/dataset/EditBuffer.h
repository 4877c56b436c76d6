// The row being edited or appended: a value per field as assigned, and whether anything was
// assigned since the row was taken up. Each text is also kept as UTF-8, so that the row reads
// as a Cell just as a stored row does, without a conversion per read.
#pragma once

#include <QVariant>
#include <string>
#include <vector>

#include "dataset/RowStore.h"

namespace ds {

class EditBuffer {
public:
    // Takes up a row: these values, nothing assigned yet.
    void load(std::vector<QVariant> values);
    // Lets the row go.
    void clear();
    void set(int field, const QVariant& value);

    bool modified() const { return m_modified; }
    const QVariant& value(int field) const { return m_values[size_t(field)]; }
    const std::vector<QVariant>& values() const { return m_values; }
    Cell cell(int field) const;

private:
    void encode(size_t field);

    std::vector<QVariant> m_values;
    std::vector<std::string> m_utf8;   // each text value as UTF-8; empty for the others
    bool m_modified = false;
};

} // namespace ds
