#include "ui/Validators.h"

#include <limits>

namespace ui {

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

QValidator::State UpperCaseValidator::validate(QString& input, int&) const
{
    // Letter by letter, so the length and the cursor stay as they were.
    for (QChar& c : input)
        c = c.toUpper();
    return Acceptable;
}

} // namespace ui
