#include "views/DuplicateTags.h"
#include "views/ShortList.h"

namespace duplicates {

QString batchQuestion(const Found& found)
{
    QString text = found.tags.size() == 1
        ? QStringLiteral("Esta TAG se repete na grade ou já pertence a um animal cadastrado:\n")
        : QStringLiteral("Estas %1 TAGs se repetem na grade ou já pertencem a animais cadastrados:\n").arg(found.tags.size());
    text += shortlist::lines(found.tags.size(), [&](qsizetype i) {
        const QString& tag = found.tags[i];
        const bool repeated = found.repeated.contains(tag), stored = found.stored.contains(tag);
        const QString why = repeated && stored ? QStringLiteral("repetida na grade e já cadastrada")
            : repeated                         ? QStringLiteral("repetida na grade")
                                               : QStringLiteral("já cadastrada");
        return QStringLiteral("%1 (%2)").arg(tag, why);
    });
    return text + QStringLiteral("\n\nDeseja salvar mesmo assim?");
}

QString singleQuestion(const QString& tag, int otherId)
{
    return QStringLiteral("A TAG %1 já pertence ao animal de Id %2.\n\nDeseja salvar mesmo assim?").arg(tag).arg(otherId);
}

} // namespace duplicates
