// What every workload shares: the options, the database and the data module over it.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "db/Connection.h"

namespace bench {

struct Options {
    long long rows = 1000000;
    int farms = 100000;        // farms stored
    int animalFarms = 1000;    // farms the animals are spread over
    int batch = 10000;
    int lookups = 10000;
    int runs = 7;
    int shortRuns = 15;        // for workloads of under half a second
    bool quick = false;
    bool server = false;
    bool scaling = true;
    int operators = 0;         // server_load: 0 for its default
    int serverPort = 3061;     // server_load's private server
    bool chaos = false;        // server_load: the server killed and started again meanwhile
    bool noTagIndex = false;   // server_load: ANIMAL.TAG's index inactive, and none may be added
    QStringList only;
    QString shots;             // a folder: grab the animal window instead of timing
    QString database;          // the seeded database of `rows` animals, kept between runs
};

struct Context {
    Options opt;
    db::ConnectParams params;
    bool wants(const char* workload) const { return opt.only.isEmpty() || opt.only.contains(QLatin1String(workload)); }
};

} // namespace bench
