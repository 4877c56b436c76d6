/*
 * Puts together the Portuguese sentences shown around a bulk move or delete: two questions that
 * carry a count and two refusals that carry a reason. The questions take their count from
 * animals(), so number format and plural are settled in one place. The refusals set the text from
 * why() inside a fixed sentence. Nothing here keeps state or opens a window.
 */
#include "views/HerdNotices.h"
#include "data/HerdOutcome.h"

#include <QLocale>

namespace herd {

namespace {

// Which animal stopped the work, and why.
QString why(const HerdOutcome& o)
{
    const QString which = QStringLiteral("o animal de tag \"%1\" (Id %2)").arg(o.tag).arg(o.animal);
    switch (o.kind) {
    case HerdOutcome::Kind::RowGone:
        return which + QStringLiteral(" foi excluído por outro usuário depois que a lista foi lida");
    case HerdOutcome::Kind::RowChanged:
        return which + QStringLiteral(" foi alterado por outro usuário depois que a lista foi lida");
    case HerdOutcome::Kind::FarmGone:
        return QStringLiteral("a fazenda %1 foi excluída por outro usuário").arg(o.farm);
    case HerdOutcome::Kind::Done:
        break;
    }
    // Done has no reason to give, so the refusals are meant for the other three kinds.
    return QString();
}

} // namespace

QString animals(int n)
{
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    // The locale is fixed, so the grouping does not follow the machine's settings. Just 1 takes
    // the singular: 0 gives "0 animais".
    return br.toString(n) + (n == 1 ? QStringLiteral(" animal") : QStringLiteral(" animais"));
}

QString transferQuestion(int n, const QString& farm)
{
    return QStringLiteral("Transferir %1 para a fazenda %2?").arg(animals(n), farm);
}

QString deleteQuestion(int n)
{
    return QStringLiteral("Excluir %1?").arg(animals(n));
}

QString transferRefused(const HerdOutcome& o)
{
    return QStringLiteral("Nenhum animal foi transferido: %1. "
                          "A lista foi recarregada com os dados gravados; verifique e repita a transferência.")
        .arg(why(o));
}

QString deleteRefused(const HerdOutcome& o)
{
    return QStringLiteral("Nenhum animal foi excluído: %1. "
                          "A lista foi recarregada com os dados gravados; verifique e repita a exclusão.")
        .arg(why(o));
}

} // namespace herd
