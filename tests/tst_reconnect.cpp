// The server going away under an open window: killed (SIGKILL) and started again while a
// batch is typed, while a farm is being edited, and at the very moment a save's commit (a
// batch, one animal, a farm) is held in the engine. The window keeps what was typed, the
// program attaches again by itself, a save is stored exactly once, and a commit whose
// answer was lost is found out both ways: stored, or not stored.
#include <QtTest>
#include <QMessageBox>
#include <QPainter>
#include <QToolButton>
#include <atomic>
#include <functional>
#include <cerrno>
#include <csignal>
#include <thread>

#include "AnimalNotices.h"
#include "DmFixture.h"
#include "FilledBatch.h"
#include "LinkCutter.h"
#include "OperatorProcess.h"
#include "PrivateServer.h"
#include "Typing.h"
#include "app/Startup.h"
#include "data/Reconnect.h"
#include "ui/StatusLine.h"
#include "ui/DBEdit.h"
#include "ui/DBNumberEdit.h"
#include "views/ViewAnimal.h"
#include "views/ViewFazenda.h"

namespace {

using namespace notices;

int serverPort()
{
    return qEnvironmentVariableIntValue("QUORVEL_RECONNECT_PORT") ?: 3079;
}

void killAndWait(qint64 pid)
{
    ::kill(pid_t(pid), SIGKILL);
    for (int i = 0; i < 100 && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH); ++i)
        QThread::msleep(50);
}

// A picture of the window, with `notice` in its box over it as the operator sees it, kept
// only when QUORVEL_TEST_SHOTS names a folder.
void shot(QWidget* w, const QString& name, const QString& notice = QString())
{
    const QString dir = qEnvironmentVariable("QUORVEL_TEST_SHOTS");
    if (dir.isEmpty())
        return;
    QPixmap picture = w->window()->grab();
    if (!notice.isEmpty()) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Aviso"), notice, QMessageBox::Ok, w->window());
        box.show();
        QCoreApplication::processEvents();
        const QPixmap over = box.grab();
        QPainter painter(&picture);
        painter.drawPixmap((picture.width() - over.width()) / 2, (picture.height() - over.height()) / 2, over);
    }
    picture.save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// A commit that writes a row of `table` where `where` holds waits in the engine, after
// noting in GATE_LOG that it got there, for the row of GATE that a holder keeps locked.
QString commitGate(const QString& table, const QString& where)
{
    return QStringLiteral("create table gate (id integer); create table gate_log (id integer); commit;\n"
                          "insert into gate values (1); commit;\n"
                          "set term ^ ;\n"
                          "create trigger hold_commit on transaction commit as\n"
                          "begin\n"
                          "  if (exists(select 1 from %1 where %2 and rdb$record_version = current_transaction)) then\n"
                          "  begin\n"
                          "    in autonomous transaction do insert into gate_log values (1);\n"
                          "    update gate set id = id + 1;\n"
                          "  end\n"
                          "end^\n"
                          "set term ; ^\n"
                          "commit;\n")
        .arg(table, where);
}
const QString kCommitGate = commitGate(QStringLiteral("animal"), QStringLiteral("tag = '1000'"));

struct GateHolder {
    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<db::Transaction> tx;
    explicit GateHolder(const TestDb& db) : conn(db.connect()), tx(conn->BeginTransaction())
    {
        conn->execute(QStringLiteral("update gate set id = id + 1"), {}, *tx);
    }
    void release()
    {
        tx.reset();
        conn.reset();
    }
};

enum class Cut { ServerKilled, LinkCut };
// What is being saved when the commit is cut off.
enum class Saved { Batch, Animal, NewFarm, ChangedFarm };

// What the operator is told of each kind of save whose commit went unanswered.
struct Told {
    QString stored, notStored, inDoubtStart;
};
Told toldOf(Saved what)
{
    switch (what) {
    case Saved::Batch:
        return {kFoundStored, kFoundNotStored, kInDoubtStart};
    case Saved::Animal:
        return {QStringLiteral("O registro foi gravado"), QStringLiteral("O registro não foi gravado; salve novamente"),
                QStringLiteral("A conexão com o banco de dados foi perdida enquanto o registro era gravado")};
    default:
        return {QStringLiteral("A fazenda foi gravada"), QStringLiteral("A fazenda não foi gravada; salve novamente"),
                QStringLiteral("A conexão com o banco de dados foi perdida enquanto a fazenda era gravada")};
    }
}

} // namespace
Q_DECLARE_METATYPE(Cut)
Q_DECLARE_METATYPE(Saved)
namespace {

// Waits on its own thread until a commit reaches the gate, then cuts it off: the server
// killed (the commit never happens), or the link cut and the gate opened (the commit
// happens, its answer is lost).
class CommitCutter {
public:
    CommitCutter(Cut how, const TestDb& db, qint64 serverPid, LinkCutter* link, GateHolder& gate)
        : m_thread([this, how, &db, serverPid, link, &gate] {
              std::unique_ptr<db::Connection> watch = db.connect();
              QDeadlineTimer deadline(60000);
              while (!deadline.hasExpired()) {
                  db::Cursor c = watch->select(QStringLiteral("select count(*) from gate_log"));
                  const bool reached = c.fetch() && c.row().asInt64(0) > 0;
                  c.close();
                  watch->readTransaction().commit();
                  if (reached) {
                      if (how == Cut::ServerKilled) {
                          killAndWait(serverPid);
                      } else {
                          link->cut();
                          QThread::msleep(300);
                          gate.release();
                      }
                      done = true;
                      break;
                  }
                  QThread::msleep(20);
              }
              try {
                  watch.reset();
              } catch (...) {
              }
          })
    {
    }
    ~CommitCutter() { m_thread.join(); }
    std::atomic<bool> done{false};

private:
    std::thread m_thread;
};

} // namespace

class TestReconnect : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void typedBatchSurvivesTheRestart_data();
    void typedBatchSurvivesTheRestart();
    void openFarmEditSurvivesTheRestart_data();
    void openFarmEditSurvivesTheRestart();
    void commitCutOff_data();
    void commitCutOff();
    void operatorCommitCutOff_data();
    void operatorCommitCutOff();

private:
    // The module on a fresh database of the private server, made with `setup` run first;
    // through `link` when given.
    bool open(LinkCutter* link = nullptr, const QString& setup = QString());
    QString count(const QString& table) { return f->scalar(QStringLiteral("select count(*) from %1;").arg(table)); }

    std::unique_ptr<PrivateServer> server;
    std::unique_ptr<DmFixture> f;
};

void TestReconnect::init()
{
    // The notices name the program as the operator knows it.
    if (qEnvironmentVariableIsSet("QUORVEL_TEST_SHOTS"))
        QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    server = std::make_unique<PrivateServer>(QStringLiteral(QUORVEL_BINARY_DIR "/fbserver-reconnect"), serverPort());
    if (!server->start())
        QSKIP(qPrintable(QStringLiteral("no private Firebird server on port %1: %2").arg(serverPort()).arg(server->output().trimmed())));
}

void TestReconnect::cleanup()
{
    f.reset();
    server.reset();
}

bool TestReconnect::open(LinkCutter* link, const QString& setup)
{
    const QByteArray shared = qgetenv("QUORVEL_TEST_SERVER");
    qputenv("QUORVEL_TEST_SERVER", server->address().toUtf8());
    f = std::make_unique<DmFixture>(TestDb::Where::Server);
    qputenv("QUORVEL_TEST_SERVER", shared);
    if (!f->isValid())
        return false;
    f->isql(QStringLiteral("insert into fazenda values (1, 'BOA VISTA'); set generator gen_fazenda to 1; set generator gen_animal to 10;"));
    if (!setup.isEmpty()) {
        // A database trigger reaches only the attachments made after it.
        f->module.reset();
        f->isql(setup);
    }
    if (link || !setup.isEmpty()) {
        db::ConnectParams p = f->db.params();
        if (link)
            p.database = QStringLiteral("127.0.0.1/%1:%2").arg(link->port()).arg(p.database.section(QLatin1Char(':'), 1));
        f->module.reset();
        f->module = std::make_unique<TDmDados>(p, nullptr);
        DmDados = f->module.get();
    }
    return true;
}

void TestReconnect::typedBatchSurvivesTheRestart_data()
{
    QTest::addColumn<bool>("saveWhileAway");
    QTest::newRow("restarted before Salvar") << false;
    QTest::newRow("Salvar while away, back by itself") << true;
}

void TestReconnect::typedBatchSurvivesTheRestart()
{
    QFETCH(bool, saveWhileAway);
    QVERIFY(open());
    TFrmAnimal w;
    w.show();
    fillBatch(w, 3);
    f->dialogs.clear();
    QSignalSpy reconnected(DmDados->reconnect(), &Reconnect::reconnected);
    tellLinkChanges();

    // Stored by another client while the window stood open: the list shows it once read afresh.
    f->isql(QStringLiteral("insert into animal values (5, '500', 1);"));
    killAndWait(server->pid());
    if (saveWhileAway) {
        w.btnSalvar->click();
        QCOMPARE(f->dialogs.errors.size(), 1);
        QVERIFY2(f->dialogs.errors[0].startsWith(kLostStart), qPrintable(f->dialogs.errors[0]));
        QVERIFY(!f->dialogs.errors[0].contains(QStringLiteral("feche")));
        QVERIFY(f->dialogs.notices.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(ui::statusLineShown(), Reconnect::lostLine(), 10000);
        shot(&w, QStringLiteral("reconnect2-line-lost"));
    }
    QVERIFY2(server->start(), qPrintable(server->output()));
    if (saveWhileAway) {
        // Nobody presses anything: the program attaches again and reads the list afresh.
        QTRY_COMPARE_WITH_TIMEOUT(reconnected.count(), 1, 20000);
        QTRY_COMPARE(DmDados->cdsAnimal->RecordCount(), 1);
        QVERIFY2(ui::statusLineShown().startsWith(QStringLiteral("Conexão com o banco de dados restabelecida às")),
                 qPrintable(ui::statusLineShown()));
        shot(&w, QStringLiteral("reconnect2-line"));
    }
    // The batch, the grid and the mode are as they were.
    QCOMPARE(DmDados->cdsAnimalTemp->RecordCount(), 3);
    QVERIFY(w.btnSalvar->isEnabled());
    QVERIFY(!w.btnIncluir->isEnabled());

    f->dialogs.clear();
    w.btnSalvar->click();
    QCOMPARE(f->dialogs.all, QStringList{kSaved});
    QCOMPARE(count(QStringLiteral("animal where tag between '1000' and '1002'")), QStringLiteral("3"));
    QCOMPARE(DmDados->cdsAnimalTemp->RecordCount(), 0);
    QTRY_VERIFY(reconnected.count() >= 1);
    w.close();
}

void TestReconnect::openFarmEditSurvivesTheRestart_data()
{
    QTest::addColumn<bool>("isNew");
    QTest::newRow("farm being changed") << false;
    QTest::newRow("new farm") << true;
}

void TestReconnect::openFarmEditSurvivesTheRestart()
{
    QFETCH(bool, isNew);
    QVERIFY(open());
    TFrmFazenda w;
    w.show();
    if (isNew) {
        w.btnIncluir->click();
    } else {
        w.btnAlterar->click();
        w.DBEdit2->selectAll();
    }
    typeText(w.DBEdit2, QStringLiteral("SANTA FE"));

    killAndWait(server->pid());
    w.btnSalvar->click();
    QCOMPARE(f->dialogs.errors.size(), 1);
    QVERIFY2(f->dialogs.errors[0].startsWith(kLostStart), qPrintable(f->dialogs.errors[0]));
    // Still editing what was typed.
    QVERIFY(w.btnSalvar->isEnabled());
    QCOMPARE(w.DBEdit2->text(), QStringLiteral("SANTA FE"));

    QVERIFY2(server->start(), qPrintable(server->output()));
    f->dialogs.clear();
    w.btnSalvar->click();
    QVERIFY2(f->dialogs.all.isEmpty(), qPrintable(f->dialogs.all.join('|')));
    QVERIFY(w.btnIncluir->isEnabled());
    QCOMPARE(count(QStringLiteral("fazenda where nome = 'SANTA FE'")), QStringLiteral("1"));
    QCOMPARE(count(QStringLiteral("fazenda")), isNew ? QStringLiteral("2") : QStringLiteral("1"));
    w.close();
}

void TestReconnect::commitCutOff_data()
{
    QTest::addColumn<Saved>("what");
    QTest::addColumn<Cut>("how");
    const std::pair<const char*, Saved> saves[] = {
        {"batch", Saved::Batch}, {"animal changed", Saved::Animal}, {"new farm", Saved::NewFarm},
        {"farm changed", Saved::ChangedFarm}};
    for (const auto& [name, what] : saves) {
        QTest::addRow("%s, server killed: not stored", name) << what << Cut::ServerKilled;
        QTest::addRow("%s, link cut, server commits: stored", name) << what << Cut::LinkCut;
    }
}

void TestReconnect::commitCutOff()
{
    QFETCH(Saved, what);
    QFETCH(Cut, how);
    const bool farm = what == Saved::NewFarm || what == Saved::ChangedFarm;
    const Told told = toldOf(what);
    const QString shotName = QStringLiteral("reconnect2-%1-%2")
                                 .arg(QStringList{QStringLiteral("lote"), QStringLiteral("animal"), QStringLiteral("fazenda-nova"),
                                                  QStringLiteral("fazenda-alterada")}[int(what)]);
    LinkCutter link(serverPort());
    QVERIFY(link.port() > 0);
    QString setup = farm ? commitGate(QStringLiteral("fazenda"), QStringLiteral("nome = 'SANTA FE'")) : kCommitGate;
    if (what == Saved::Animal)
        setup.prepend(QStringLiteral("insert into animal values (1, '999', 1); commit;\n"));
    QVERIFY(open(how == Cut::LinkCut ? &link : nullptr, setup));
    GateHolder gate(f->db);

    // The typing, and what the window shows of it while it is kept.
    std::unique_ptr<TFrmAnimal> animals;
    std::unique_ptr<TFrmFazenda> farms;
    TBase* w = nullptr;
    std::function<bool()> kept;
    if (farm) {
        farms = std::make_unique<TFrmFazenda>();
        w = farms.get();
        farms->show();
        if (what == Saved::NewFarm) {
            farms->btnIncluir->click();
        } else {
            farms->btnAlterar->click();
            farms->DBEdit2->selectAll();
        }
        typeText(farms->DBEdit2, QStringLiteral("SANTA FE"));
        kept = [&] { return farms->DBEdit2->text() == QLatin1String("SANTA FE"); };
    } else {
        animals = std::make_unique<TFrmAnimal>();
        w = animals.get();
        animals->show();
        if (what == Saved::Batch) {
            fillBatch(*animals, 3);
            kept = [] { return DmDados->cdsAnimalTemp->RecordCount() == 3; };
        } else {
            animals->btnAlterar->click();
            animals->DBEdit2->selectAll();
            typeText(animals->DBEdit2, QStringLiteral("1000"));
            kept = [&] { return animals->DBEdit2->text() == QLatin1String("1000"); };
        }
    }
    f->dialogs.clear();
    {
        CommitCutter cutter(how, f->db, server->pid(), &link, gate);
        w->btnSalvar->click();
    }
    if (how == Cut::LinkCut) {
        // Attached again through the link at once, the save is found stored: as after a save.
        QCOMPARE(f->dialogs.all, QStringList{told.stored});
        QVERIFY(w->btnIncluir->isEnabled());
        if (what == Saved::Batch) {
            QCOMPARE(DmDados->cdsAnimalTemp->RecordCount(), 0);
            QTRY_COMPARE(DmDados->cdsAnimal->RecordCount(), 3);   // the list shows the batch found
        }
        shot(w, shotName.arg(QStringLiteral("gravado")), told.stored);
    } else {
        QCOMPARE(f->dialogs.notices.size(), 1);
        QVERIFY2(f->dialogs.notices[0].startsWith(told.inDoubtStart), qPrintable(f->dialogs.all.join('|')));
        shot(w, shotName.arg(QStringLiteral("em-duvida")), f->dialogs.notices[0]);
        QVERIFY(kept());
        gate.release();
        QVERIFY2(server->start(), qPrintable(server->output()));

        f->dialogs.clear();
        w->btnSalvar->click();
        QCOMPARE(f->dialogs.all, QStringList{told.notStored});
        shot(w, shotName.arg(QStringLiteral("nao-gravado")), told.notStored);
        QVERIFY(kept());
        QVERIFY(w->btnSalvar->isEnabled());

        f->dialogs.clear();
        w->btnSalvar->click();
        QVERIFY2(f->dialogs.all == (what == Saved::Batch ? QStringList{kSaved} : QStringList{}),
                 qPrintable(f->dialogs.all.join('|')));
        QVERIFY(w->btnIncluir->isEnabled());
    }
    // Stored once: under the keys drawn for it, or over the row that was changed.
    switch (what) {
    case Saved::Batch:
        QCOMPARE(count(QStringLiteral("animal")), QStringLiteral("3"));
        QCOMPARE(count(QStringLiteral("(select distinct tag from animal)")), QStringLiteral("3"));
        break;
    case Saved::Animal:
        QCOMPARE(count(QStringLiteral("animal")), QStringLiteral("1"));
        QCOMPARE(count(QStringLiteral("animal where id = 1 and tag = '1000'")), QStringLiteral("1"));
        QCOMPARE(DmDados->cdsAnimalTAG->asString(), QStringLiteral("1000"));
        break;
    default:
        QCOMPARE(count(QStringLiteral("fazenda")), what == Saved::NewFarm ? QStringLiteral("2") : QStringLiteral("1"));
        QCOMPARE(count(QStringLiteral("fazenda where nome = 'SANTA FE'")), QStringLiteral("1"));
        QCOMPARE(DmDados->cdsFazendaNOME->asString(), QStringLiteral("SANTA FE"));
        // No row of the save that was not stored is left in the list.
        QCOMPARE(QString::number(DmDados->cdsFazenda->RecordCount()), count(QStringLiteral("fazenda")));
    }
    w->close();
}

void TestReconnect::operatorCommitCutOff_data()
{
    QTest::addColumn<Cut>("how");
    QTest::newRow("server killed: not stored") << Cut::ServerKilled;
    QTest::newRow("link cut, server commits: stored") << Cut::LinkCut;
}

// The same through the headless operator in its own process, which presses Salvar again
// after a lost connection until it is told its batch is stored.
void TestReconnect::operatorCommitCutOff()
{
    QFETCH(Cut, how);
    LinkCutter link(serverPort());
    QVERIFY(link.port() > 0);
    QVERIFY(open());
    f->isql(kCommitGate);
    f.get()->module.reset();   // the operator is the only one at work
    DmDados = nullptr;
    GateHolder gate(f->db);
    QString database = f->db.path();
    if (how == Cut::LinkCut)
        database = QStringLiteral("127.0.0.1/%1:%2").arg(link.port()).arg(database.section(QLatin1Char(':'), 1));

    qputenv("QUORVEL_OPERATOR_PERSIST", "1");
    OperatorProcess op({QStringLiteral("batch"), database, QStringLiteral("2"), QStringLiteral("40"), QStringLiteral("1"),
                        QStringLiteral("1000")});
    qunsetenv("QUORVEL_OPERATOR_PERSIST");
    QVERIFY2(op.waitForLine(QStringLiteral("ready")), qPrintable(op.lines().join('\n')));
    {
        CommitCutter cutter(how, f->db, server->pid(), &link, gate);
        op.go();
        QTRY_VERIFY_WITH_TIMEOUT(cutter.done, 60000);
    }
    if (how == Cut::ServerKilled) {
        gate.release();
        QVERIFY2(server->start(), qPrintable(server->output()));
    }
    QVERIFY2(op.waitForLine(QStringLiteral("total saved"), 120000), qPrintable(op.lines().join('\n')));
    QVERIFY(op.finish());
    QCOMPARE(op.linesStartingWith(QStringLiteral("total saved")), QStringList{QStringLiteral("total saved 2")});

    QStringList firstBatch;
    for (const QString& l : op.linesStartingWith(QStringLiteral("attempt 0 ")))
        firstBatch << l.section(QLatin1Char(' '), 4);
    if (how == Cut::LinkCut) {
        QCOMPARE(firstBatch, QStringList{QStringLiteral("foundstored")});
    } else {
        QVERIFY2(firstBatch.size() >= 3, qPrintable(firstBatch.join(' ')));
        QCOMPARE(firstBatch.first(), QStringLiteral("indoubt"));
        QCOMPARE(firstBatch.last(), QStringLiteral("stored"));
        QVERIFY(firstBatch.contains(QStringLiteral("foundnotstored")));
        QVERIFY(!firstBatch.contains(QStringLiteral("foundstored")));
    }
    QCOMPARE(f->scalar(QStringLiteral("select count(*) from animal;")), QStringLiteral("80"));
    QCOMPARE(f->scalar(QStringLiteral("select count(distinct tag) from animal;")), QStringLiteral("80"));
}

QTEST_MAIN(TestReconnect)
#include "tst_reconnect.moc"
