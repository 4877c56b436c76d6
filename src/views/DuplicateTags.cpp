/*
 * Puts together the Portuguese texts shown when tags repeat, choosing singular or plural by the
 * counts. Nothing is looked up or stored here: the batch texts work from a Found that was filled
 * beforehand, and batchQuestion takes the reason beside each tag from whyRepeated.
 */
#include "views/DuplicateTags.h"
#include "views/ShortList.h"

#include <QLocale>

namespace duplicates {

QString batchQuestion(const Found& found)
{
    // The count is filled in before the tags are appended, so a percent sign in a tag is not taken
    // for a placeholder.
    QString text = found.tags.size() == 1
        ? QStringLiteral("Esta TAG se repete na grade ou já pertence a um animal cadastrado:\n")
        : QStringLiteral("Estas %1 TAGs se repetem na grade ou já pertencem a animais cadastrados:\n").arg(found.tags.size());
    text += shortlist::lines(found.tags.size(), [&](qsizetype i) {
        const QString& tag = found.tags[i];
        return QStringLiteral("%1 (%2)").arg(tag, whyRepeated(found, tag));
    });
    return text + QStringLiteral("\n\nDeseja salvar mesmo assim?");
}

// The order must match BatchAnswer, whose values 0, 1 and 2 are positions in this list.
QStringList batchAnswers()
{
    return {QStringLiteral("Sim"), QStringLiteral("Não"), QStringLiteral("Salvar só as novas")};
}

// Expects a tag from one of the two lists; one found in neither would read "já cadastrada".
QString whyRepeated(const Found& found, const QString& tag)
{
    const bool repeated = found.repeated.contains(tag), stored = found.stored.contains(tag);
    return repeated && stored ? QStringLiteral("repetida na grade e já cadastrada")
        : repeated            ? QStringLiteral("repetida na grade")
                              : QStringLiteral("já cadastrada");
}

// Both counts are written the Brazilian way, so 12000 reads "12.000". A count of zero takes the
// plural.
QString newOnlyStored(int stored, int kept)
{
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    const QString done = stored == 1 ? QStringLiteral("1 registro novo foi gravado.")
                                     : QStringLiteral("%1 registros novos foram gravados.").arg(br.toString(stored));
    const QString left = kept == 1 ? QStringLiteral("1 registro com TAG repetida ficou na grade, marcado.")
                                   : QStringLiteral("%1 registros com TAG repetida ficaram na grade, marcados.").arg(br.toString(kept));
    return done + QLatin1Char(' ') + left;
}

QString singleQuestion(const QString& tag, int otherId)
{
    return QStringLiteral("A TAG %1 já pertence ao animal de Id %2.\n\nDeseja salvar mesmo assim?").arg(tag).arg(otherId);
}

} // namespace duplicates
