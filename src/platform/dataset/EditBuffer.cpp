/*
 * Holds the edited row in two parallel vectors, the values as assigned and their UTF-8 texts.
 * load() and set() store a value and encode it at once, so cell() converts no text. load() alone
 * sizes both vectors: set(), value() and cell() need a row loaded and a field index within it.
 */
#include "dataset/EditBuffer.h"

#include <QStringEncoder>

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
    std::string& utf8 = m_utf8[field];
    if (v.typeId() != QMetaType::QString) {
        utf8.clear();
        return;
    }
    // Straight into the string kept for the field, whose room a field typed again reuses.
    const QString& text = *static_cast<const QString*>(v.constData());
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // requiredSpace() is an upper bound, so the string is made that large, filled, then cut where
    // the encoder stopped: "São" ends up as 4 bytes.
    utf8.resize(size_t(encoder.requiredSpace(text.size())));
    char* end = encoder.appendToBuffer(utf8.data(), text);
    utf8.resize(size_t(end - utf8.data()));
    if (encoder.hasError()) {
        // A lone surrogate: toUtf8's own replacement, whatever the encoder's is.
        const QByteArray b = text.toUtf8();
        utf8.assign(b.constData(), size_t(b.size()));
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
