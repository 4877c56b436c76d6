// The benchmark's workloads: each times the application against its baseline and prints
// one line. They share one seeded database.
#pragma once

#include "Context.h"
#include "Measure.h"

namespace bench {

Timings loadAnimals(Context& c, long long rows);
void loadFarms(Context& c);
void farmLookup(Context& c);
// Batches of 40 rows and of opt.batch rows; answers the larger.
Timings batchSave(Context& c, long long rows);
Timings batchPaste(Context& c);
// A batch of 40 saved on a database without the index on ANIMAL.TAG (dropped first).
Timings saveWithoutTagIndex(Context& c, long long rows);
void farmSave(Context& c);
Timings reportPaginate(Context& c, long long rows);
Timings reportFirstPage(Context& c, long long rows);
Timings openAnimals(Context& c, long long rows);
// The animal window opened from the menu, grabbed 0.1 s, 0.5 s and 5 s after the click and
// after Ctrl+F and a key; then the animal listing, grabbed as it opens.
void animalWindowShots(Context& c, const QString& folder);
void reportPdf(Context& c);
void gridScroll(Context& c);
void gridFind(Context& c);
// Ctrl+F on the animal grid to the first keystroke answered.
void findOpen(Context& c);
void gridSort(Context& c);
void exportCsv(Context& c);
void startup(Context& c);
// The child process of the startup workload: "app" or "base".
int startupChild(int argc, char** argv, const QString& mode);
// Many operators at once on a private loopback server; workDir holds its files.
void serverLoad(Context& c, const QString& workDir);
// A bare process of server_load's baseline: --insert-child DATABASE BATCHES ROWS FARM FIRST_TAG.
int insertChild(int argc, char** argv);

} // namespace bench
