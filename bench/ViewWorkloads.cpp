// The window workloads: the animal registry's batch paste, the farm registry's
// save of a new farm, and scrolling the animal registry's browse grid.
#include "AnimalWindow.h"
#include "Bare.h"
#include "Measure.h"
#include "Workloads.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <QHeaderView>
#include <QToolButton>

#include "Module.h"
#include "data/UDados.h"
#include "ui/DBGrid.h"
#include "views/DuplicateTags.h"
#include "views/ViewAnimal.h"
#include "views/ViewFazenda.h"

namespace bench {

namespace {

// The same four columns straight from memory.
class VectorModel : public QAbstractTableModel {
public:
    struct Row {
        int id;
        QString tag;
        int fazenda;
        QString nome;
    };
    std::vector<Row> rows;
    int rowCount(const QModelIndex& = {}) const override { return int(rows.size()); }
    int columnCount(const QModelIndex& = {}) const override { return 4; }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        const Row& r = rows[size_t(i.row())];
        switch (i.column()) {
        case 0: return r.id;
        case 1: return r.tag;
        case 2: return r.fazenda;
        default: return r.nome;
        }
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        if (role != Qt::DisplayRole || o != Qt::Horizontal)
            return QAbstractTableModel::headerData(s, o, role);
        static const char* names[] = {"Id", "TAG", "Fazenda", "Nome"};
        return QString::fromLatin1(names[s]);
    }
};

// Pages down `screens` times, painting each screen.
void scroll(QTableView& view, int screens)
{
    QScrollBar* bar = view.verticalScrollBar();
    for (int i = 0; i < screens; ++i) {
        bar->setValue(std::min(bar->maximum(), i * bar->pageStep()));
        view.viewport()->repaint();
    }
}

} // namespace

Timings batchPaste(Context& c)
{
    Module m(c.params);
    Bare bare(c.params.database, c.params.user, c.params.password);
    const int n = c.opt.batch;
    // As a spreadsheet gives it: a header, then a 15-digit tag and a farm key a line, CRLF.
    QString text = QStringLiteral("TAG\tFAZENDA\r\n");
    for (int i = 0; i < n; ++i)
        text += QStringLiteral("076%1\t%2\r\n").arg(i, 12, 10, QLatin1Char('0')).arg(1 + i % c.opt.animalFarms);

    TFrmAnimal* w = new TFrmAnimal();
    FrmAnimal = w;
    w->resize(919, 543);
    w->show();
    QApplication::processEvents();
    // Pasting into an empty batch, up to the grid painted with the rows.
    const auto paste = [&] {
        w->ColarLinhas(text);
        w->cxGrid2->viewport()->repaint();
        if (m.dm.cdsAnimalTemp->RecordCount() != n)
            throw std::runtime_error("the paste did not make every row");
    };
    // The bare loop: the same lines read, the same keys looked up once each.
    const auto bareParse = [&] {
        struct Row {
            QString tag;
            int farm;
        };
        std::vector<Row> rowsRead;
        std::vector<int> keys;
        std::vector<char> seen(size_t(c.opt.farms) + 1, 0);
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QString line = lines[i];
            line.remove(QLatin1Char('\r'));
            const qsizetype tab = line.indexOf(QLatin1Char('\t'));
            if (tab < 0)
                continue;
            const QString tag = line.left(tab).trimmed();
            bool ok = false;
            const int farm = line.mid(tab + 1).trimmed().toInt(&ok);
            if (!ok || tag.isEmpty() || tag.size() > 15)
                continue;
            rowsRead.push_back({tag, farm});
            if (farm > 0 && farm <= c.opt.farms && !seen[size_t(farm)]) {
                seen[size_t(farm)] = 1;
                keys.push_back(farm);
            }
        }
        if (bare.farmsByKeys(keys) != (long long)keys.size() || rowsRead.size() != size_t(n))
            throw std::runtime_error("the bare paste read other rows");
    };
    const Timings t = compare(c.opt.runs, paste, bareParse, [&] { w->btnIncluirClick(w->btnIncluir); });
    w->btnCancelarClick(w->btnCancelar);
    FrmAnimal = nullptr;
    delete w;
    char extra[64];
    std::snprintf(extra, sizeof extra, " lines=%d farms=%d", n, std::min(n, c.opt.animalFarms));
    report("batch_paste", c.opt.rows, t.app, t.base, extra);
    return t;
}

// Salvar of new farms, one at a time as an operator stores them, against the bare name
// count, key and insert in a transaction of their own.
void farmSave(Context& c)
{
    Module m(c.params);
    Bare bare(c.params.database, c.params.user, c.params.password);
    constexpr int n = 50;
    TFrmFazenda* w = new TFrmFazenda();
    FrmFazenda = w;
    w->show();
    int next = 0, nextBase = 0;
    const Timings t = alternate(c.opt.runs, [&] {
        double total = 0;
        for (int i = 0; i < n; ++i) {
            w->btnIncluirClick(w->btnIncluir);
            m.dm.cdsFazendaNOME->setAsString(QStringLiteral("NOVA %1").arg(next++));
            total += seconds([&] { w->btnSalvarClick(w->btnSalvar); });
        }
        return total;
    }, [&] {
        const double s = seconds([&] { bare.farmSaves(n, nextBase); });
        nextBase += n;
        return s;
    });
    FrmFazenda = nullptr;
    delete w;
    report("farm_save", n, t.app, t.base);
}

void gridScroll(Context& c)
{
    const int screens = 200;
    AnimalWindow window(c);
    ui::DBGrid* grid = window.w->cxGrid1;

    VectorModel model;
    ds::ClientDataSet* cds = window.m.dm.cdsAnimal;
    model.rows.reserve(size_t(cds->RecordCount()));
    for (int r = 0; r < cds->RecordCount(); ++r)
        model.rows.push_back({cds->valueAt(r, 0).toInt(), cds->textAt(r, 1), cds->valueAt(r, 2).toInt(), cds->textAt(r, 3)});
    QTableView bare;
    bare.setModel(&model);
    // The same geometry: as many rows on a screen, as many columns.
    bare.verticalHeader()->setDefaultSectionSize(grid->verticalHeader()->defaultSectionSize());
    bare.verticalHeader()->setVisible(grid->verticalHeader()->isVisible());
    for (int col = 0; col < 4; ++col)
        bare.setColumnWidth(col, grid->columnWidth(col));
    bare.resize(grid->size());
    bare.show();
    QApplication::processEvents();

    const Timings t = compare(c.opt.shortRuns, [&] { scroll(*grid, screens); }, [&] { scroll(bare, screens); });
    report("grid_scroll", cds ? c.opt.rows : 0, t.app, t.base);
}

} // namespace bench
