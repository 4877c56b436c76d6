#include "ui/Validators.h"
#include "dataset/Field.h"

#include <limits>

namespace ui {

WholeNumberValidator::WholeNumberValidator(const ds::Field& field, QObject* parent)
    : QValidator(parent)
{
    setField(field);
}

void WholeNumberValidator::setField(const ds::Field& field)
{
    // No length limit goes with it: a limit would cut a pasted number to another number;
    // validate refuses one with too many digits as a whole.
    m_int32 = field.dataType() == ds::FieldType::Integer;
    m_allowNegative = m_int32;
    m_maxDigits = m_int32 ? 10 : (field.size() > 0 ? field.size() : 15);
}

QValidator::State WholeNumberValidator::validate(QString& input, int&) const
{
    if (input.isEmpty())
        return Acceptable;
    qsizetype start = 0;
    if (input.front() == QLatin1Char('-')) {
        if (!m_allowNegative)
            return Invalid;
        start = 1;
    }
    const qsizetype digits = input.size() - start;
    if (digits > m_maxDigits)
        return Invalid;
    for (qsizetype i = start; i < input.size(); ++i)
        if (input[i] < QLatin1Char('0') || input[i] > QLatin1Char('9'))
            return Invalid;
    if (digits == 0)
        return Intermediate;
    if (m_int32) {
        bool ok = false;
        const qlonglong n = input.toLongLong(&ok);
        if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
            return Invalid;
    }
    return Acceptable;
}

QString WholeNumberValidator::fieldText(const QString& shown) const
{
    return m_int32 ? normalized(shown) : shown.trimmed();
}

QString WholeNumberValidator::normalized(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("-"))
        return QString();
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    return ok ? QString::number(n) : t;
}

qint64 WholeNumberValidator::valueOf(const QString& text)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

QValidator::State TextValidator::validate(QString& input, int& pos) const
{
    // Keys never carry control characters, but a paste may; and the length limit, which
    // counts UTF-16 units, can cut a character beyond 16 bits in half, which would reach
    // the database as '?'.
    QString out;
    out.reserve(input.size());
    qsizetype cursor = pos;
    for (qsizetype i = 0; i < input.size();) {
        const QChar c = input[i];
        qsizetype used = 1;
        QString piece;
        if (c.isHighSurrogate() && i + 1 < input.size() && input[i + 1].isLowSurrogate()) {
            used = 2;
            const char32_t cp = QChar::surrogateToUcs4(c, input[i + 1]);
            const char32_t shown = m_upper ? QChar::toUpper(cp) : cp;
            piece = QString::fromUcs4(&shown, 1);
        } else if (c.isSurrogate()) {
            // half of a character: dropped
        } else if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            while (i + used < input.size() && QStringView(u"\t\n\r").contains(input[i + used]))
                ++used;
            piece = QStringLiteral(" ");
        } else if (c.category() != QChar::Other_Control) {
            piece = m_upper ? c.toUpper() : c;
        }
        if (i + used <= pos)
            cursor += piece.size() - used;
        else if (i < pos)
            cursor = out.size() + piece.size();
        out += piece;
        i += used;
    }
    input = out;
    pos = int(qBound(qsizetype(0), cursor, out.size()));
    return Acceptable;
}

} // namespace ui
