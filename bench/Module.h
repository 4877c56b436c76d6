// The data module over the benchmark database, as start-up makes it, installed as DmDados
// for the lifetime of a workload.
#pragma once

#include "data/UDados.h"

namespace bench {

struct Module {
    explicit Module(const db::ConnectParams& p) : dm(p, nullptr) { DmDados = &dm; }
    ~Module() { DmDados = nullptr; }
    TDmDados dm;

    // Types `rows` animals into the batch buffer (which Incluir has opened), tags counted on
    // from `nextTag`, their farms taken in turn among the first `farms`.
    void typeBatch(int rows, long long& nextTag, int farms)
    {
        for (int i = 0; i < rows; ++i) {
            if (i > 0)
                dm.cdsAnimalTemp->Append();
            dm.cdsAnimalTempTAG->setAsString(QString::number(nextTag++));
            dm.cdsAnimalTempFAZENDA->setAsInteger(1 + i % farms);
        }
        dm.cdsAnimalTemp->Post();
    }
};

} // namespace bench
