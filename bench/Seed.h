// A benchmark database: made in a temporary folder and filled on the engine side.
#pragma once

#include <QString>

#include "db/Connection.h"

namespace bench {

// Creates the database with Quorvel's schema.
void createDatabase(const db::ConnectParams& p);
// Adds farms 1..farms and animals 1..animals (animal i on farm 1 + i % animalFarms), and
// sets the generators past them.
void seed(const db::ConnectParams& p, int farms, int animalFarms, int animals);

} // namespace bench
