#include "views/PastedAnimals.h"
#include "views/ShortList.h"

#include <QStringList>
#include <algorithm>
#include <limits>

namespace pasted {

namespace {

bool digitsOnly(QStringView s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool hasDigit(QStringView s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// What the operator typed, quoted, cut short when it is long.
QString quoted(QStringView s)
{
    constexpr int kShown = 20;
    return QStringLiteral("\"%1\"").arg(s.size() > kShown ? s.left(kShown).toString() + QStringLiteral("…") : s.toString());
}

// The fields of a line: split at tabs, else at ';', else at ','; trailing empty fields
// (a spreadsheet's empty columns) dropped.
QList<QStringView> fieldsOf(QStringView line)
{
    const QChar sep = line.contains(u'\t') ? u'\t' : line.contains(u';') ? u';' : u',';
    QList<QStringView> fields = line.split(sep);
    for (QStringView& f : fields)
        f = f.trimmed();
    while (fields.size() > 1 && fields.back().isEmpty())
        fields.removeLast();
    return fields;
}

QString lines(int n, const char* one, const char* many)
{
    return n == 1 ? QString::fromUtf8(one) : QString::fromUtf8(many).arg(n);
}

} // namespace

Block parse(const QString& text, int tagDigits)
{
    Block block;
    int number = 0;
    bool first = true;
    for (QStringView raw : QStringView(text).split(u'\n')) {
        ++number;
        QString line = raw.toString();
        line.remove(u'\r');
        if (line.trimmed().isEmpty())
            continue;
        const QList<QStringView> fields = fieldsOf(line);
        const bool header = first && !hasDigit(fields.front());
        first = false;
        if (header)
            continue;
        const auto refuse = [&](const QString& reason) { block.refused.push_back({number, reason}); };
        if (fields.size() > 2) {
            refuse(QStringLiteral("mais de dois campos (TAG e fazenda)"));
            continue;
        }
        const QStringView tag = fields.front();
        if (tag.isEmpty()) {
            refuse(QStringLiteral("sem TAG"));
            continue;
        }
        if (!digitsOnly(tag)) {
            refuse(QStringLiteral("a TAG %1 tem caracteres que não são dígitos").arg(quoted(tag)));
            continue;
        }
        if (tag.size() > tagDigits) {
            refuse(QStringLiteral("a TAG %1 tem mais de %2 dígitos").arg(quoted(tag)).arg(tagDigits));
            continue;
        }
        Animal a{number, tag.toString(), false, 0};
        if (fields.size() == 2 && !fields[1].isEmpty()) {
            bool ok = false;
            const qlonglong farm = digitsOnly(fields[1]) ? fields[1].toLongLong(&ok) : 0;
            if (!ok || farm > std::numeric_limits<qint32>::max()) {
                refuse(QStringLiteral("a fazenda %1 não é um código de fazenda").arg(quoted(fields[1])));
                continue;
            }
            a.hasFarm = true;
            a.farm = int(farm);
        }
        block.animals.push_back(std::move(a));
    }
    return block;
}

bool isBlock(const QString& text)
{
    int filled = 0;
    for (QStringView line : QStringView(text).split(u'\n'))
        if (!line.trimmed().isEmpty() && ++filled > 1)
            return true;
    return false;
}

QString unknownFarm(int farm)
{
    return QStringLiteral("a fazenda %1 não existe").arg(farm);
}

QString refusedNotice(int added, const std::vector<RefusedLine>& refused)
{
    QString text = lines(added, "1 linha foi incluída na grade.", "%1 linhas foram incluídas na grade.") + QLatin1Char(' ')
        + lines(int(refused.size()), "1 linha não foi incluída:", "%1 linhas não foram incluídas:") + QLatin1Char('\n');
    return text + shortlist::lines(qsizetype(refused.size()), [&](qsizetype i) {
        return QStringLiteral("linha %1: %2").arg(refused[size_t(i)].line).arg(refused[size_t(i)].reason);
    });
}

} // namespace pasted
