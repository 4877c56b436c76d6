#include "Workloads.h"
#include "Bare.h"
#include "Measure.h"

#include <malloc.h>
#include <memory>

#include "Module.h"
#include "data/UDados.h"

namespace bench {

namespace {

const QString kAnimalSql = QStringLiteral("select a.*, f.nome\nfrom animal a left join fazenda f on f.id = a.fazenda\norder by a.id");
const QString kFarmSql = QStringLiteral("select * from fazenda\norder by id");

} // namespace

double loadAnimals(Context& c, long long rows)
{
    Module m(c.params);
    Bare bare(c.params.database, c.params.user, c.params.password);
    const int runs = rows > 100000 ? 3 : c.opt.runs;

    const double base = median(runs, [&] { bare.selectAll(kAnimalSql); });
    const double app = median(runs, [&] {
        m.dm.cdsAnimal->Close();
        m.dm.cdsAnimal->Open();
    });

    // Memory held by the open dataset: resident growth from closed to open.
    m.dm.cdsAnimal->Close();
    malloc_trim(0);
    const long long before = residentBytes();
    m.dm.cdsAnimal->Open();
    const long long after = residentBytes();
    char extra[96];
    std::snprintf(extra, sizeof extra, " rss_per_row=%lld store_per_row=%zu", (after - before) / std::max(1LL, rows),
                  m.dm.cdsAnimal->store().bytesUsed() / size_t(std::max(1LL, rows)));
    report("load_animals", rows, app, base, extra);
    return app;
}

void loadFarms(Context& c)
{
    Module m(c.params);
    Bare bare(c.params.database, c.params.user, c.params.password);
    const double base = median(c.opt.runs, [&] { bare.selectAll(kFarmSql); });
    const double app = median(c.opt.runs, [&] {
        m.dm.cdsFazenda->Close();
        m.dm.cdsFazenda->Open();
    });
    report("load_farms", c.opt.farms, app, base);
}

void farmLookup(Context& c)
{
    Module m(c.params);
    Bare bare(c.params.database, c.params.user, c.params.password);
    const int n = c.opt.lookups;
    const double base = median(c.opt.runs, [&] { bare.farmLookups(n, c.opt.animalFarms); });
    ds::ClientDataSet* buffer = m.dm.cdsAnimalTemp;
    buffer->Append();
    const double app = median(c.opt.runs, [&] {
        for (int i = 0; i < n; ++i)
            m.dm.cdsAnimalTempFAZENDA->setAsInteger(1 + i % c.opt.animalFarms);
    });
    buffer->Cancel();
    report("farm_lookup", n, app, base);
}

} // namespace bench
