// The grid's own tools on the animal registry's browse grid: a keystroke of a find, a sort
// by a column, and the export of the rows shown to CSV, each against a bare program doing
// the same work on plain vectors.
#include "AnimalWindow.h"
#include "Measure.h"
#include "Workloads.h"

#include <QApplication>
#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "Module.h"
#include "data/UDados.h"
#include "ui/DBGrid.h"
#include "ui/FindBar.h"
#include "ui/FindIndex.h"
#include "ui/GridText.h"
#include "ui/GridTools.h"
#include "ui/RowOrderModel.h"
#include "ui/SortKeys.h"
#include "ui/TextFold.h"
#include "views/ViewAnimal.h"

namespace bench {

namespace {

// The four columns' texts of every row, as a bare program would hold them.
struct Rows {
    std::vector<int> id, farm;
    std::vector<std::string> tag, name;
    explicit Rows(const ds::ClientDataSet& d)
    {
        const int n = d.RecordCount();
        id.reserve(size_t(n));
        farm.reserve(size_t(n));
        tag.reserve(size_t(n));
        name.reserve(size_t(n));
        for (int r = 0; r < n; ++r) {
            id.push_back(d.cellAt(r, 0).integer);
            tag.emplace_back(d.cellAt(r, 1).utf8);
            farm.push_back(d.cellAt(r, 2).integer);
            name.emplace_back(d.cellAt(r, 3).utf8);
        }
    }
    size_t size() const { return id.size(); }
};

} // namespace

void gridFind(Context& c)
{
    AnimalWindow win(c);
    ui::DBGrid* grid = win.w->cxGrid1;
    ui::GridTools* tools = ui::GridTools::of(grid);
    const ds::ClientDataSet& d = *win.m.dm.cdsAnimal;
    const long long rows = d.RecordCount();

    // The bare program: the same texts, folded the same way, held row by row.
    std::vector<std::string> folded;
    {
        const Rows r(d);
        folded.reserve(r.size());
        for (size_t i = 0; i < r.size(); ++i) {
            std::string s = std::to_string(r.id[i]);
            s += ui::FindIndex::kSeparator;
            ui::appendFoldedUtf8(s, r.tag[i]);
            s += ui::FindIndex::kSeparator + std::to_string(r.farm[i]) + ui::FindIndex::kSeparator;
            ui::appendFoldedUtf8(s, r.name[i]);
            folded.push_back(std::move(s));
        }
    }
    const auto bareScan = [&](const std::string& needle) {
        std::vector<int> hits;
        hits.reserve(folded.size());
        for (size_t i = 0; i < folded.size(); ++i)
            if (folded[i].find(needle) != std::string::npos)
                hits.push_back(int(i));
        return hits.size();
    };

    const double build = seconds([&] { tools->openFind(); });
    // The first keystroke is the widest: every farm's name holds a "j".
    const Timings t = compare(c.opt.shortRuns, [&] { tools->setFindText(QStringLiteral("j")); },
                              [&] { bareScan("j"); }, [&] { tools->setFindText(QString()); });
    if (size_t(grid->model()->rowCount()) != bareScan("j"))
        throw std::runtime_error("grid_find: the grid and the bare scan disagree");
    // Then a word typed key by key: the slowest keystroke.
    std::vector<double> slowest;
    for (int run = 0; run < c.opt.runs; ++run) {
        tools->setFindText(QString());
        double worst = 0;
        const QString word = QStringLiteral("joão 12");
        for (int k = 1; k <= word.size(); ++k)
            worst = std::max(worst, seconds([&] { tools->setFindText(word.left(k)); }));
        slowest.push_back(worst);
    }
    const int shown = grid->model()->rowCount();
    tools->closeFind();
    char extra[128];
    std::snprintf(extra, sizeof extra, " index_build=%.3f slowest_key_of_word=%.4f shown_after_word=%d", build,
                  medianOf(slowest), shown);
    report("grid_find", rows, t.app, t.base, extra);
}

void findOpen(Context& c)
{
    AnimalWindow win(c);
    ui::DBGrid* grid = win.w->cxGrid1;
    ui::GridTools* tools = ui::GridTools::of(grid);
    const ds::ClientDataSet& d = *win.m.dm.cdsAnimal;
    const long long rows = d.RecordCount();

    // The bare program folds nothing ahead: it scans the rows' texts as it holds them,
    // folding each as it goes.
    const Rows r(d);
    const auto bareFoldAndScan = [&](const std::string& needle) {
        size_t hits = 0;
        std::string s;
        for (size_t i = 0; i < r.size(); ++i) {
            s = std::to_string(r.id[i]);
            s += ui::FindIndex::kSeparator;
            ui::appendFoldedUtf8(s, r.tag[i]);
            s += ui::FindIndex::kSeparator + std::to_string(r.farm[i]) + ui::FindIndex::kSeparator;
            ui::appendFoldedUtf8(s, r.name[i]);
            hits += s.find(needle) != std::string::npos;
        }
        return hits;
    };

    // Ctrl+F on the grid, then "j" typed in the bar, up to the grid painted with the rows
    // that hold it; the bar closes untimed between runs.
    QKeyEvent ctrlF(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
    QKeyEvent j(QEvent::KeyPress, Qt::Key_J, Qt::NoModifier, QStringLiteral("j"));
    double firstKey = 0;
    const Timings t = compare(c.opt.shortRuns, [&] {
        QApplication::sendEvent(grid, &ctrlF);
        if (!tools->findBar() || !tools->findBar()->isVisible())
            throw std::runtime_error("find_open: Ctrl+F opened no find bar");
        firstKey = seconds([&] {
            QApplication::sendEvent(tools->findBar()->edit(), &j);
            grid->viewport()->repaint();
        });
    }, [&] { bareFoldAndScan("j"); }, [&] { tools->closeFind(); });
    if (size_t(grid->model()->rowCount()) != bareFoldAndScan("j"))
        throw std::runtime_error("find_open: the grid and the bare scan disagree");
    tools->closeFind();
    char extra[96];
    std::snprintf(extra, sizeof extra, " last_first_key=%.4f", firstKey);
    report("find_open", rows, t.app, t.base, extra);
}

void gridSort(Context& c)
{
    AnimalWindow win(c);
    ui::DBGrid* grid = win.w->cxGrid1;
    ui::RowOrderModel* order = grid->rowOrder();
    const ds::ClientDataSet& d = *win.m.dm.cdsAnimal;
    const long long rows = d.RecordCount();
    struct Column {
        int index;
        const char* name;
    };
    // TAG is text with a million distinct values (the widest sort); NOME has one per farm.
    for (const Column col : {Column{1, "TAG"}, Column{3, "NOME"}, Column{0, "ID"}}) {
        ui::SortKeys keys;
        keys.build(d, col.index);
        const std::vector<std::int64_t>& k = keys.keys();
        std::vector<int> bare;
        // The application makes its keys afresh each time (the first click on a header).
        const Timings t = compare(c.opt.runs, [&] { order->sort(col.index, Qt::AscendingOrder); },
                                  [&] {
                                      bare.resize(k.size());
                                      for (size_t i = 0; i < bare.size(); ++i)
                                          bare[i] = int(i);
                                      std::stable_sort(bare.begin(), bare.end(),
                                                       [&](int a, int b) { return k[size_t(a)] < k[size_t(b)]; });
                                  },
                                  [&] { order->sort(-1); });
        for (size_t v = 0; v < bare.size(); v += 9973)
            if (order->dataRow(int(v)) != bare[v])
                throw std::runtime_error("grid_sort: the grid and the bare sort disagree");
        // The second click: the keys are kept, only the order is reversed.
        const double reverse = median(c.opt.runs, [&] { order->sort(col.index, Qt::DescendingOrder); },
                                      [&] { order->sort(col.index, Qt::AscendingOrder); });
        char extra[96];
        std::snprintf(extra, sizeof extra, " column=%s second_click=%.4f", col.name, reverse);
        report("grid_sort", rows, t.app, t.base, extra);
        order->sort(-1);
    }
}

void exportCsv(Context& c)
{
    AnimalWindow win(c);
    ui::DBGrid* grid = win.w->cxGrid1;
    const ds::ClientDataSet& d = *win.m.dm.cdsAnimal;
    const long long rows = d.RecordCount();
    QTemporaryDir dir(QStringLiteral("/tmp/quorvel-bench-csv-XXXXXX"));
    const QString appPath = dir.filePath(QStringLiteral("Animais.csv"));
    const std::string barePath = dir.filePath(QStringLiteral("bare.csv")).toStdString();

    // The bare writer: the same columns from plain vectors, the same bytes, one stdio file.
    const Rows r(d);
    std::string captions = "\xEF\xBB\xBF";
    for (int col = 0; col < 4; ++col) {
        const QByteArray caption = grid->dataModel()->column(col)->caption().toUtf8();
        captions += caption.toStdString() + (col < 3 ? ";" : "\r\n");
    }
    const auto bareWrite = [&] {
        FILE* f = std::fopen(barePath.c_str(), "wb");
        if (!f)
            throw std::runtime_error("export_csv: cannot write the bare file");
        std::string buf = captions;
        char num[16];
        for (size_t i = 0; i < r.size(); ++i) {
            buf.append(num, size_t(std::to_chars(num, num + 16, r.id[i]).ptr - num));
            buf += ';';
            ui::appendCsvField(buf, r.tag[i]);
            buf += ';';
            buf.append(num, size_t(std::to_chars(num, num + 16, r.farm[i]).ptr - num));
            buf += ';';
            ui::appendCsvField(buf, r.name[i]);
            buf += "\r\n";
            if (buf.size() >= (1 << 20)) {
                std::fwrite(buf.data(), 1, buf.size(), f);
                buf.clear();
            }
        }
        std::fwrite(buf.data(), 1, buf.size(), f);
        std::fclose(f);
    };
    const Timings t = compare(c.opt.runs, [&] {
        if (ui::GridTools::of(grid)->exportCsvTo(appPath) != ui::ExportResult::Written)
            throw std::runtime_error("export_csv: the export failed");
    }, bareWrite);
    QFile a(appPath), b(QString::fromStdString(barePath));
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.readAll() != b.readAll())
        throw std::runtime_error("export_csv: the application and the bare writer wrote different bytes");
    char extra[64];
    std::snprintf(extra, sizeof extra, " bytes=%lld", (long long)QFileInfo(appPath).size());
    report("export_csv", rows, t.app, t.base, extra);
}

} // namespace bench
