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
// The paste with farm names instead of keys, against a bare fold and look-up.
Timings batchPasteNames(Context& c);
// Salvar of a batch with repeated tags answered "Salvar só as novas", against the plain
// Salvar of as many new rows.
Timings batchSaveNewOnly(Context& c);
// A batch of 40 saved on a database without the index on ANIMAL.TAG (dropped first).
Timings saveWithoutTagIndex(Context& c, long long rows);
void farmSave(Context& c);
// The draft of typed work: a paste and typing into the batch grid, drafts on against off.
void draftCost(Context& c);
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
// The program's backup against gbak -b; its restore, validation and count of a copy against
// gbak -c and the engine's validation.
Timings backupCopy(Context& c, long long rows);
Timings restoreVerify(Context& c, long long rows);
// The child process of the startup workload: "app" or "base".
int startupChild(int argc, char** argv, const QString& mode);
// 100,000 selected animals (half the list when smaller) moved to another farm, against a
// bare program that updates as many rows, found by key and old values, in one transaction.
void bulkTransfer(Context& c);
// "Animais por fazenda" from the menu to page 1 painted; its counts checked against a GROUP BY.
void herdReportFirstPage(Context& c);
// The rows a find shows, printed: from the menu entry to page 1 painted.
void printSelectionFirstPage(Context& c);
// Many operators at once on a private loopback server; workDir holds its files.
void serverLoad(Context& c, const QString& workDir);
// A bare process of server_load's baseline: --insert-child DATABASE BATCHES ROWS FARM FIRST_TAG.
int insertChild(int argc, char** argv);

} // namespace bench
