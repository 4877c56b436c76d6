// The data module over the benchmark database, as start-up makes it, installed as DmDados
// for the lifetime of a workload.
#pragma once

#include "data/UDados.h"

namespace bench {

struct Module {
    explicit Module(const db::ConnectParams& p) : dm(p, nullptr) { DmDados = &dm; }
    ~Module() { DmDados = nullptr; }
    TDmDados dm;
};

} // namespace bench
