// The operator's waits, timed from the click to what the operator waits for: the animal
// window's first screen of rows, Salvar of a batch up to its notice with the new animals in
// the list, and the animal listing's first page in the preview.
#include "Bare.h"
#include "Measure.h"
#include "Workloads.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QTimer>
#include <functional>

#include "Module.h"
#include "app/ViewPrincipal.h"
#include "data/UDados.h"
#include "report/PageModel.h"
#include "report/PageView.h"
#include "report/Report.h"
#include "reports/ViewRelatorios.h"
#include "ui/DBGrid.h"
#include "ui/FindBar.h"
#include "ui/GridTools.h"
#include "views/ViewAnimal.h"

namespace bench {

namespace {

// The seconds from start() to the end of the first paint of a widget that `wanted` picks;
// the modal window then closes.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::function<bool(QWidget*)> wanted) : m_wanted(std::move(wanted)) {}
    // Seconds from `click` to the first paint; `none` is the error when nothing was painted.
    double time(const std::function<void()>& click, const char* none)
    {
        m_at = -1;
        qApp->installEventFilter(this);
        m_clock.start();
        click();
        if (m_at < 0)
            throw std::runtime_error(none);
        return m_at;
    }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (m_at >= 0 || e->type() != QEvent::Paint || !o->isWidgetType() || !m_wanted(static_cast<QWidget*>(o)))
            return false;
        qApp->removeEventFilter(this);
        o->event(e);   // the paint itself is part of the wait
        m_at = double(m_clock.nsecsElapsed()) / 1e9;
        QTimer::singleShot(0, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        return true;
    }

private:
    std::function<bool(QWidget*)> m_wanted;
    QElapsedTimer m_clock;
    double m_at = -1;
};

bool inside(QWidget* w, const std::function<bool(QWidget*)>& is)
{
    for (QWidget* p = w; p; p = p->parentWidget())
        if (is(p))
            return true;
    return false;
}

// Lets the event loop run until the animal list is whole and no refresh is under way.
void settle(ds::ClientDataSet* d)
{
    while (!d->fetchComplete() || d->refreshing())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

const QString kCountSql = QStringLiteral("select count(*) from animal");
constexpr int kPageRows = 38;   // the listing's detail rows on an A4 page

} // namespace

Timings openAnimals(Context& c, long long rows)
{
    Module m(c.params);
    Bare bare(c.params.database, c.params.user, c.params.password);
    TFrmPrincipal principal;
    const QString sql = m.dm.sqlAnimal->sql();
    FirstPaint probe([&](QWidget* w) {
        return FrmAnimal && w == FrmAnimal->cxGrid1->viewport() && m.dm.cdsAnimal->RecordCount() > 0;
    });
    const Timings t = alternate(c.opt.shortRuns, [&] {
        const double s = probe.time([&] { principal.Animal1Click(principal.Animal1); }, "the animal window painted no rows");
        m.dm.cdsAnimal->Close();   // the rest of the list is not the next run's business
        return s;
    }, [&] { return seconds([&] { bare.selectAll(sql, 30); }); });
    report("open_animals", rows, t.app, t.base, " screen_rows=30 first_chunk=500");
    return t;
}

Timings batchSave(Context& c, long long rows)
{
    Module m(c.params);
    Bare bare(c.params.database, c.params.user, c.params.password);
    ds::ClientDataSet* animals = m.dm.cdsAnimal;
    TFrmAnimal* w = new TFrmAnimal();
    FrmAnimal = w;
    w->resize(919, 543);
    w->show();
    settle(animals);
    long long nextTag = 800000000, nextBareTag = 900000000;
    Timings result;
    for (const int n : {40, c.opt.batch}) {
        // Typing the batch is not timed; Salvar is, up to its notice and the list painted
        // with the new animals.
        const auto save = [&] {
            settle(animals);
            w->btnIncluirClick(w->btnIncluir);
            m.typeBatch(n, nextTag, c.opt.animalFarms);
            const int before = animals->RecordCount();
            const double s = seconds([&] {
                w->btnSalvarClick(w->btnSalvar);
                w->cxGrid1->viewport()->repaint();
            });
            if (m.dm.cdsAnimalTemp->RecordCount() != 0 || animals->RecordCount() != before + n
                || animals->textAt(animals->RecordCount() - 1, m.dm.cdsAnimalNOME->index()).isEmpty())
                throw std::runtime_error("batch save did not show the stored batch");
            return s;
        };
        const Timings t = alternate(c.opt.runs, save, [&] {
            settle(animals);   // the refresh's snapshot is not the bare program's to bear
            const double s = seconds([&] { bare.batchInsertOnly(n, c.opt.animalFarms, nextBareTag); });
            nextBareTag += n;
            return s;
        });
        char extra[96];
        std::snprintf(extra, sizeof extra, " batch=%d rows_per_second=%.0f", n, n / t.app);
        report("batch_save", rows, t.app, t.base, extra);
        if (n == c.opt.batch)
            result = t;
    }
    settle(animals);
    FrmAnimal = nullptr;
    delete w;
    return result;
}

namespace {

// One pass of save_without_tag_index. Added: the index dropped, so the window adds it; the
// first Salvar is made at once, while it is being added. Refused: an inactive index of the
// same name in the way, so the engine refuses to add it (as for a login that may not alter
// ANIMAL) and every Salvar checks its tags without it.
Timings saveWithoutTagIndexOnce(Context& c, long long rows, bool refused)
{
    const auto ddl = [&](const QString& sql) {
        auto conn = db::Connection::attach(c.params);
        auto tx = conn->startTransaction();
        conn->execute(sql, {}, *tx);
        tx->commit();
    };
    ddl(refused ? QStringLiteral("alter index ix_animal_tag inactive") : QStringLiteral("drop index ix_animal_tag"));
    Module m(c.params);
    Bare bare(c.params.database, c.params.user, c.params.password);
    ds::ClientDataSet* animals = m.dm.cdsAnimal;
    QElapsedTimer sinceOpen;
    sinceOpen.start();
    double indexAt = -1;
    QObject::connect(&m.dm, &TDmDados::tagIndexNotice, [&](const QString& line) {
        if (line.endsWith(QLatin1Char('.')) || (line.isEmpty() && refused))
            indexAt = double(sinceOpen.nsecsElapsed()) / 1e9;
    });
    TFrmAnimal* w = new TFrmAnimal();
    FrmAnimal = w;
    w->resize(919, 543);
    w->show();
    long long nextTag = refused ? 720000000 : 700000000, nextBareTag = refused ? 730000000 : 710000000;
    const int n = 40;
    const auto save = [&] {
        w->btnIncluirClick(w->btnIncluir);
        m.typeBatch(n, nextTag, c.opt.animalFarms);
        const double s = seconds([&] {
            w->btnSalvarClick(w->btnSalvar);
            w->cxGrid1->viewport()->repaint();
        });
        if (m.dm.cdsAnimalTemp->RecordCount() != 0)
            throw std::runtime_error("save_without_tag_index: the batch was not stored");
        return s;
    };
    // The first Salvar as soon as the window is up (while the index is being added).
    const double first = save();
    while (indexAt < 0 && sinceOpen.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    const bool indexed = m.dm.catalogue().animalTagIndexed();
    const Timings t = alternate(c.opt.runs, [&] {
        settle(animals);
        return save();
    }, [&] {
        settle(animals);
        const double s = seconds([&] { bare.batchInsertOnly(n, c.opt.animalFarms, nextBareTag); });
        nextBareTag += n;
        return s;
    });
    settle(animals);
    FrmAnimal = nullptr;
    delete w;
    // The later workloads run on the database as Quorvel makes it.
    if (refused)
        ddl(QStringLiteral("alter index ix_animal_tag active"));
    else if (!indexed)
        ddl(QStringLiteral("create index ix_animal_tag on animal (tag)"));
    char extra[200];
    std::snprintf(extra, sizeof extra, " batch=%d index=%s first_save=%.3f index_%s_after=%.3f indexed=%d", n,
                  refused ? "refused" : "added", first, refused ? "refused" : "added", indexAt, int(indexed));
    report("save_without_tag_index", rows, t.app, t.base, extra);
    return t;
}

} // namespace

Timings saveWithoutTagIndex(Context& c, long long rows)
{
    saveWithoutTagIndexOnce(c, rows, true);
    return saveWithoutTagIndexOnce(c, rows, false);
}

Timings reportFirstPage(Context& c, long long rows)
{
    Module m(c.params);
    Bare bare(c.params.database, c.params.user, c.params.password);
    TFrmPrincipal principal;
    const QString sql = m.dm.sqlAnimal->sql();
    FirstPaint probe([](QWidget* w) { return inside(w, [](QWidget* p) { return qobject_cast<report::PageView*>(p) != nullptr; }); });
    const Timings t = alternate(c.opt.shortRuns, [&] {
        const double s = probe.time([&] { principal.Animais1Click(principal.Animais1); }, "the preview painted no page");
        m.dm.cdsAnimal->Close();
        return s;
    }, [&] { return seconds([&] { bare.countThenFirst(kCountSql, sql, kPageRows); }); });

    // What page 1 says, checked apart from the timing.
    m.dm.cdsAnimal->Open();
    TFrmRelatorios holder;
    const report::DocumentPtr doc = holder.ppRelAnimal->generate();
    // The rows stored now: earlier workloads may have added some.
    const long long pages = (m.dm.cdsAnimal->expectedRowCount() + kPageRows - 1) / kPageRows;
    bool footer = false;
    for (const report::PageItem& item : doc->page(0).items)
        footer = footer || item.text == QStringLiteral("Página 1 de %1").arg(pages);
    if (!footer)
        throw std::runtime_error("page 1 does not read \"Página 1 de N\"");
    m.dm.cdsAnimal->Close();
    char extra[64];
    std::snprintf(extra, sizeof extra, " pages=%lld", pages);
    report("report_first_page", rows, t.app, t.base, extra);
    return t;
}

void animalWindowShots(Context& c, const QString& folder)
{
    Module m(c.params);
    TFrmPrincipal principal;
    principal.show();
    QApplication::processEvents();
    QElapsedTimer clock;
    const auto shoot = [&](const char* name) {
        if (TFrmAnimal* w = FrmAnimal) {
            const QString file = folder + QStringLiteral("/%1.png").arg(QString::fromLatin1(name));
            w->grab().save(file);
            std::printf("shot %s at %.3fs rows=%d complete=%d count=\"%s\"\n", qPrintable(file), double(clock.nsecsElapsed()) / 1e9,
                        m.dm.cdsAnimal->RecordCount(), int(m.dm.cdsAnimal->fetchComplete()),
                        qPrintable(ui::GridTools::of(w->cxGrid1)->countText()));
        }
    };
    // The longest the event loop went without turning, while the rows arrive.
    QTimer beat;
    beat.setInterval(1);
    QElapsedTimer sinceBeat;
    double longest = 0;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longest = std::max(longest, double(sinceBeat.nsecsElapsed()) / 1e9);
        sinceBeat.restart();
    });
    QTimer::singleShot(100, [&] {
        shoot("animal-0.1s");
        sinceBeat.start();
        beat.start();
    });
    QTimer::singleShot(500, [&] { shoot("animal-0.5s"); });
    QTimer::singleShot(5000, [&] {
        shoot("animal-5s");
        // Ctrl+F and a first key, as the operator types them, then what the grid shows.
        if (TFrmAnimal* w = FrmAnimal) {
            ui::GridTools* tools = ui::GridTools::of(w->cxGrid1);
            QKeyEvent ctrlF(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
            QKeyEvent j(QEvent::KeyPress, Qt::Key_J, Qt::NoModifier, QStringLiteral("j"));
            QElapsedTimer find;
            find.start();
            QApplication::sendEvent(w->cxGrid1, &ctrlF);
            const double opened = double(find.nsecsElapsed()) / 1e9;
            if (tools->findBar())
                QApplication::sendEvent(tools->findBar()->edit(), &j);
            w->cxGrid1->viewport()->repaint();
            std::printf("find bar: open %.3fs, first key answered %.3fs after Ctrl+F, rows shown %d\n", opened,
                        double(find.nsecsElapsed()) / 1e9, w->cxGrid1->model()->rowCount());
            shoot("animal-find-j");
            // The window itself: a wait's progress box may have been the modal one meanwhile.
            QTimer::singleShot(500, w, [w] { w->close(); });
        }
    });
    clock.start();
    principal.Animal1Click(principal.Animal1);
    beat.stop();
    std::printf("longest pause of the event loop from 0.1 s to 5 s: %.3fs\n", longest);

    // The animal listing from the menu, grabbed 0.1 s, 0.5 s and 1.5 s after the click.
    const auto shootPreview = [&](const char* name) {
        if (QWidget* w = QApplication::activeModalWidget()) {
            const QString file = folder + QStringLiteral("/%1.png").arg(QString::fromLatin1(name));
            w->grab().save(file);
            std::printf("shot %s at %.3fs\n", qPrintable(file), double(clock.nsecsElapsed()) / 1e9);
        }
    };
    QTimer::singleShot(100, [&] { shootPreview("listing-0.1s"); });
    QTimer::singleShot(500, [&] { shootPreview("listing-0.5s"); });
    QTimer::singleShot(1500, [&] {
        shootPreview("listing-1.5s");
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    clock.restart();
    principal.Animais1Click(principal.Animais1);

    // The two per-farm listings the same way: page 1 first, the page count after.
    for (const auto& [report, name] : {std::pair{TRelatorio::rAnimaisPorFazenda, "herd-listing"},
                                       std::pair{TRelatorio::rResumoPorFazenda, "herd-summary"}}) {
        const QString prefix = QString::fromLatin1(name);
        QTimer::singleShot(100, [&] { shootPreview(qPrintable(prefix + QStringLiteral("-0.1s"))); });
        QTimer::singleShot(500, [&] { shootPreview(qPrintable(prefix + QStringLiteral("-0.5s"))); });
        QTimer::singleShot(4000, [&] {
            shootPreview(qPrintable(prefix + QStringLiteral("-4s")));
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        clock.restart();
        principal.CarregarRelatorio(report);
    }
}

} // namespace bench
