// What keeping typed work in a draft costs: the animal registry's paste of 10,000 lines and
// 200 rows typed key by key into its batch grid, with drafts kept and with them off, in
// alternation. Each run counts what the draft's writes it caused cost the window, the last
// one included (copying the rows; the file itself is made and written on the writer's
// thread, which the run then waits for untimed, to check that the draft holds every row);
// the ratio printed is on/off.
#include "Measure.h"
#include "Workloads.h"

#include <QApplication>
#include <QKeyEvent>
#include <QToolButton>
#include <chrono>
#include <thread>

#include "Module.h"
#include "data/DraftKeeper.h"
#include "data/DraftWriter.h"
#include "data/TypedDraft.h"
#include "data/UDados.h"
#include "views/ViewAnimal.h"

namespace bench {

namespace {

void press(int key, const QString& text = QString())
{
    QWidget* to = QApplication::focusWidget();
    if (!to)
        throw std::runtime_error("no widget has the keyboard");
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &up);
}

// Each key as the operator gives it, with the event loop turning between keys, so the
// draft's timer runs as it does while someone types.
void typeKeys(const QString& text)
{
    for (QChar c : text) {
        press(Qt::Key_unknown, QString(c));
        QApplication::processEvents();
    }
}

struct Window {
    explicit Window(Context& c) : m(c.params)
    {
        w = new TFrmAnimal();
        FrmAnimal = w;
        w->resize(919, 543);
        w->show();
        w->activateWindow();
        QApplication::processEvents();
        keeper = w->findChild<DraftKeeper*>();
        if (!keeper)
            throw std::runtime_error("the animal window keeps no draft");
    }
    ~Window()
    {
        DraftKeeper::setKeeping(true);
        w->btnCancelarClick(w->btnCancelar);   // its draft goes too
        FrmAnimal = nullptr;
        delete w;
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // A new, empty batch, with nothing of the draft's still due.
    void newBatch(bool keeping)
    {
        DraftKeeper::setKeeping(true);
        keeper->writeNow();
        DraftKeeper::setKeeping(keeping);
        w->btnIncluirClick(w->btnIncluir);
        keeper->writeNow();
        DraftWriter::instance().flush();
        QApplication::processEvents();
        // The window waits for the operator before a paste. Here only the side keeping drafts
        // waited (for the last draft's removal), and a thread that has just slept is run ahead
        // of the busy ones on a shared machine: that side's paste came out faster by up to
        // several milliseconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // In an "on" run the draft really was written, every row in it.
    void checkDraft(bool keeping, int rows)
    {
        if (!keeping)
            return;
        DraftWriter::instance().flush();
        const std::optional<TypedDraft> draft = TypedDraft::load(m.dm.Acesso->databaseName(), QStringLiteral("animal"));
        if (!draft || draft->rowCount() != rows)
            throw std::runtime_error("the draft does not hold the typed rows");
    }

    Module m;
    TFrmAnimal* w;
    DraftKeeper* keeper;
};

} // namespace

void draftCost(Context& c)
{
    Window win(c);
    TFrmAnimal* w = win.w;
    ds::ClientDataSet* buffer = win.m.dm.cdsAnimalTemp;

    constexpr int lines = 10000;
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("076%1\t%2\n").arg(i, 12, 10, QLatin1Char('0')).arg(1 + i % c.opt.animalFarms);
    // The paste up to the grid painted with its rows, and the draft's write it brought.
    const auto paste = [&](bool keeping) {
        win.newBatch(keeping);
        const double s = seconds([&] {
            w->ColarLinhas(text);
            w->cxGrid2->viewport()->repaint();
            win.keeper->writeNow();
            if (buffer->RecordCount() != lines)
                throw std::runtime_error("the paste did not make every row");
        });
        win.checkDraft(keeping, lines);
        return s;
    };
    char extra[64];
    if (c.wants("draft_paste")) {
        // A paste takes some 25 ms, and a stretch of a shared machine moves one by more than
        // the few per cent looked for: four times the turns of the other short workloads.
        const Timings p = alternate(4 * c.opt.shortRuns, [&] { return paste(true); }, [&] { return paste(false); });
        std::snprintf(extra, sizeof extra, " lines=%d on=app off=base", lines);
        report("draft_paste", c.opt.rows, p.app, p.base, extra);
    }
    if (!c.wants("draft_typing"))
        return;

    constexpr int rows = 200;
    long long tag = 770000000000000;
    const auto typing = [&](bool keeping) {
        win.newBatch(keeping);
        w->cxGrid2->setFocus();
        QApplication::processEvents();
        const double s = seconds([&] {
            for (int r = 0; r < rows; ++r) {
                typeKeys(QString::number(tag++));
                press(Qt::Key_Return);
                typeKeys(QString::number(1 + r % c.opt.animalFarms));
                press(Qt::Key_Return);
                QApplication::processEvents();
            }
            win.keeper->writeNow();
            if (buffer->RecordCount() < rows)
                throw std::runtime_error("the typed rows are not in the batch");
        });
        win.checkDraft(keeping, rows);
        return s;
    };
    const Timings t = alternate(c.opt.runs, [&] { return typing(true); }, [&] { return typing(false); });
    std::snprintf(extra, sizeof extra, " typed_rows=%d on=app off=base", rows);
    report("draft_typing", c.opt.rows, t.app, t.base, extra);
}

} // namespace bench
