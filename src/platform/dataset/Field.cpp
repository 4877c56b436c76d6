/*
 * Reads, converts and writes the values of one field without storing any itself. Reads go through
 * value() to the dataset's current row, writes through setValue() to the dataset's assign().
 * coerce() is the type check: it returns null, a 32-bit number or a text within the field's size,
 * or throws DataSetError.
 */
#include "dataset/Field.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSetError.h"

#include <limits>

namespace ds {

Field::Field(ClientDataSet* dataSet, int index, QString fieldName, FieldType type, int size)
    : m_dataSet(dataSet), m_index(index), m_fieldName(std::move(fieldName)), m_type(type), m_size(size)
{
}

QVariant Field::value() const
{
    // While this is set, isNull(), asInteger() and asString() see the new value too, as they all
    // read through here.
    if (m_validating)
        return *m_validating;
    return m_dataSet->currentValue(m_index);
}

bool Field::isNull() const
{
    const QVariant v = value();
    return !v.isValid() || v.isNull();
}

int Field::asInteger() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return 0;
    if (m_type == FieldType::Integer)
        return v.toInt();
    bool ok = false;
    // A text field must hold a whole number: " 42 " gives 42, while "4x" or an empty text throws.
    const int n = v.toString().trimmed().toInt(&ok);
    if (!ok)
        throw DataSetError(QStringLiteral("'%1' não é um valor inteiro válido.").arg(v.toString()));
    return n;
}

QString Field::asString() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return QString();
    return m_type == FieldType::Integer ? QString::number(v.toInt()) : v.toString();
}

void Field::setValue(const QVariant& v)
{
    m_dataSet->assign(*this, v);
}

void Field::setAsString(const QString& v)
{
    setValue(QVariant(v));
}

QVariant Field::coerce(const QVariant& v) const
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    if (m_type == FieldType::Integer) {
        if (v.typeId() == QMetaType::Int)
            return v;   // a whole number typed as one, as a farm code is
        bool ok = false;
        qlonglong n = 0;
        if (v.typeId() == QMetaType::QString) {
            const QString text = v.toString().trimmed();
            if (text.isEmpty())
                return QVariant();
            n = text.toLongLong(&ok);
        } else {
            n = v.toLongLong(&ok);
        }
        if (!ok)
            throw DataSetError(QStringLiteral("'%1' não é um valor inteiro válido para o campo '%2'.")
                                   .arg(v.toString(), displayLabel()));
        // Parsed as 64 bits, so 3000000000 gets the message with the limits rather than the one
        // for text that is no number.
        if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
            throw DataSetError(QStringLiteral("O valor %1 está fora dos limites do campo '%2' (de %3 a %4).")
                                   .arg(n).arg(displayLabel())
                                   .arg(std::numeric_limits<qint32>::min())
                                   .arg(std::numeric_limits<qint32>::max()));
        return QVariant(qint32(n));
    }
    const QString text = v.toString();
    if (text.isEmpty())
        return QVariant();
    // size() counts UTF-16 units, never fewer than the characters, so only a text over the limit
    // by that count is converted. With size 10, nine letters and a two-unit emoji make 11 units
    // but 10 characters, and pass.
    if (m_size > 0 && text.size() > m_size && QStringView(text).toUcs4().size() > m_size)
        throw DataSetError(QStringLiteral("O campo '%1' aceita no máximo %2 caracteres.")
                               .arg(displayLabel()).arg(m_size));
    return QVariant(text);
}

} // namespace ds
