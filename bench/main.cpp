// quorvel-bench: times what the operator waits for against bare programs on the same
// library, on a database it seeds itself, and prints one line per workload.
//
//   quorvel-bench [--rows N] [--quick] [--server] [--operators N] [--port N] [--chaos] [--no-tag-index] [--no-scaling]
//                 [--shots DIR] [--database FILE] [workload ...]
//
// --database FILE: the database of --rows animals is FILE, made and seeded when it does not
// exist and kept afterwards; a later run on the same FILE skips the seeding (a run naming no
// known workload only seeds). The workloads that write leave their changes in it.
// server_load runs with --server or --quick, or when named; it starts its own server on --port.
// --chaos: server_load once, while its server is killed (SIGKILL) and started again three times.
// --no-tag-index: server_load on databases whose index on ANIMAL.TAG is inactive, an index
// of that name in the way, so the operators' programs cannot add one.
// --shots DIR: only opens the animal window from the menu and saves what it shows 0.1 s,
// 0.5 s and 5 s after the click, then after Ctrl+F and a first key; then the animal listing
// 0.1 s, 0.5 s and 1.5 s after its click, and the two per-farm listings 0.1 s, 0.5 s and 4 s after theirs
// (run it under xvfb-run with QT_QPA_PLATFORM=xcb).
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <string>

#include "Context.h"
#include "Seed.h"
#include "Workloads.h"
#include "ui/Dialogs.h"

namespace {

// The benchmark answers every box silently.
class SilentDialogs : public ui::Dialogs {
public:
    void notice(const QString&) override {}
    bool confirm(const QString&) override { return true; }
    void error(const QString& text) override { std::fprintf(stderr, "error: %s\n", qPrintable(text)); }
};

bench::Options parse(const QStringList& args)
{
    bench::Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--rows") && i + 1 < args.size())
            o.rows = args[++i].toLongLong();
        else if (a == QLatin1String("--quick"))
            o.quick = true;
        else if (a == QLatin1String("--server"))
            o.server = true;
        else if (a == QLatin1String("--operators") && i + 1 < args.size())
            o.operators = args[++i].toInt();
        else if (a == QLatin1String("--port") && i + 1 < args.size())
            o.serverPort = args[++i].toInt();
        else if (a == QLatin1String("--chaos"))
            o.chaos = true;
        else if (a == QLatin1String("--no-tag-index"))
            o.noTagIndex = true;
        else if (a == QLatin1String("--no-scaling"))
            o.scaling = false;
        else if (a == QLatin1String("--shots") && i + 1 < args.size())
            o.shots = args[++i];
        else if (a == QLatin1String("--database") && i + 1 < args.size())
            o.database = args[++i];
        else
            o.only << a;
    }
    if (o.quick) {
        o.rows = std::min<long long>(o.rows, 20000);
        o.farms = 2000;
        o.animalFarms = 200;
        o.batch = 1000;
        o.lookups = 2000;
        o.runs = 3;
        o.shortRuns = 5;
    }
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--startup-child")
        return bench::startupChild(argc, argv, QString::fromLatin1(argv[2]));
    if (argc > 1 && std::string(argv[1]) == "--insert-child")
        return bench::insertChild(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SilentDialogs dialogs;
    ui::Dialogs::install(&dialogs);

    bench::Context c;
    c.opt = parse(app.arguments());
    QTemporaryDir dir(QStringLiteral("/tmp/quorvel-bench-XXXXXX"));
    c.params.user = qEnvironmentVariable("ISC_USER", QStringLiteral("sysdba"));
    c.params.password = qEnvironmentVariable("ISC_PASSWORD");
    // A database of its own for each size, made and filled afresh.
    QString file;
    const auto useDatabase = [&](long long animals) {
        if (!file.isEmpty() && file != c.opt.database)
            QFile::remove(file);   // the larger one is done with
        const bool kept = !c.opt.database.isEmpty() && animals == c.opt.rows;
        file = kept ? QFileInfo(c.opt.database).absoluteFilePath() : dir.path() + QStringLiteral("/bench-%1.fdb").arg(animals);
        c.params.database = c.opt.server ? QStringLiteral("127.0.0.1/3051:") + file : file;
        if (kept && QFileInfo::exists(file))
            return;
        bench::createDatabase(c.params);
        bench::seed(c.params, c.opt.farms, c.opt.animalFarms, int(animals));
    };

    try {
        std::printf("# quorvel-bench rows=%lld farms=%d runs=%d %s\n", c.opt.rows, c.opt.farms, c.opt.runs,
                    c.opt.server ? "server" : "embedded");
        if (c.opt.only != QStringList{QStringLiteral("server_load")})
            useDatabase(c.opt.rows);

        // Seconds per row (per buffered row for batch_save) by database size, for the
        // application and for its baseline.
        std::map<std::string, std::map<long long, bench::Timings>> perRow;
        auto keep = [&](const char* w, long long n, bench::Timings t, long long units) {
            perRow[w][n] = {t.app / double(units), t.base / double(units)};
        };
        if (!c.opt.shots.isEmpty()) {
            bench::animalWindowShots(c, c.opt.shots);
            return 0;
        }
        if (c.wants("open_animals"))
            keep("open_animals", c.opt.rows, bench::openAnimals(c, c.opt.rows), c.opt.rows);
        if (c.wants("load_animals"))
            keep("load_animals", c.opt.rows, bench::loadAnimals(c, c.opt.rows), c.opt.rows);
        if (c.wants("load_farms"))
            bench::loadFarms(c);
        if (c.wants("farm_lookup"))
            bench::farmLookup(c);
        if (c.wants("report_paginate"))
            keep("report_paginate", c.opt.rows, bench::reportPaginate(c, c.opt.rows), c.opt.rows);
        if (c.wants("report_first_page"))
            keep("report_first_page", c.opt.rows, bench::reportFirstPage(c, c.opt.rows), c.opt.rows);
        if (c.wants("report_pdf"))
            bench::reportPdf(c);
        if (c.wants("grid_scroll"))
            bench::gridScroll(c);
        if (c.wants("grid_find"))
            bench::gridFind(c);
        if (c.wants("find_open"))
            bench::findOpen(c);
        if (c.wants("grid_sort"))
            bench::gridSort(c);
        if (c.wants("export_csv"))
            bench::exportCsv(c);
        if (c.wants("startup"))
            bench::startup(c);
        if (c.wants("herd_report_first_page"))
            bench::herdReportFirstPage(c);
        if (c.wants("print_selection_first_page"))
            bench::printSelectionFirstPage(c);
        if (c.wants("bulk_transfer"))
            bench::bulkTransfer(c);
        if (c.wants("backup"))
            bench::backupCopy(c, c.opt.rows);
        if (c.wants("restore_verify"))
            bench::restoreVerify(c, c.opt.rows);
        if (c.wants("batch_save"))
            keep("batch_save", c.opt.rows, bench::batchSave(c, c.opt.rows), c.opt.batch);
        if (c.wants("save_without_tag_index"))
            bench::saveWithoutTagIndex(c, c.opt.rows);
        if (c.wants("batch_paste"))
            bench::batchPaste(c);
        if (c.wants("batch_paste_names"))
            bench::batchPasteNames(c);
        if (c.wants("batch_save_new_only"))
            bench::batchSaveNewOnly(c);
        if (c.wants("farm_save"))
            bench::farmSave(c);
        if (c.wants("draft_paste") || c.wants("draft_typing"))
            bench::draftCost(c);
        if ((c.opt.server || c.opt.quick || !c.opt.only.isEmpty()) && c.wants("server_load"))
            bench::serverLoad(c, dir.path());

        if (c.opt.scaling && !c.opt.quick && c.opt.rows > 100000 && c.opt.only != QStringList{QStringLiteral("server_load")}) {
            std::printf("# scaling: the same workloads on 100,000 and 10,000 animals\n");
            for (long long n : {100000LL, 10000LL}) {
                useDatabase(n);
                if (c.wants("load_animals"))
                    keep("load_animals", n, bench::loadAnimals(c, n), n);
                if (c.wants("report_paginate"))
                    keep("report_paginate", n, bench::reportPaginate(c, n), n);
                if (c.wants("open_animals"))
                    keep("open_animals", n, bench::openAnimals(c, n), n);
                if (c.wants("report_first_page"))
                    keep("report_first_page", n, bench::reportFirstPage(c, n), n);
                if (c.wants("batch_save"))   // last: it adds animals
                    keep("batch_save", n, bench::batchSave(c, n), c.opt.batch);
            }
            for (const auto& [w, sizes] : perRow) {
                if (sizes.size() < 2)
                    continue;
                const bench::Timings small = sizes.begin()->second, large = sizes.rbegin()->second;
                // How the baseline grows shows what the library itself does with a larger
                // database; the application's own share is what it adds to the baseline.
                std::printf("scaling %s per_row_%lld=%.3gs per_row_%lld=%.3gs growth=%.3f base_growth=%.3f"
                            " own_per_row_%lld=%.3gs own_per_row_%lld=%.3gs\n",
                            w.c_str(), sizes.begin()->first, small.app, sizes.rbegin()->first, large.app,
                            large.app / small.app, large.base / small.base, sizes.begin()->first, small.app - small.base,
                            sizes.rbegin()->first, large.app - large.base);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorvel-bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
