// A long list in a notice or a question: the first 20 lines, then "e mais N" for the rest,
// so that the box stays on the screen whatever the number.
#pragma once

#include <QString>
#include <algorithm>

namespace shortlist {

constexpr int kListed = 20;

// Each of the first kListed of `count` lines, made by line(i), on a line of its own after
// a line break; then "e mais N" when some are left out.
template <class Line>
QString lines(qsizetype count, Line line)
{
    QString text;
    const qsizetype shown = std::min<qsizetype>(kListed, count);
    for (qsizetype i = 0; i < shown; ++i)
        text += QLatin1Char('\n') + line(i);
    if (count > shown)
        text += QStringLiteral("\ne mais %1").arg(count - shown);
    return text;
}

} // namespace shortlist
