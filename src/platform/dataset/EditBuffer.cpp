#include "dataset/EditBuffer.h"

namespace ds {

void EditBuffer::load(std::vector<QVariant> values)
{
    m_values = std::move(values);
    m_utf8.assign(m_values.size(), std::string());
    for (size_t i = 0; i < m_values.size(); ++i)
        encode(i);
    m_modified = false;
}

void EditBuffer::clear()
{
    m_values.clear();
    m_utf8.clear();
    m_modified = false;
}

void EditBuffer::set(int field, const QVariant& value)
{
    m_values[size_t(field)] = value;
    encode(size_t(field));
    m_modified = true;
}

void EditBuffer::encode(size_t field)
{
    const QVariant& v = m_values[field];
    if (v.typeId() == QMetaType::QString) {
        const QByteArray b = v.toString().toUtf8();
        m_utf8[field].assign(b.constData(), size_t(b.size()));
    } else {
        m_utf8[field].clear();
    }
}

Cell EditBuffer::cell(int field) const
{
    const QVariant& v = m_values[size_t(field)];
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QString)
        return {Cell::Kind::Text, 0, m_utf8[size_t(field)]};
    return {Cell::Kind::Integer, v.toInt(), {}};
}

} // namespace ds
