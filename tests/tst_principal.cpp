// Start-up and the main window: the order and the failure of start-up, the menu tree, and
// the opening helper's lifetime of a window and its global reference.
#include <QMenuBar>
#include <QtTest>

#include "ScriptedDialogs.h"
#include "TestDb.h"
#include "app/Startup.h"
#include "app/ViewPrincipal.h"
#include "data/UDados.h"
#include "ui/OpenModal.h"

namespace {

class Probe;
Probe* g_probe = nullptr;
bool g_failOnShow = false;

class Probe : public QDialog {
public:
    Probe()
    {
        QTimer::singleShot(0, this, [this] {
            seenWhileShown = (g_probe == this) && isVisible();
            if (g_failOnShow)
                done(QDialog::Rejected);
            else
                done(QDialog::Accepted);
        });
        ++alive;
    }
    ~Probe() override { --alive; }
    bool seenWhileShown = false;
    static inline int alive = 0;
};

} // namespace

class TestPrincipal : public QObject {
    Q_OBJECT

private slots:
    void startupWithoutADatabaseShowsOneBoxAndNoWindow_data()
    {
        QTest::addColumn<QString>("database");
        QTest::newRow("missing file") << "/nonexistent/folder/quorvel.fdb";
        QTest::newRow("not a database") << "/etc/hostname";
        QTest::newRow("server that does not answer") << "127.0.0.1/1:/tmp/quorvel.fdb";
    }
    void startupWithoutADatabaseShowsOneBoxAndNoWindow()
    {
        QFETCH(QString, database);
        ScriptedDialogs dialogs;
        qputenv("QUORVEL_DATABASE", database.toUtf8());
        const int rc = runQuorvel(*qApp);
        qunsetenv("QUORVEL_DATABASE");
        QCOMPARE(rc, 1);
        QCOMPARE(dialogs.errors.size(), 1);
        QVERIFY(!dialogs.errors.first().isEmpty());
        QVERIFY(!dialogs.errors.first().contains(qEnvironmentVariable("ISC_PASSWORD")));
        QVERIFY(FrmPrincipal == nullptr);
        QVERIFY(DmDados == nullptr);
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!w->isVisible());
    }

    void mainWindowAndMenuTree()
    {
        TestDb db;
        ScriptedDialogs dialogs;
        qputenv("QUORVEL_DATABASE", db.path().toUtf8());
        QVERIFY(createMainObjects());
        qunsetenv("QUORVEL_DATABASE");
        QVERIFY(FrmPrincipal);
        QVERIFY(DmDados);
        QCOMPARE(FrmPrincipal->windowTitle(), QStringLiteral("Quorvel"));
        QVERIFY(!FrmPrincipal->isVisible());
        QCOMPARE(DmDados->cdsFazenda->RecordCount(), 0);

        QStringList tree;
        for (QAction* top : FrmPrincipal->MainMenu1->actions()) {
            tree << top->menu()->objectName() + QLatin1Char('=') + top->text();
            for (QAction* item : top->menu()->actions())
                tree << QStringLiteral("  ") + item->objectName() + QLatin1Char('=') + item->text();
        }
        QCOMPARE(tree, QStringList({"Cadastro1=Cadastro", "  Fazenda1=Fazenda", "  Animal1=Animal",
                                    "Relatrio1=Relatórios", "  Fazenda2=Fazendas", "  Animais1=Animais"}));
        for (QAction* a : {FrmPrincipal->Fazenda1, FrmPrincipal->Animal1, FrmPrincipal->Fazenda2, FrmPrincipal->Animais1})
            QVERIFY(a->shortcut().isEmpty());

        delete FrmPrincipal;
        FrmPrincipal = nullptr;
        delete DmDados;
        QVERIFY(DmDados == nullptr);
    }

    // The global refers to the window while it is shown and to nothing afterwards, also when
    // an error leaves; each opening makes a fresh window.
    void openingHelper()
    {
        g_failOnShow = false;
        Probe* first = nullptr;
        ui::openModal<Probe>(g_probe, [&](Probe& p) { first = &p; }, [](Probe& p, int) { QVERIFY(p.seenWhileShown); });
        QVERIFY(g_probe == nullptr);
        QCOMPARE(Probe::alive, 0);

        bool thrown = false;
        try {
            ui::openModal<Probe>(g_probe, {}, [](Probe&, int) { throw std::runtime_error("falha"); });
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        QVERIFY(thrown);
        QVERIFY(g_probe == nullptr);
        QCOMPARE(Probe::alive, 0);
        Q_UNUSED(first);
    }
};

QTEST_MAIN(TestPrincipal)
#include "tst_principal.moc"
