// The herd workloads: many selected animals moved to another farm, the per-farm listing's
// first page, and the rows a find shows printed, each timed as the operator waits for it.
#include "Bare.h"
#include "Measure.h"
#include "Workloads.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <ctime>
#include <functional>
#include <map>

#include "Module.h"
#include "app/ViewPrincipal.h"
#include "data/UDados.h"
#include "report/PageView.h"
#include "reports/HerdReport.h"
#include "reports/ShownRows.h"
#include "ui/FindBar.h"
#include "ui/GridTools.h"
#include "ui/RowOrderModel.h"
#include "views/ViewAnimal.h"

namespace bench {

namespace {

void settleList(ds::ClientDataSet* d)
{
    while (!d->fetchComplete() || d->refreshing())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Seconds from a click to the end of the first paint inside a report preview's page view;
// the preview then closes.
class PreviewPainted : public QObject {
public:
    double time(const std::function<void()>& click)
    {
        m_at = -1;
        qApp->installEventFilter(this);
        m_clock.start();
        click();
        qApp->removeEventFilter(this);
        if (m_at < 0)
            throw std::runtime_error("the preview painted no page");
        return m_at;
    }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (m_at >= 0 || e->type() != QEvent::Paint || !o->isWidgetType())
            return false;
        bool inPage = false;
        for (QWidget* w = static_cast<QWidget*>(o); w && !inPage; w = w->parentWidget())
            inPage = qobject_cast<report::PageView*>(w) != nullptr;
        if (!inPage)
            return false;
        o->event(e);   // the paint is part of the wait
        m_at = double(m_clock.nsecsElapsed()) / 1e9;
        QTimer::singleShot(0, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        return true;
    }

private:
    QElapsedTimer m_clock;
    double m_at = -1;
};

} // namespace

void bulkTransfer(Context& c)
{
    Module m(c.params);
    Bare bare(c.params.database, c.params.user, c.params.password);
    ds::ClientDataSet* list = m.dm.cdsAnimal;
    TFrmAnimal w;
    w.resize(919, 543);
    w.show();
    list->FetchAll();
    settleList(list);
    // The application moves the first rows of the list; the bare program as many others.
    const int n = int(std::min<long long>(100000, list->RecordCount() / 2));
    std::vector<int> rows(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        rows[size_t(i)] = i;
    QItemSelectionModel* s = w.cxGrid1->selectionModel();
    s->select(QItemSelection(w.cxGrid1->model()->index(0, 0), w.cxGrid1->model()->index(n - 1, 0)),
              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    std::vector<Bare::AnimalRow> bareRows;
    bareRows.reserve(size_t(n));
    for (int i = n; i < 2 * n; ++i)
        bareRows.push_back({list->valueAt(i, 0).toInt(), list->textAt(i, 1).toUtf8(), list->valueAt(i, 2).toInt()});

    // The process's processor time beside each run's seconds (the embedded engine works in
    // this process): what is left of the seconds is waiting, on the disk's synchronous writes.
    std::vector<double> appCpu, bareCpu;
    const auto cpuSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    int appRun = 0, bareRun = 0;
    const Timings t = alternate(c.opt.runs, [&] {
        const int farm = 2 + appRun++ % 2;
        const double cpu = cpuSeconds();
        const double sec = seconds([&] {
            const HerdOutcome o = m.dm.moveAnimals(rows, farm);
            if (!o.done() || o.rows != n)
                throw std::runtime_error("bulk_transfer: the move was refused");
            w.cxGrid1->viewport()->repaint();
        });
        appCpu.push_back(cpuSeconds() - cpu);
        if (list->valueAt(rows.back(), 2).toInt() != farm)
            throw std::runtime_error("bulk_transfer: the list does not show the new farm");
        return sec;
    }, [&] {
        const int farm = 2 + bareRun++ % 2;
        const double cpu = cpuSeconds();
        const double sec = seconds([&] {
            if (bare.moveRows(bareRows, farm) != n)
                throw std::runtime_error("bulk_transfer: the bare move missed rows");
        });
        bareCpu.push_back(cpuSeconds() - cpu);
        for (Bare::AnimalRow& r : bareRows)
            r.farm = farm;
        return sec;
    });
    char extra[96];
    std::snprintf(extra, sizeof extra, " moved=%d app_cpu=%.3fs base_cpu=%.3fs", n, medianOf(appCpu), medianOf(bareCpu));
    report("bulk_transfer", c.opt.rows, t.app, t.base, extra);
}

void herdReportFirstPage(Context& c)
{
    Module m(c.params);
    Bare bare(c.params.database, c.params.user, c.params.password);
    TFrmPrincipal principal;
    PreviewPainted probe;
    // From the click to the preview closed, which it is once the page count that follows page 1
    // is known.
    std::vector<double> counted;
    const Timings t = alternate(c.opt.shortRuns, [&] {
        QElapsedTimer clock;
        clock.start();
        const double first = probe.time([&] { principal.CarregarRelatorio(TRelatorio::rAnimaisPorFazenda); });
        counted.push_back(double(clock.nsecsElapsed()) / 1e9);
        return first;
    }, [&] {
        return seconds([&] {
            // Page 1 with its page count needs every farm's count: the quickest bare way to
            // them is a scan and a sort ("+ 0"), as the farm index's order reads a page per animal.
            bare.selectAll(QStringLiteral("select fazenda + 0, count(*) from animal group by 1"));
            bare.selectAll(QStringLiteral("select id, tag from animal where fazenda = 1 order by id + 0"), 38);
        });
    });

    // Checked apart from the timing: page 1 as shown before the count is page 1 of the whole
    // document, which reads "Página 1 de N", and the counts are the GROUP BY's.
    TFrmRelatoriosFazenda holder;
    const report::DocumentPtr atHand = holder.ppRelAnimaisPorFazenda->generateAtHand();
    const report::Page first = atHand->page(0);
    const report::DocumentPtr doc = holder.ppRelAnimaisPorFazenda->completed();
    const QString pending = report::Document::pageDescription(1, atHand->countPending() ? 0 : doc->pageCount());
    const QString known = report::Document::pageDescription(1, doc->pageCount());
    const report::Page whole = doc->page(0);
    bool samePage = first.items.size() == whole.items.size();
    for (size_t i = 0; samePage && i < first.items.size(); ++i)
        samePage = first.items[i].text == whole.items[i].text
            || (first.items[i].text == pending && whole.items[i].text == known);
    if (!samePage)
        throw std::runtime_error("herd_report_first_page: page 1 before the count is not page 1 of the whole listing");
    std::map<int, long long> listed, grouped;
    for (const FarmHead& h : holder.source()->farms())
        listed[h.id] = h.count;
    db::Cursor cur = m.dm.Acesso->select(QStringLiteral("select fazenda, count(*) from animal group by fazenda"));
    while (cur.fetch())
        grouped[int(cur.row().asInt64(0))] = cur.row().asInt64(1);
    cur.close();
    if (listed != grouped)
        throw std::runtime_error("herd_report_first_page: the counts differ from the GROUP BY");
    bool footer = false;
    for (const report::PageItem& item : whole.items)
        footer = footer || item.text == known;
    if (!footer)
        throw std::runtime_error("herd_report_first_page: page 1 does not read \"Página 1 de N\"");
    char extra[160];
    std::snprintf(extra, sizeof extra, " pages=%d pages_at_hand=%d farms=%zu counts_match=1 page_count_at=%.3fs",
                  doc->pageCount(), atHand->countPending() ? atHand->pageCount() : doc->pageCount(), listed.size(),
                  medianOf(counted));
    report("herd_report_first_page", c.opt.rows, t.app, t.base, extra);
}

void printSelectionFirstPage(Context& c)
{
    Module m(c.params);
    ds::ClientDataSet* list = m.dm.cdsAnimal;
    TFrmAnimal w;
    w.resize(919, 543);
    w.show();
    settleList(list);
    ui::GridTools* tools = ui::GridTools::of(w.cxGrid1);
    tools->openFind();
    // Farm names end in their key: "são joão 17" matches farms 17 and 170 to 179.
    tools->findBar()->edit()->setText(QStringLiteral("são joão 17"));
    const int shown = w.cxGrid1->rowOrder()->rowCount();
    PreviewPainted probe;
    // The bare counterpart: page 1's texts of the same rows drawn straight with QPainter.
    QImage page(794, 1123, QImage::Format_RGB32);
    const Timings t = alternate(c.opt.shortRuns, [&] {
        return probe.time([&] { ShownRowsReport(*w.cxGrid1, ShownRowsReport::Table::Animal).preview(); });
    }, [&] {
        return seconds([&] {
            page.fill(Qt::white);
            QPainter p(&page);
            p.setFont(QFont(QStringLiteral("Arial"), 10, QFont::Bold));
            const ui::RowOrderModel& order = *w.cxGrid1->rowOrder();
            for (int r = 0; r < std::min(38, shown); ++r)
                for (int f = 0; f < 4; ++f)
                    p.drawText(30 + f * 150, 110 + r * 25, list->textAt(order.dataRow(r), f));
        });
    });
    char extra[64];
    std::snprintf(extra, sizeof extra, " shown=%d", shown);
    report("print_selection_first_page", c.opt.rows, t.app, t.base, extra);
}

} // namespace bench
