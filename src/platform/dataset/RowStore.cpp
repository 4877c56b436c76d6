#include "dataset/RowStore.h"
#include "dataset/Field.h"
#include "dataset/DataSetError.h"

#include <algorithm>
#include <cstring>

namespace ds {

void RowStore::setColumns(const std::vector<FieldType>& types)
{
    m_cols.assign(types.size(), Column());
    for (size_t i = 0; i < types.size(); ++i)
        m_cols[i].isText = types[i] == FieldType::String;
    clear();
}

void RowStore::clear()
{
    for (Column& c : m_cols) {
        c.ints.clear();   c.ints.shrink_to_fit();
        c.offsets.clear(); c.offsets.shrink_to_fit();
        c.lengths.clear(); c.lengths.shrink_to_fit();
        c.nulls.clear();  c.nulls.shrink_to_fit();
    }
    m_ids.clear();
    m_ids.shrink_to_fit();
    m_arena.clear();
    m_arena.shrink_to_fit();
}

void RowStore::reserve(size_t rows)
{
    m_ids.reserve(rows);
    for (Column& c : m_cols) {
        if (c.isText) {
            c.offsets.reserve(rows);
            c.lengths.reserve(rows);
        } else {
            c.ints.reserve(rows);
            c.nulls.reserve(rows);
        }
    }
}

int RowStore::rowOf(quint32 id) const
{
    // Ids grow with the rows, and rows are only appended or removed, so ids stay sorted.
    auto it = std::lower_bound(m_ids.begin(), m_ids.end(), id);
    return (it != m_ids.end() && *it == id) ? int(it - m_ids.begin()) : -1;
}

int RowStore::find(int col, const QVariant& v) const
{
    if (!v.isValid() || v.isNull())
        return -1;
    const Column& c = m_cols[size_t(col)];
    const int rows = rowCount();
    if (c.isText) {
        const QByteArray wanted = v.toString().toUtf8();
        const std::string_view w(wanted.constData(), size_t(wanted.size()));
        for (int r = 0; r < rows; ++r)
            if (c.lengths[size_t(r)] != kNull && utf8(r, col) == w)
                return r;
        return -1;
    }
    bool ok = false;
    const qlonglong wanted = v.toLongLong(&ok);
    if (!ok)
        return -1;
    for (int r = 0; r < rows; ++r)
        if (c.ints[size_t(r)] == wanted && !c.nulls[size_t(r)])
            return r;
    return -1;
}

int RowStore::appendRow(quint32 id)
{
    m_ids.push_back(id);
    for (Column& c : m_cols) {
        if (c.isText) {
            c.offsets.push_back(0);
            c.lengths.push_back(kNull);
        } else {
            c.ints.push_back(0);
            c.nulls.push_back(true);
        }
    }
    return int(m_ids.size()) - 1;
}

void RowStore::removeRow(int row)
{
    m_ids.erase(m_ids.begin() + row);
    for (Column& c : m_cols) {
        if (c.isText) {
            c.offsets.erase(c.offsets.begin() + row);
            c.lengths.erase(c.lengths.begin() + row);
        } else {
            c.ints.erase(c.ints.begin() + row);
            c.nulls.erase(c.nulls.begin() + row);
        }
    }
}

bool RowStore::isNull(int row, int col) const
{
    const Column& c = m_cols[size_t(col)];
    return c.isText ? c.lengths[size_t(row)] == kNull : bool(c.nulls[size_t(row)]);
}

qint32 RowStore::integer(int row, int col) const
{
    return m_cols[size_t(col)].ints[size_t(row)];
}

std::string_view RowStore::utf8(int row, int col) const
{
    const Column& c = m_cols[size_t(col)];
    const quint16 len = c.lengths[size_t(row)];
    if (len == kNull)
        return {};
    return std::string_view(m_arena.data() + c.offsets[size_t(row)], len);
}

QVariant RowStore::value(int row, int col) const
{
    if (isNull(row, col))
        return QVariant();
    if (m_cols[size_t(col)].isText) {
        const std::string_view s = utf8(row, col);
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    return QVariant(integer(row, col));
}

void RowStore::setNull(int row, int col)
{
    Column& c = m_cols[size_t(col)];
    if (c.isText)
        c.lengths[size_t(row)] = kNull;
    else
        c.nulls[size_t(row)] = true;
}

void RowStore::setInteger(int row, int col, qint32 v)
{
    Column& c = m_cols[size_t(col)];
    c.ints[size_t(row)] = v;
    c.nulls[size_t(row)] = false;
}

void RowStore::setUtf8(int row, int col, std::string_view s)
{
    if (s.size() >= kNull)
        throw DataSetError(QStringLiteral("Texto longo demais para o campo."));
    if (m_arena.size() + s.size() > UINT32_MAX)
        throw DataSetError(QStringLiteral("Memória de textos esgotada."));
    Column& c = m_cols[size_t(col)];
    // Texts up to the length already there are rewritten in place; longer ones go to the end.
    const quint16 old = c.lengths[size_t(row)];
    if (old != kNull && s.size() <= old) {
        std::memcpy(m_arena.data() + c.offsets[size_t(row)], s.data(), s.size());
    } else {
        c.offsets[size_t(row)] = quint32(m_arena.size());
        m_arena.append(s.data(), s.size());
    }
    c.lengths[size_t(row)] = quint16(s.size());
}

void RowStore::setValue(int row, int col, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        setNull(row, col);
    } else if (m_cols[size_t(col)].isText) {
        const QByteArray bytes = v.toString().toUtf8();
        setUtf8(row, col, std::string_view(bytes.constData(), size_t(bytes.size())));
    } else {
        setInteger(row, col, v.toInt());
    }
}

size_t RowStore::bytesUsed() const
{
    size_t n = m_ids.capacity() * sizeof(quint32) + m_arena.capacity();
    for (const Column& c : m_cols)
        n += c.ints.capacity() * sizeof(qint32) + c.offsets.capacity() * sizeof(quint32)
           + c.lengths.capacity() * sizeof(quint16) + c.nulls.capacity() / 8;
    return n;
}

} // namespace ds
