// A batch typed into the animal window for the tests that cut its save off: Incluir, then
// `rows` buffer rows of farm 1 with tags from 1000.
#pragma once

#include <QString>
#include <QToolButton>

#include "data/UDados.h"
#include "views/ViewAnimal.h"

inline void fillBatch(TFrmAnimal& w, int rows)
{
    w.btnIncluir->click();
    ds::ClientDataSet* buffer = DmDados->cdsAnimalTemp;
    for (int r = 0; r < rows; ++r) {
        if (r > 0)
            buffer->Append();
        DmDados->cdsAnimalTempTAG->setAsString(QString::number(1000 + r));
        DmDados->cdsAnimalTempFAZENDA->setAsInteger(1);
    }
    buffer->Post();
}
