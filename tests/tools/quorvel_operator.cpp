// A second operator for the tests that need one in another process: it runs Quorvel's own
// windows and data module on a database, headless, with scripted dialogs, and reports on
// standard output what it was told. The test drives it through standard input.
//
//   quorvel_operator batch DATABASE BATCHES ROWS FARM FIRST_TAG [paste]
//     Animal registry: BATCHES times Incluir, ROWS buffer rows (tags counting up from
//     FIRST_TAG, every row on FARM) typed, or pasted as from a tag reader, Salvar. Prints "ready", waits for a line, prints
//     "saving N" before each Salvar and "saved N in S" (S: seconds from the click to the
//     success notice) or "refused N: <texts>" after it. With QUORVEL_OPERATOR_SPLIT set,
//     also "split N lookups=S keys=S guard=S other=S": the farm lookups of the copied rows,
//     the keys drawn, the farm checks before the inserts (lock waits included), and the
//     rest (duplicate check, transaction, inserts, commit, the list's refresh begun).
//     With QUORVEL_OPERATOR_PERSIST set, a Salvar cut off by a lost connection is pressed
//     again (the batch kept in the window) until the batch is told stored, as an operator
//     would: once the program has attached again by itself; each press prints "attempt N FROM TO OUTCOME" (FROM, TO: ms since the epoch;
//     OUTCOME stored, foundstored, foundnotstored, indoubt, lost or other), and "saved N in
//     S" follows a press that was told the batch is stored (S: that press's seconds). A
//     paste whose farm lookups meet a lost connection prints "lost while typing N" and the
//     batch is typed again.
//   quorvel_operator farm DATABASE FARM_ID NAME
//     Farm registry: Alterar on the farm, NAME typed, then "ready"; on a line, Salvar.
//   quorvel_operator newfarm DATABASE NAME
//     Farm registry: Incluir, NAME typed, Salvar.
//   quorvel_operator newfarms DATABASE ROUNDS PREFIX
//     Farm registry: ROUNDS times Incluir, the name PREFIX and the round typed, "ready N";
//     on a line, Salvar, then "result N: <notices>" (empty when told nothing).
//   quorvel_operator typed DATABASE ROWS
//     Animal registry: Incluir, ROWS buffer rows pasted (tags 001, 002... with their leading
//     zeros, every row on farm 1), "typed N" once their draft is written, then waits to be
//     killed.
//   quorvel_operator typedfarm DATABASE FARM_ID NAME
//     Farm registry: Alterar on the farm, NAME typed and left in the edit, "typed 1" once
//     the draft is written, then waits to be killed.
//
// DATABASE "-" means Quorvel's own settings and opening, as the program has them. SIGINT,
// SIGTERM and SIGHUP end the run as they end Quorvel's.
//
// Every notice and error is printed as "notice: ..." / "error: ...", then "done".
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QKeyEvent>
#include <QToolButton>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "AnimalNotices.h"
#include "ScriptedDialogs.h"
#include "app/Startup.h"
#include "app/StartupError.h"
#include "data/IntegrityGuards.h"
#include "data/TypedDraft.h"
#include "data/OpenDatabase.h"
#include "data/Settings.h"
#include "data/UDados.h"
#include "dataset/Abort.h"
#include "db/ShutdownWatch.h"
#include "ui/DBEdit.h"
#include "ui/Dialogs.h"
#include "views/ViewAnimal.h"
#include "views/ViewFazenda.h"

namespace {

using namespace notices;

void say(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void waitForGo()
{
    std::string line;
    std::getline(std::cin, line);
}

// Notes when the last notice was shown, for the time from a click to its notice.
class StampedDialogs : public ScriptedDialogs {
public:
    StampedDialogs() { clock.start(); }
    void notice(const QString& text) override
    {
        noticedAt = clock.nsecsElapsed();
        ScriptedDialogs::notice(text);
    }
    QElapsedTimer clock;
    qint64 noticedAt = 0;
};

void report(ScriptedDialogs& dialogs)
{
    for (const QString& t : dialogs.notices)
        say(QStringLiteral("notice: ") + t);
    for (const QString& t : dialogs.errors)
        say(QStringLiteral("error: ") + t);
    dialogs.clear();
}

// Runs the event loop, without spinning, until `done` or `ms` have passed.
void waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done() || waited.elapsed() >= ms)
            loop.quit();
    });
    look.start(20);
    loop.exec();
}

void pauseForTheDatabase()
{
    waitUntil([] { return false; }, 200);
}

// After a lost connection, as an operator would: waits for the line that says the program
// is attached again (or a minute, then tries all the same), and a moment more.
void waitForTheDatabase()
{
    waitUntil([] { return !DmDados->Acesso->linkInDoubt(); }, 60000);
    pauseForTheDatabase();
}

// Salvar until the batch is told stored, pressed again after a lost connection as an
// operator would; false when it was refused for another reason or the database stayed away.
bool persistentSave(TFrmAnimal& w, StampedDialogs& dialogs, int b)
{
    constexpr qint64 kGiveUpMs = 180000;
    const qint64 firstAt = QDateTime::currentMSecsSinceEpoch();
    for (;;) {
        dialogs.clear();
        const qint64 from = QDateTime::currentMSecsSinceEpoch();
        const qint64 clickedAt = dialogs.clock.nsecsElapsed();
        w.btnSalvar->click();
        const qint64 to = QDateTime::currentMSecsSinceEpoch();
        const QStringList told = dialogs.notices + dialogs.errors;
        QString outcome = QStringLiteral("other");
        if (dialogs.notices.contains(kSaved) && dialogs.errors.isEmpty())
            outcome = QStringLiteral("stored");
        else if (dialogs.notices.contains(kFoundStored))
            outcome = QStringLiteral("foundstored");
        else if (dialogs.notices.contains(kFoundNotStored))
            outcome = QStringLiteral("foundnotstored");
        else if (!dialogs.notices.filter(kInDoubtStart).isEmpty())
            outcome = QStringLiteral("indoubt");
        else if (!dialogs.errors.filter(kLostStart).isEmpty())
            outcome = QStringLiteral("lost");
        say(QStringLiteral("attempt %1 %2 %3 %4").arg(b).arg(from).arg(to).arg(outcome));
        if (outcome == QLatin1String("stored") || outcome == QLatin1String("foundstored")) {
            say(QStringLiteral("saved %1 in %2").arg(b).arg(double(dialogs.noticedAt - clickedAt) / 1e9, 0, 'f', 6));
            if (DmDados->cdsAnimalTemp->RecordCount() > 0)
                w.btnCancelar->click();
            dialogs.clear();
            return true;
        }
        if (outcome == QLatin1String("other") || to - firstAt > kGiveUpMs) {
            say(QStringLiteral("refused %1: %2").arg(b).arg(told.join(QLatin1String(" | ")).replace(QLatin1Char('\n'), QLatin1Char(' '))));
            w.btnCancelar->click();
            dialogs.clear();
            return false;
        }
        // The window keeps the batch; pressed again once the program is attached again.
        if (outcome == QLatin1String("foundnotstored"))
            pauseForTheDatabase();
        else
            waitForTheDatabase();
    }
}

int batches(const QStringList& a)
{
    const int count = a.value(3).toInt();
    const int rows = a.value(4).toInt();
    const int farm = a.value(5).toInt();
    const qint64 firstTag = a.value(6).toLongLong();
    const bool paste = a.value(7) == QLatin1String("paste");
    StampedDialogs dialogs;
    TFrmAnimal w;
    w.show();
    const bool split = qEnvironmentVariableIsSet("QUORVEL_OPERATOR_SPLIT");
    const bool persist = qEnvironmentVariableIsSet("QUORVEL_OPERATOR_PERSIST");
    qint64 lookups = 0, keys = 0, guard = 0;
    QElapsedTimer lastLookup;
    struct Timed {
        qint64& sum;
        QElapsedTimer t;
        explicit Timed(qint64& s) : sum(s) { t.start(); }
        ~Timed() { sum += t.nsecsElapsed(); }
    };
    if (split) {
        // A row's key is drawn between the previous row's farm lookup and its own ID; the
        // rest of that span (post, append) is local and small. The first row's is not seen.
        DmDados->cdsAnimalID->onValidate = [&](ds::Field&) {
            if (lastLookup.isValid())
                keys += lastLookup.nsecsElapsed();
        };
        DmDados->cdsAnimalFAZENDA->onValidate = [&, rule = DmDados->cdsAnimalFAZENDA->onValidate](ds::Field& f) {
            {
                Timed timed(lookups);
                rule(f);
            }
            lastLookup.start();
        };
        // The module's own guard, timed.
        DmDados->dspAnimal->setBeforeUpdateRecord(
            [&, make = integrity::animalFarmGuard(*DmDados->Acesso, DmDados->catalogue(), DmDados->cdsAnimalFAZENDA->index())] {
                ds::DataSetProvider::RowCheck check = make();
                if (!check)
                    return check;   // the database's own key does it
                return ds::DataSetProvider::RowCheck(
                    [&guard, check](db::Transaction& tx, const ds::ClientDataSet::Change& c) {
                        Timed timed(guard);
                        return check(tx, c);
                    });
            });
    }
    say(QStringLiteral("ready"));
    waitForGo();
    int saved = 0;
    for (int b = 0; b < count; ++b) {
        w.btnIncluir->click();
        if (persist && !dialogs.errors.filter(kLostStart).isEmpty()) {
            // Incluir met the loss: pressed again in a moment.
            say(QStringLiteral("lost while typing %1").arg(b));
            if (w.btnCancelar->isEnabled())
                w.btnCancelar->click();
            dialogs.clear();
            waitForTheDatabase();
            --b;
            continue;
        }
        dialogs.clear();
        ds::ClientDataSet* buffer = DmDados->cdsAnimalTemp;
        try {
            if (paste) {
                QString lines;
                for (int r = 0; r < rows; ++r)
                    lines += QStringLiteral("%1;%2\n").arg(firstTag + qint64(b) * rows + r).arg(farm);
                w.ColarLinhas(lines);
                if (buffer->RecordCount() != rows)
                    ds::Abort();
            } else {
                for (int r = 0; r < rows; ++r) {
                    if (r > 0)
                        buffer->Append();
                    DmDados->cdsAnimalTempTAG->setAsString(QString::number(firstTag + qint64(b) * rows + r));
                    DmDados->cdsAnimalTempFAZENDA->setAsInteger(farm);
                }
                buffer->Post();
            }
        } catch (const ds::EAbort&) {
            // The farm lookup refused the farm: it is gone.
            say(QStringLiteral("refused %1: %2").arg(b).arg(dialogs.notices.join(QLatin1String(" | "))));
            w.btnCancelar->click();
            dialogs.clear();
            continue;
        } catch (const std::exception& e) {
            // As the window's error box would: typing stops where the error came.
            QString text = ui::errorText(e);
            w.btnCancelar->click();
            dialogs.clear();
            if (persist && text.startsWith(kLostStart)) {
                say(QStringLiteral("lost while typing %1").arg(b));
                waitForTheDatabase();
                --b;   // the same batch typed again
                continue;
            }
            say(QStringLiteral("refused %1: %2").arg(b).arg(text.replace(QLatin1Char('\n'), QLatin1Char(' '))));
            continue;
        }
        dialogs.clear();
        say(QStringLiteral("saving %1").arg(b));
        if (persist) {
            saved += persistentSave(w, dialogs, b) ? 1 : 0;
            continue;
        }
        lookups = keys = guard = 0;
        lastLookup.invalidate();
        const qint64 clickedAt = dialogs.clock.nsecsElapsed();
        w.btnSalvar->click();
        if (split)
            say(QStringLiteral("split %1 lookups=%2 keys=%3 guard=%4 other=%5")
                    .arg(b)
                    .arg(double(lookups) / 1e9, 0, 'f', 6)
                    .arg(double(keys) / 1e9, 0, 'f', 6)
                    .arg(double(guard) / 1e9, 0, 'f', 6)
                    .arg(double(dialogs.noticedAt - clickedAt - lookups - keys - guard) / 1e9, 0, 'f', 6));
        if (dialogs.notices.contains(kSaved) && dialogs.errors.isEmpty()) {
            ++saved;
            say(QStringLiteral("saved %1 in %2").arg(b).arg(double(dialogs.noticedAt - clickedAt) / 1e9, 0, 'f', 6));
        } else {
            say(QStringLiteral("refused %1: %2").arg(b).arg((dialogs.notices + dialogs.errors).join(QLatin1String(" | "))));
            w.btnCancelar->click();
        }
        dialogs.clear();
    }
    say(QStringLiteral("total saved %1").arg(saved));
    return 0;
}

void type(QWidget* edit, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

int newFarm(const QStringList& a)
{
    ScriptedDialogs dialogs;
    TFrmFazenda w;
    w.show();
    w.btnIncluir->click();
    type(w.DBEdit2, a.value(3));
    w.btnSalvar->click();
    report(dialogs);
    return 0;
}

int farm(const QStringList& a)
{
    const int id = a.value(3).toInt();
    const QString name = a.value(4);
    ScriptedDialogs dialogs;
    TFrmFazenda w;
    w.show();
    while (DmDados->cdsFazendaID->asInteger() != id && !DmDados->cdsFazenda->Eof())
        w.btnProximo->click();
    w.btnAlterar->click();
    w.DBEdit2->selectAll();
    type(w.DBEdit2, name);
    report(dialogs);
    say(QStringLiteral("ready"));
    waitForGo();
    w.btnSalvar->click();
    report(dialogs);
    return 0;
}

int newFarms(const QStringList& a)
{
    const int rounds = a.value(3).toInt();
    const QString prefix = a.value(4);
    ScriptedDialogs dialogs;
    TFrmFazenda w;
    w.show();
    for (int r = 0; r < rounds; ++r) {
        w.btnIncluir->click();
        for (QChar c : prefix + QString::number(r)) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w.DBEdit2, &press);
        }
        dialogs.clear();
        say(QStringLiteral("ready %1").arg(r));
        waitForGo();
        w.btnSalvar->click();
        say(QStringLiteral("result %1: %2").arg(r).arg((dialogs.notices + dialogs.errors).join(QLatin1String(" | "))));
        dialogs.clear();
    }
    return 0;
}

// Once the registry's draft is written, says "typed N" and waits to be killed.
[[noreturn]] void waitToBeKilled(const QString& registry, int rows)
{
    const QString draft = TypedDraft::pathFor(DmDados->Acesso->databaseName(), registry);
    while (!QFile::exists(draft))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    say(QStringLiteral("typed %1").arg(rows));
    for (;;)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

int typed(const QStringList& a)
{
    // The data folder of the program, where its drafts are kept.
    nameApplication();
    const int rows = a.value(3).toInt();
    ScriptedDialogs dialogs;
    TFrmAnimal w;
    w.show();
    w.btnIncluir->click();
    QStringList lines;
    for (int i = 1; i <= rows; ++i)
        lines << QStringLiteral("%1\t1").arg(i, 3, 10, QLatin1Char('0'));
    w.ColarLinhas(lines.join(QLatin1Char('\n')));
    waitToBeKilled(QStringLiteral("animal"), rows);
}

int typedFarm(const QStringList& a)
{
    nameApplication();
    const int id = a.value(3).toInt();
    ScriptedDialogs dialogs;
    TFrmFazenda w;
    w.show();
    while (DmDados->cdsFazendaID->asInteger() != id && !DmDados->cdsFazenda->Eof())
        w.btnProximo->click();
    w.btnAlterar->click();
    w.DBEdit2->selectAll();
    type(w.DBEdit2, a.value(4));
    waitToBeKilled(QStringLiteral("fazenda"), 1);
}

} // namespace

int main(int argc, char** argv)
{
    const bool ownSettings = argc > 2 && argv[2] == std::string("-");
    if (ownSettings) {
        nameApplication();
        prepareLocalEngine(quorvelConnectParams());
    }
    QApplication app(argc, argv);
    db::ShutdownWatch shutdown;
    const QStringList a = QCoreApplication::arguments();
    if (a.size() < 3) {
        say(QStringLiteral("usage: quorvel_operator batch|farm|newfarm DATABASE ..."));
        return 2;
    }
    db::ConnectParams params;
    params.database = a[2];
    params.user = qEnvironmentVariable("ISC_USER", QStringLiteral("sysdba"));
    params.password = qEnvironmentVariable("ISC_PASSWORD");
    int rc = 2;
    try {
        std::unique_ptr<TDmDados> module(ownSettings ? new TDmDados(nullptr) : new TDmDados(params, nullptr));
        DmDados = module.get();
        rc = a[1] == QLatin1String("batch")      ? batches(a)
             : a[1] == QLatin1String("farm")     ? farm(a)
             : a[1] == QLatin1String("newfarm")  ? newFarm(a)
             : a[1] == QLatin1String("newfarms") ? newFarms(a)
             : a[1] == QLatin1String("typed")    ? typed(a)
             : a[1] == QLatin1String("typedfarm") ? typedFarm(a)
                                                 : 2;
        DmDados = nullptr;
    } catch (const std::exception& e) {
        say(QStringLiteral("error: ") + (ownSettings ? startupErrorText(quorvelConnectParams(), e) : QString::fromUtf8(e.what())));
        rc = 1;
    }
    say(QStringLiteral("done"));
    return rc;
}
