#include "Workloads.h"
#include "Bare.h"
#include "Measure.h"

#include <malloc.h>
#include <memory>

#include "Module.h"
#include "data/UDados.h"

namespace bench {

Timings loadAnimals(Context& c, long long rows)
{
    Module m(c.params);
    Bare bare(c.params.database, c.params.user, c.params.password);
    const int runs = rows > 100000 ? c.opt.runs : c.opt.shortRuns;
    const QString sql = m.dm.sqlAnimal->sql();   // the statement the provider runs

    // Every row, as what needs the whole list waits for it.
    const Timings t = compare(runs, [&] {
        m.dm.cdsAnimal->Close();
        m.dm.cdsAnimal->Open();
        m.dm.cdsAnimal->FetchAll();
    }, [&] { bare.selectAll(sql); });

    // Memory held by the open dataset: resident growth from closed to open.
    m.dm.cdsAnimal->Close();
    malloc_trim(0);
    const long long before = residentBytes();
    m.dm.cdsAnimal->Open();
    m.dm.cdsAnimal->FetchAll();
    const long long after = residentBytes();
    char extra[96];
    std::snprintf(extra, sizeof extra, " rss_per_row=%lld store_per_row=%zu", (after - before) / std::max(1LL, rows),
                  m.dm.cdsAnimal->bytesUsed() / size_t(std::max(1LL, rows)));
    report("load_animals", rows, t.app, t.base, extra);
    return t;
}

void loadFarms(Context& c)
{
    Module m(c.params);
    Bare bare(c.params.database, c.params.user, c.params.password);
    const QString sql = m.dm.sqlFazenda->sql();
    const Timings t = compare(c.opt.shortRuns, [&] {
        m.dm.cdsFazenda->Close();
        m.dm.cdsFazenda->Open();
    }, [&] { bare.selectAll(sql); });
    report("load_farms", c.opt.farms, t.app, t.base);
}

void farmLookup(Context& c)
{
    Module m(c.params);
    Bare bare(c.params.database, c.params.user, c.params.password);
    const int n = c.opt.lookups;
    ds::ClientDataSet* buffer = m.dm.cdsAnimalTemp;
    buffer->Append();
    // A tenth of a second each: more runs steady the medians.
    const Timings t = compare(c.opt.shortRuns, [&] {
        for (int i = 0; i < n; ++i)
            m.dm.cdsAnimalTempFAZENDA->setAsInteger(1 + i % c.opt.animalFarms);
    }, [&] { bare.farmLookups(n, c.opt.animalFarms); });
    buffer->Cancel();
    report("farm_lookup", n, t.app, t.base);
}

} // namespace bench
