/*
 * Runs the farm window as a modal picker and copies the chosen farm into the two fields passed in.
 * The first callback prepares the window and reads the farms afresh; the second gets the result
 * and writes only on mrOk.
 */
#include "views/FarmPicker.h"
#include "data/UDados.h"
#include "ui/OpenModal.h"
#include "views/RuleNotices.h"
#include "views/ViewFazenda.h"

#include <QToolButton>

void SelecionarFazenda(ds::Field& AFazenda, ds::Field& ANome)
{
    ui::openModal<TFrmFazenda>(
        FrmFazenda,
        [&](TFrmFazenda& w) {
            w.DisableAllMenu();
            w.btnSelecionar->setEnabled(true);
            // Taken from the target row before the farm list is reopened, so the picker can start
            // on the farm already there.
            w.FazendaInicial = AFazenda.asInteger();
            DmDados->cdsFazenda->Close();
            DmDados->cdsFazenda->Open();
        },
        [&](TFrmFazenda&, int result) {
            if (result != TBase::mrOk)
                return;
            // The key first: its lookup may refuse it; the name the operator saw comes last.
            tellRuleRefusals(*DmDados);
            AFazenda.setAsInteger(DmDados->cdsFazendaID->asInteger());
            ANome.setAsString(DmDados->cdsFazendaNOME->asString());
        });
}
