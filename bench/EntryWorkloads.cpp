// The workloads of entry as a spreadsheet user does it: a paste whose farms are named, not
// keyed, against a bare loop that folds the same names and looks them up in a table of every
// farm's folded name (the first paste of a window, which reads every farm, is told apart);
// and the save of only the new rows of a batch with repeated tags, against the plain save of
// as many rows.
#include "AnimalWindow.h"
#include "Bare.h"
#include "Measure.h"
#include "Workloads.h"

#include <QApplication>
#include <QToolButton>
#include <unordered_map>

#include "Module.h"
#include "data/FarmNames.h"
#include "data/UDados.h"
#include "ui/DBGrid.h"
#include "ui/Dialogs.h"
#include "views/ViewAnimal.h"

namespace bench {

namespace {

// Answers the duplicate question with `choice` and every other box silently.
class ChoosingDialogs : public ui::Dialogs {
public:
    explicit ChoosingDialogs(int choice) : m_choice(choice), m_before(&ui::Dialogs::current()) { ui::Dialogs::install(this); }
    ~ChoosingDialogs() override { ui::Dialogs::install(m_before); }
    void notice(const QString&) override {}
    bool confirm(const QString&) override { return true; }
    int choose(const QString&, const QStringList&, int) override { return m_choice; }
    void error(const QString& text) override { std::fprintf(stderr, "error: %s\n", qPrintable(text)); }

private:
    int m_choice;
    ui::Dialogs* m_before;
};

TFrmAnimal* openAnimalWindow()
{
    auto* w = new TFrmAnimal();
    FrmAnimal = w;
    w->resize(919, 543);
    w->show();
    QApplication::processEvents();
    return w;
}

void closeAnimalWindow(TFrmAnimal* w)
{
    while (!DmDados->cdsAnimal->fetchComplete() || DmDados->cdsAnimal->refreshing())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    FrmAnimal = nullptr;
    delete w;
}

} // namespace

Timings batchPasteNames(Context& c)
{
    Module m(c.params);
    Bare bare(c.params.database, c.params.user, c.params.password);
    const int n = c.opt.batch;
    const int farms = std::min(c.opt.animalFarms, c.opt.farms);
    // As a spreadsheet holds them: the farm's name typed another way (case, accents, blanks).
    QString text = QStringLiteral("TAG\tFazenda\r\n");
    for (int i = 0; i < n; ++i)
        text += QStringLiteral("077%1\tfazenda  sao joao %2\r\n").arg(i, 12, 10, QLatin1Char('0')).arg(1 + i % farms);

    TFrmAnimal* w = openAnimalWindow();
    const auto paste = [&] {
        w->ColarLinhas(text);
        w->cxGrid2->viewport()->repaint();
        if (m.dm.cdsAnimalTemp->RecordCount() != n)
            throw std::runtime_error("the paste of names did not make every row");
    };
    // The first paste of a window reads every farm; the next ones check their matches.
    w->btnIncluirClick(w->btnIncluir);
    const double cold = seconds(paste);
    // The bare loop: each line's name folded and looked up in a table of the folded names
    // of every farm, made beforehand.
    std::unordered_map<std::string, int> byName;
    std::string folded;
    for (const auto& [id, name] : bare.farmNames()) {
        folded.clear();
        farmnames::appendFolded(folded, name);
        byName.emplace(folded, id);
    }
    const auto bareNames = [&] {
        int found = 0;
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype tab = lines[i].indexOf(QLatin1Char('\t'));
            if (tab < 0)
                continue;
            if (byName.count(farmnames::fold(QStringView(lines[i]).mid(tab + 1).trimmed())))
                ++found;
        }
        if (found != n)
            throw std::runtime_error("the bare loop found other farms");
    };
    const Timings t = compare(c.opt.runs, paste, bareNames, [&] { w->btnIncluirClick(w->btnIncluir); });
    {
        ChoosingDialogs quiet(1);
        w->btnCancelarClick(w->btnCancelar);
    }
    closeAnimalWindow(w);
    char extra[96];
    std::snprintf(extra, sizeof extra, " lines=%d farms=%d by=name first_paste=%.4f", n, farms, cold);
    report("batch_paste_names", c.opt.rows, t.app, t.base, extra);
    return t;
}

Timings batchSaveNewOnly(Context& c)
{
    Module m(c.params);
    const int n = c.opt.batch;
    const int repeats = n / 20;   // 500 of 10,000
    TFrmAnimal* w = openAnimalWindow();
    long long nextTag = 740000000;   // apart from the tags the save workloads before it store
    // A batch of `rows` new tags, the first `stored` of them tags stored already; Salvar
    // timed up to its notice and the list painted.
    const auto save = [&](int rows, int stored, int answer) {
        while (!m.dm.cdsAnimal->fetchComplete() || m.dm.cdsAnimal->refreshing())
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        ChoosingDialogs answers(answer);
        w->btnIncluirClick(w->btnIncluir);
        for (int i = 0; i < rows; ++i) {
            if (i > 0)
                m.dm.cdsAnimalTemp->Append();
            // The stored ones: tags the seeded animals carry (100001 on).
            m.dm.cdsAnimalTempTAG->setAsString(i < stored ? QString::number(100001 + i) : QString::number(nextTag++));
            m.dm.cdsAnimalTempFAZENDA->setAsInteger(1 + i % c.opt.animalFarms);
        }
        m.dm.cdsAnimalTemp->Post();
        const double s = seconds([&] {
            w->btnSalvarClick(w->btnSalvar);
            w->cxGrid1->viewport()->repaint();
            w->cxGrid2->viewport()->repaint();
        });
        if (m.dm.cdsAnimalTemp->RecordCount() != stored)
            throw std::runtime_error("the save of the new rows left other rows");
        w->btnCancelarClick(w->btnCancelar);
        return s;
    };
    const Timings t = alternate(c.opt.runs, [&] { return save(n, repeats, 2); }, [&] { return save(n - repeats, 0, 0); });
    closeAnimalWindow(w);
    char extra[96];
    std::snprintf(extra, sizeof extra, " batch=%d repeats=%d base=batch_save_of_%d", n, repeats, n - repeats);
    report("batch_save_new_only", c.opt.rows, t.app, t.base, extra);
    return t;
}

} // namespace bench
