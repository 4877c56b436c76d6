/*
 * Turns pasted text into animals and refused lines in one pass, and words the notices about what
 * was refused. parse() splits a line with fieldsOf(), lets columnsNamed() set the column order
 * from a leading header, then checks tag and farm. A line ends up as one animal or as one refusal
 * with its line number, unless it is blank or the header. Whether a farm exists is not known here,
 * so callers add their own refusals with the texts below and pass the whole list to
 * refusedNotice().
 */
#include "views/PastedAnimals.h"
#include "views/ShortList.h"

#include "ui/TextFold.h"

#include <QStringList>
#include <algorithm>
#include <limits>
#include <optional>

namespace pasted {

namespace {

bool digitsOnly(QStringView s)
{
    // Plain 0 to 9, since QChar's own digit test also accepts the digits of other scripts. The
    // empty text is ruled out first because all_of is true for it.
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
    // A single tab decides for the whole line: "12<tab>A;B" gives "12" and "A;B".
    const QChar sep = line.contains(u'\t') ? u'\t' : line.contains(u';') ? u';' : u',';
    QList<QStringView> fields = line.split(sep);
    for (QStringView& f : fields)
        f = f.trimmed();
    // The first field stays even when it is empty, so callers get at least one: ";;" leaves one
    // empty field.
    while (fields.size() > 1 && fields.back().isEmpty())
        fields.removeLast();
    return fields;
}

// Where the fields of a line are: by the header's names, else the tag and then the farm.
struct Columns {
    int tag = 0;
    int farm = 1;    // a key, or a name
    int name = -1;   // a name
    int count = 2;
};

// The columns a header names (TAG, Fazenda, Nome in any order, case and accents aside), or
// none when it names other things.
std::optional<Columns> columnsNamed(const QList<QStringView>& fields)
{
    // Starting at -1 lets the loop spot a repeated name as well as an unknown one; either rejects
    // the whole header. "Nome;TAG" gives name 0, tag 1, no farm and a count of 2.
    Columns c{-1, -1, -1, int(fields.size())};
    for (int i = 0; i < fields.size(); ++i) {
        const QString word = ui::foldText(fields[i]);
        int* column = word == u"tag" ? &c.tag : word == u"fazenda" ? &c.farm : word == u"nome" ? &c.name : nullptr;
        if (!column || *column >= 0)
            return std::nullopt;
        *column = i;
    }
    if (c.tag < 0)
        return std::nullopt;
    // A lone "TAG": the farm may still follow it.
    return c.farm < 0 && c.name < 0 ? Columns{} : c;
}

QString lines(int n, const char* one, const char* many)
{
    return n == 1 ? QString::fromUtf8(one) : QString::fromUtf8(many).arg(n);
}

} // namespace

Block parse(const QString& text, int tagDigits, int nameChars)
{
    Block block;
    int number = 0;
    bool first = true;
    Columns columns;
    for (QStringView raw : QStringView(text).split(u'\n')) {
        ++number;
        QString line = raw.toString();
        line.remove(u'\r');
        if (line.trimmed().isEmpty())
            continue;
        // The fields are views into `line`, which ends with this turn of the loop, so what is kept
        // in the block is copied with toString().
        const QList<QStringView> fields = fieldsOf(line);
        // Only the first filled line can be a header, and one digit in it makes it data.
        const bool header = first && std::none_of(fields.begin(), fields.end(), hasDigit);
        first = false;
        if (header) {
            if (const std::optional<Columns> named = columnsNamed(fields))
                columns = *named;
            continue;
        }
        const auto refuse = [&](const QString& reason) { block.refused.push_back({number, reason}); };
        // Trailing empty fields are gone by now, so "123;5;;" passes as two fields.
        if (fields.size() > columns.count) {
            refuse(columns.count == 2 ? QStringLiteral("mais de dois campos (TAG e fazenda)")
                                      : QStringLiteral("mais campos do que as colunas do cabeçalho"));
            continue;
        }
        // A column the header lacks (-1) and a field the line is too short to have both read as
        // empty, that is, not given.
        const auto field = [&](int c) { return c >= 0 && c < fields.size() ? fields[c] : QStringView(); };
        const QStringView tag = field(columns.tag);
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
        Animal a{number, tag.toString(), false, 0, {}};
        // The key column first; a name column serves where it is empty.
        QStringView farm = field(columns.farm);
        // With "TAG;Fazenda;Nome" as header, "77;12" gives the key 12 and "77;Boa Vista" a name,
        // while "77;;900" takes "900" as a name although it is all digits.
        bool byName = !farm.isEmpty() && !digitsOnly(farm);
        if (farm.isEmpty() && !field(columns.name).isEmpty()) {
            farm = field(columns.name);
            byName = true;
        }
        if (!farm.isEmpty()) {
            a.hasFarm = true;
            if (byName) {
                if (farm.size() > nameChars) {
                    refuse(QStringLiteral("o nome da fazenda %1 tem mais de %2 caracteres").arg(quoted(farm)).arg(nameChars));
                    continue;
                }
                a.farmName = farm.toString();
            } else {
                bool ok = false;
                const qlonglong key = farm.toLongLong(&ok);
                // A number too long for qlonglong clears ok; 2147483648 converts but is above the
                // limit. What passes fits the cast to int below.
                if (!ok || key > std::numeric_limits<qint32>::max()) {
                    refuse(QStringLiteral("a fazenda %1 não é um código de fazenda").arg(quoted(farm)));
                    continue;
                }
                a.farm = int(key);
            }
        }
        block.animals.push_back(std::move(a));
    }
    return block;
}

bool isBlock(const QString& text)
{
    // Stops at the second filled line. A single value copied with its line break, "123\n", is no
    // block.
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

QString unknownFarmName(const QString& name)
{
    return QStringLiteral("fazenda não encontrada: %1").arg(quoted(name));
}

QString ambiguousFarmName(const QString& name)
{
    return QStringLiteral("mais de uma fazenda com este nome: %1").arg(quoted(name));
}

QString refusedNotice(int added, const std::vector<RefusedLine>& refused)
{
    QString text = lines(added, "1 linha foi incluída na grade.", "%1 linhas foram incluídas na grade.") + QLatin1Char(' ')
        + lines(int(refused.size()), "1 linha não foi incluída:", "%1 linhas não foram incluídas:") + QLatin1Char('\n');
    // Each listed line starts with a line break and the text above already ends with one, so a
    // blank line parts the counts from the list.
    return text + shortlist::lines(qsizetype(refused.size()), [&](qsizetype i) {
        return QStringLiteral("linha %1: %2").arg(refused[size_t(i)].line).arg(refused[size_t(i)].reason);
    });
}

} // namespace pasted
