/*
 * Words the refusals of saves and deletes, each function filling a name, tag or key into a fixed
 * sentence. They hold no state and show nothing: the caller picks the one that fits and displays
 * it. Several state that the list was reloaded or that the typed text was kept, so those things
 * must be true by the time the text is shown.
 */
#include "views/Refusals.h"

namespace refusals {

QString farmNotSaved(const QString& name)
{
    return QStringLiteral("A fazenda \"%1\" não foi gravada: outro usuário a alterou ou excluiu. "
                          "A lista foi recarregada com os dados gravados e o nome digitado foi mantido; "
                          "corrija-o e salve de novo, ou cancele.")
        .arg(name);
}

QString farmNotDeleted(const QString& name)
{
    return QStringLiteral("A fazenda \"%1\" não foi excluída: outro usuário a alterou ou excluiu. "
                          "A lista foi recarregada com os dados gravados; verifique e repita a exclusão.")
        .arg(name);
}

QString farmWithAnimals(const QString& name)
{
    // Speaks of no other user and no reload: the animals of the farm are the reason, and repeating
    // the delete would not help until they are moved or removed.
    return QStringLiteral("A fazenda \"%1\" não pode ser excluída, pois possui animais cadastrados. "
                          "Transfira os animais para outra fazenda ou exclua-os antes de excluir a fazenda.")
        .arg(name);
}

QString animalNotSaved(const QString& tag)
{
    return QStringLiteral("O animal de tag \"%1\" não foi gravado: outro usuário o alterou ou excluiu, "
                          "ou a fazenda informada não existe mais. "
                          "A lista foi recarregada com os dados gravados e o que foi digitado foi mantido; "
                          "corrija e salve de novo, ou cancele.")
        .arg(tag);
}

QString farmGone(int key)
{
    // Shown for a batch as well as for a single animal, so it holds only when no row was stored.
    return QStringLiteral("A fazenda %1 não existe mais; nada foi gravado. "
                          "Informe outra fazenda e salve novamente.")
        .arg(key);
}

QString animalNotDeleted(const QString& tag)
{
    return QStringLiteral("O animal de tag \"%1\" não foi excluído: outro usuário o alterou ou excluiu. "
                          "A lista foi recarregada com os dados gravados; verifique e repita a exclusão.")
        .arg(tag);
}

} // namespace refusals
