/*
 * Adds the context menu actions of the animal and farm lists and carries them out. gridAction ties
 * each action to a key, a condition and a guarded run. Transfer and deletion follow one path: take
 * the selected data rows, ask, let the data module act, and on a refusal reload the list and tell
 * why. Narrowing and printing work on the grid's own row order. The code goes through DmDados and
 * the global window pointers, so both have to be in place when an action runs.
 */
#include "views/HerdActions.h"
#include "data/UDados.h"
#include "reports/ShownRows.h"
#include "ui/Dialogs.h"
#include "ui/GridTools.h"
#include "ui/KeyActions.h"
#include "ui/OpenModal.h"
#include "ui/RowOrderModel.h"
#include "views/HerdNotices.h"
#include "views/ViewAnimal.h"
#include "views/ViewFazenda.h"

#include <QAction>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>
#include <optional>
#include <utility>

namespace herd {

namespace {

// Holds copies of the key and name, so the choice outlasts the picker and any later move in the
// farm list.
struct Farm {
    int id;
    QString name;
};

// The farm registry as a picker, starting on `initial`; the farm chosen, if any.
std::optional<Farm> pickFarm(int initial)
{
    std::optional<Farm> chosen;
    ui::openModal<TFrmFazenda>(
        FrmFazenda,
        [&](TFrmFazenda& w) {
            w.DisableAllMenu();
            w.btnSelecionar->setEnabled(true);
            w.FazendaInicial = initial;
        },
        [&](TFrmFazenda&, int result) {
            // An empty farm list has no current row to read, so confirming on one counts as no
            // choice.
            if (result == TBase::mrOk && !DmDados->cdsFazenda->IsEmpty())
                chosen = Farm{DmDados->cdsFazendaID->asInteger(), DmDados->cdsFazendaNOME->asString()};
        });
    return chosen;
}

// The list as stored after a refusal: read again, the current animal kept, and whole when
// it is narrowed (a narrowing looks at every row).
void reloadList(TFrmAnimal& w)
{
    ds::ClientDataSet* list = DmDados->cdsAnimal;
    // Comes before the test for narrowing, because it is the list just read again that may have to
    // be fetched to its end.
    list->Refresh();
    if (ui::GridTools::of(w.cxGrid1)->narrowed())
        list->FetchAll();
}

// The condition serves twice: it is handed to keyActions with the action, and it is tested again
// when the action fires, since the state may have changed by then.
QAction* gridAction(TBase& w, const QString& text, const QKeySequence& key, const std::function<bool()>& when,
                    const std::function<void()>& run)
{
    auto* a = new QAction(text, w.cxGrid1);
    a->setShortcut(key);
    // The key works while the focus is in the grid or in a child of it, such as a cell editor, and
    // not elsewhere in the window.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    w.cxGrid1->addAction(a);
    QObject::connect(a, &QAction::triggered, &w, [when, run] {
        if (when())
            ui::guarded(run);
    });
    w.keyActions()->addInside(w.cxGrid1, a, when);
    return a;
}

void transfer(TFrmAnimal& w)
{
    ui::GridTools* tools = ui::GridTools::of(w.cxGrid1);
    // Taken once, before the picker and the question open, so the number asked about and the
    // animals moved are the same. These are data rows, not positions in the sorted grid.
    const std::vector<int> rows = tools->selectedDataRows();
    if (rows.empty()) {
        ui::Dialogs::current().notice(QStringLiteral("Não existem registros para transferir. Verifique !"));
        return;
    }
    // The picker starts on the farm of the first selected animal, even when the selection spans
    // several farms.
    const std::optional<Farm> farm = pickFarm(DmDados->cdsAnimal->valueAt(rows.front(), DmDados->cdsAnimalFAZENDA->index()).toInt());
    if (!farm)
        return;
    if (!ui::Dialogs::current().confirm(transferQuestion(int(rows.size()), farm->name)))
        return;
    const HerdOutcome o = DmDados->moveAnimals(rows, farm->id);
    if (o.done()) {
        // Animals moved off the farm shown leave it.
        if (ui::GridTools::of(w.cxGrid1)->narrowed())
            w.cxGrid1->rowOrder()->reorder();
        return;
    }
    // The reload comes before the notice, so the list behind the message already shows what is
    // stored.
    reloadList(w);
    ui::Dialogs::current().notice(transferRefused(o));
}

void deleteSelected(TFrmAnimal& w)
{
    ui::GridTools* tools = ui::GridTools::of(w.cxGrid1);
    const std::vector<int> rows = tools->selectedDataRows();
    if (rows.empty()) {
        ui::Dialogs::current().notice(QStringLiteral("Não existem registros para excluir. Verifique !"));
        return;
    }
    // Declining leaves the rows and the list as they were.
    if (!ui::Dialogs::current().confirm(deleteQuestion(int(rows.size()))))
        return;
    const HerdOutcome o = DmDados->deleteAnimals(rows);
    if (o.done())
        return;
    // As with a refused transfer, the list is read again first. After a successful deletion it is
    // not reloaded here.
    reloadList(w);
    ui::Dialogs::current().notice(deleteRefused(o));
}

void printShown(TBase& w, ShownRowsReport::Table table)
{
    // The action's condition looks at the dataset, which can have rows while the find shows none
    // of them. This tests the rows shown.
    if (w.cxGrid1->rowOrder()->rowCount() == 0) {
        ui::Dialogs::current().notice(QStringLiteral("Não existem registros para imprimir. Verifique !"));
        return;
    }
    // The report reads the grid's order while it is previewed, and it lives until the modal
    // preview closes.
    ShownRowsReport report(*w.cxGrid1, table);
    report.preview();
}

// The list in browse mode, with rows.
bool browsingRows(const TBase& w)
{
    // Browse mode is read from the buttons: both "Sair" and "Incluir" have to be enabled. The null
    // and Active tests come before IsEmpty because the grid may have no open dataset.
    const ds::ClientDataSet* d = w.cxGrid1->dataSet();
    return w.btnSair->isEnabled() && w.btnIncluir->isEnabled() && d && d->Active() && !d->IsEmpty();
}

} // namespace

void narrowToFarm(TFrmAnimal& w, int farm, const QString& name)
{
    // Rows are matched by the farm's key; the name is just the label. Farm 7 without a name is
    // shown as "fazenda 7".
    ui::GridTools::of(w.cxGrid1)->setNarrowing(DmDados->cdsAnimalFAZENDA->index(), farm,
                                               name.isEmpty() ? QStringLiteral("fazenda %1").arg(farm) : name);
}

AnimalActions addAnimalActions(TFrmAnimal& w)
{
    AnimalActions a;
    ui::GridTools* tools = ui::GridTools::of(w.cxGrid1);
    // One action switches the narrowing on and off. Its condition also accepts a narrowed list
    // that is not in browse mode or has no rows, so the operator can get back to the whole list.
    a.soEstaFazenda = gridAction(
        w, QStringLiteral("Mostrar só esta fazenda"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F),
        [&w, tools] { return tools->narrowed() || browsingRows(w); },
        [&w, tools] {
            if (tools->narrowed()) {
                tools->clearNarrowing();
                return;
            }
            TDmDados* dm = DmDados;
            narrowToFarm(w, dm->cdsAnimalFAZENDA->asInteger(), dm->cdsAnimalNOME->asString());
        });
    a.soEstaFazenda->setCheckable(true);
    // The tick follows the grid, not the click: a checkable action flips by itself when triggered,
    // and the list can also be narrowed from the farm window.
    QObject::connect(w.cxGrid1->rowOrder(), &ui::RowOrderModel::countChanged, a.soEstaFazenda,
                     [act = a.soEstaFazenda, tools] { act->setChecked(tools->narrowed()); });
    a.transferir = gridAction(w, QStringLiteral("Transferir para outra fazenda…"), QKeySequence(Qt::CTRL | Qt::Key_T),
                              [&w] { return browsingRows(w); }, [&w] { transfer(w); });
    a.excluirSelecionados = gridAction(w, QStringLiteral("Excluir selecionados"),
                                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete),
                                       [&w] { return browsingRows(w); }, [&w] { deleteSelected(w); });
    a.imprimirLista = gridAction(w, QStringLiteral("Imprimir lista…"), QKeySequence(Qt::CTRL | Qt::Key_P),
                                 [&w] { return browsingRows(w); },
                                 [&w] { printShown(w, ShownRowsReport::Table::Animal); });
    return a;
}

FarmActions addFarmActions(TFrmFazenda& w)
{
    FarmActions a;
    // Not from a picker: the farm list is then a question asked by another window.
    const auto fromMenu = [&w] { return !w.btnSelecionar->isEnabled() && browsingRows(w); };
    // The farm is read before the animal window opens, because a picker used there closes and
    // reopens the same farm dataset.
    a.verAnimais = gridAction(w, QStringLiteral("Ver animais desta fazenda"), QKeySequence(Qt::CTRL | Qt::Key_G),
                              fromMenu, [] {
                                  const int farm = DmDados->cdsFazendaID->asInteger();
                                  const QString name = DmDados->cdsFazendaNOME->asString();
                                  // A farm picker opened from the animal list is a window of its
                                  // own; this list keeps its reference when it closes.
                                  TFrmFazenda* outer = std::exchange(FrmFazenda, nullptr);
                                  // The guard puts the pointer back when the modal window closes,
                                  // and also if opening it throws.
                                  const auto restore = qScopeGuard([outer] { FrmFazenda = outer; });
                                  ui::openModal<TFrmAnimal>(FrmAnimal, [&](TFrmAnimal& animals) {
                                      // After the list is read as the window shows.
                                      QTimer::singleShot(0, &animals, [&animals, farm, name] {
                                          // This runs from the event loop, outside the guard
                                          // around the action, so it needs one of its own. The key
                                          // and name are held by value, and the timer is dropped
                                          // if the window goes first.
                                          ui::guarded([&] { narrowToFarm(animals, farm, name); });
                                      });
                                  });
                              });
    // Printing is also offered in picker mode, since it does not leave the list or change the
    // choice.
    a.imprimirLista = gridAction(w, QStringLiteral("Imprimir lista…"), QKeySequence(Qt::CTRL | Qt::Key_P),
                                 [&w] { return browsingRows(w); },
                                 [&w] { printShown(w, ShownRowsReport::Table::Fazenda); });
    return a;
}

} // namespace herd
