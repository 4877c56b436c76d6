// Start-up and the main window: the order and the failure of start-up, the menu tree, and
// the opening helper's lifetime of a window and its global reference.
#include <QMenuBar>
#include <QTcpServer>
#include <QtTest>
#include <unistd.h>

#include "ScriptedDialogs.h"
#include "TestDb.h"
#include "app/Startup.h"
#include "app/ViewPrincipal.h"
#include "data/OpenDatabase.h"
#include "data/Settings.h"
#include "data/UDados.h"
#include "db/BackgroundAttach.h"
#include "ui/OpenModal.h"

namespace {

// Declared ahead of its definition because the global pointer below comes first, and the
// constructor's timer compares that pointer with the dialog itself.
class Probe;
Probe* g_probe = nullptr;
bool g_failOnShow = false;

// A dialog that needs no operator: a timer started in the constructor closes it from within the
// event loop, so a modal opening returns by itself.
class Probe : public QDialog {
public:
    Probe()
    {
        // A zero delay fires on the first pass of the event loop, so the global must already be
        // set and the window visible by then. With this as context, the call is dropped if the
        // dialog is destroyed first.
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
    // Constructions minus destructions: zero after an opening means the window was really deleted,
    // not merely hidden.
    static inline int alive = 0;
};

} // namespace

// The tests share the process's environment and the globals FrmPrincipal and DmDados, so a test
// that sets them has to unset or delete them before the next one runs.
class TestPrincipal : public QObject {
    Q_OBJECT

private slots:
    // In the database column the words text, corrupt, unreadable, silent and server are markers
    // the test replaces with a real path or address; other values are used as they stand. An empty
    // password leaves the environment alone, "-" removes user and password, and anything else
    // replaces ISC_PASSWORD.
    void startupWithoutADatabaseShowsOneBoxAndNoWindow_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("password");
        // The box's first sentence, with DB for the database's name.
        QTest::addColumn<QString>("sentence");
        QTest::newRow("missing file") << "/nonexistent/folder/quorvel.fdb" << ""
                                      << "O banco de dados DB não existe: confira o caminho em QUORVEL_DATABASE.";
        QTest::newRow("not a database") << "text" << ""
                                        << "O arquivo DB não é um banco de dados do Quorvel (Firebird): confira o caminho em QUORVEL_DATABASE.";
        QTest::newRow("corrupt file") << "corrupt" << ""
                                      << "O arquivo DB não é um banco de dados do Quorvel (Firebird): confira o caminho em QUORVEL_DATABASE.";
        QTest::newRow("nothing listening") << "127.0.0.1/1:/tmp/quorvel.fdb" << ""
                                           << "O servidor do banco de dados DB não responde: confira se o servidor Firebird "
                                              "está ligado e se o endereço em QUORVEL_DATABASE está certo.";
        QTest::newRow("server that does not answer") << "silent" << ""
                                                     << "O servidor do banco de dados DB não responde: confira se o servidor "
                                                        "Firebird está ligado e se o endereço em QUORVEL_DATABASE está certo.";
        // Same unreachable address as the "nothing listening" row but a different sentence:
        // missing credentials have to be noticed before the server's silence is.
        QTest::newRow("server without credentials") << "127.0.0.1/1:/tmp/quorvel.fdb" << "-"
                                                    << "O banco de dados DB está num servidor, que pede usuário e senha: defina "
                                                       "as variáveis ISC_USER e ISC_PASSWORD e abra o Quorvel de novo.";
        if (::geteuid() != 0)   // root reads every file
            QTest::newRow("unreadable file") << "unreadable" << ""
                                             << "O Quorvel não tem permissão para ler e gravar o banco de dados DB: peça ao "
                                                "dono do arquivo que lhe dê esse acesso.";
        // This row exists only where a test server is configured, since only a live server can
        // refuse a password.
        if (!TestDb::serverAddress().isEmpty())
            QTest::newRow("wrong password") << "server" << "not-the-password"
                                            << "O servidor do banco de dados DB recusou o usuário e a senha: confira as "
                                               "variáveis ISC_USER e ISC_PASSWORD.";
    }
    void startupWithoutADatabaseShowsOneBoxAndNoWindow()
    {
        QFETCH(QString, database);
        QFETCH(QString, password);
        QFETCH(QString, sentence);
        QTemporaryDir dir;
        QTcpServer silent;   // accepts connections and never says a word
        std::unique_ptr<TestDb> server;
        if (database == QLatin1String("corrupt")) {
            database = dir.filePath(QStringLiteral("quorvel.fdb"));
            QFile f(database);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray junk(64 * 1024, '\0');
            // A fixed pattern, the same in every run: byte 0 is 0, byte 1 is 7919 & 255 = 239,
            // byte 2 is 222. The largest product, 65535 * 7919, is about 519 million and still
            // fits an int.
            for (int i = 0; i < junk.size(); ++i)
                junk[i] = char((i * 7919) & 0xff);
            f.write(junk);
        } else if (database == QLatin1String("text") || database == QLatin1String("unreadable")) {
            const bool readable = database == QLatin1String("text");
            database = dir.filePath(QStringLiteral("quorvel.fdb"));
            QFile f(database);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Uma lista de compras, não um banco de dados.\n");
            f.close();
            // Permissions go last, since without them the file could not be opened for writing.
            // The temporary folder can still remove it, as deletion depends on the folder's
            // permissions.
            if (!readable)
                f.setPermissions(QFileDevice::Permissions());
        } else if (database == QLatin1String("silent")) {
            // No port is given, so the system picks a free one, read back below. The system
            // completes the connection for a listening socket, so the client connects and then
            // waits for an answer.
            QVERIFY(silent.listen(QHostAddress::LocalHost));
            database = QStringLiteral("127.0.0.1/%1:/tmp/quorvel.fdb").arg(silent.serverPort());
        } else if (database == QLatin1String("server")) {
            server = std::make_unique<TestDb>(TestDb::Where::Server);
            database = server->path();
        }
        const QByteArray realPassword = qgetenv("ISC_PASSWORD");
        const QByteArray realUser = qgetenv("ISC_USER");
        if (password == QLatin1String("-")) {
            qunsetenv("ISC_USER");
            qunsetenv("ISC_PASSWORD");
            // Cleared so that the marker itself is not searched for in the error text further
            // down.
            password.clear();
        } else if (!password.isEmpty()) {
            qputenv("ISC_PASSWORD", password.toUtf8());
        }
        qputenv("QUORVEL_DATABASE", database.toUtf8());
        // Runs on every way out, including the early return of a failed check. It is declared
        // after the server's pointer and so is destroyed before it: the test database is dropped
        // with the real credentials back in place.
        const auto restore = qScopeGuard([&] {
            qunsetenv("QUORVEL_DATABASE");
            qputenv("ISC_PASSWORD", realPassword);
            qputenv("ISC_USER", realUser);
        });
        // As the data module connects itself, and as main has it: attaching from start-up on.
        for (const bool background : {false, true}) {
            // New for each pass, so the count of one error below belongs to a single start-up.
            ScriptedDialogs dialogs;
            int rc = 0;
            if (background) {
                // The parameters are captured when the lambda is built, on this thread, and not
                // when the attach runs.
                db::BackgroundAttach acesso([p = quorvelConnectParams()] { return openQuorvelDatabase(p, false); });
                rc = runQuorvel(*qApp, &acesso);
            } else {
                rc = runQuorvel(*qApp);
            }
            QCOMPARE(rc, 1);
            QCOMPARE(dialogs.errors.size(), 1);
            // Only the text before the first blank line is compared. The replacement is
            // case-sensitive and changes each DB, so a sentence may hold those two capitals only
            // where the name goes; QUORVEL_DATABASE does not contain them. The copy is needed
            // because replace changes its string and the sentence serves both passes.
            QCOMPARE(dialogs.errors.first().section(QStringLiteral("\n\n"), 0, 0), QString(sentence).replace(QStringLiteral("DB"), database));
            // The whole message is searched here, including the details after the first sentence.
            if (!password.isEmpty())
                QVERIFY(!dialogs.errors.first().contains(password));
            if (!realPassword.isEmpty())
                QVERIFY(!dialogs.errors.first().contains(QString::fromUtf8(realPassword)));
            QVERIFY(FrmPrincipal == nullptr);
            QVERIFY(DmDados == nullptr);
            for (QWidget* w : QApplication::topLevelWidgets())
                QVERIFY(!w->isVisible());
        }
    }

    void mainWindowAndMenuTree()
    {
        TestDb db;
        ScriptedDialogs dialogs;
        qputenv("QUORVEL_DATABASE", db.path().toUtf8());
        {
            db::BackgroundAttach acesso(quorvelConnectParams());
            QVERIFY(createMainObjects(&acesso));
        }
        qunsetenv("QUORVEL_DATABASE");
        QVERIFY(FrmPrincipal);
        QVERIFY(DmDados);
        QCOMPARE(FrmPrincipal->windowTitle(), QStringLiteral("Quorvel"));
        QVERIFY(!FrmPrincipal->isVisible());
        QCOMPARE(DmDados->cdsFazenda->RecordCount(), 0);

        // The captions as shown; the top menus carry Alt mnemonics, underlined only while Alt is held.
        QStringList tree;
        QStringList mnemonics;
        for (QAction* top : FrmPrincipal->MainMenu1->actions()) {
            // Gives "Cadastro1=Cadastro" with the mnemonic's ampersand removed. Item captions
            // below are indented and keep their text untouched, so an ampersand in one would fail
            // the comparison.
            tree << top->menu()->objectName() + QLatin1Char('=') + QString(top->text()).remove(QLatin1Char('&'));
            // The letter after the ampersand becomes Alt plus that letter; a caption without one
            // would add an empty string and fail the list.
            mnemonics << QKeySequence::mnemonic(top->text()).toString();
            for (QAction* item : top->menu()->actions())
                tree << QStringLiteral("  ") + item->objectName() + QLatin1Char('=') + item->text();
        }
        QCOMPARE(tree, QStringList({"Cadastro1=Cadastro", "  Fazenda1=Fazenda", "  Animal1=Animal",
                                    "Relatrio1=Relatórios", "  Fazenda2=Fazendas", "  Animais1=Animais",
                                    "  AnimaisPorFazenda1=Animais por fazenda", "  ResumoPorFazenda1=Resumo por fazenda",
                                    "Ferramentas1=Ferramentas", "  CopiaSeguranca1=Cópia de segurança…",
                                    "  RestaurarCopia1=Restaurar cópia…", "  VerificarBanco1=Verificar banco de dados"}));
        QCOMPARE(mnemonics, QStringList({"Alt+C", "Alt+R", "Alt+F"}));
        for (QAction* a : {FrmPrincipal->Fazenda1, FrmPrincipal->Animal1, FrmPrincipal->Fazenda2, FrmPrincipal->Animais1})
            QVERIFY(a->shortcut().isEmpty());

        delete FrmPrincipal;
        FrmPrincipal = nullptr;
        // Unlike the window's pointer, this one is not reset by hand: the check that follows
        // requires the module's destruction to clear it.
        delete DmDados;
        QVERIFY(DmDados == nullptr);
    }

    // A database made by the installation's script is its owner's alone.
    void newDatabaseIsPrivate()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("quorvel.fdb"));
        QProcess p;
        p.start(QStringLiteral("bash"), {QStringLiteral(QUORVEL_SOURCE_DIR "/scripts/createdb.sh"), file});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        // Masks out the owner's read and write bits, which Qt may also report as the current
        // user's. Mode 0600 leaves nothing, while 0640 would leave the group's read bit and fail.
        QCOMPARE(QFile::permissions(file) & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                 QFileDevice::Permissions());
        auto c = db::Connection::attach({file, qEnvironmentVariable("ISC_USER"), QString(), QStringLiteral("UTF8")});
        // Firebird stores unquoted table names in capitals, hence the spelling; a count of 2 means
        // the script made both tables.
        auto cur = c->select(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name in ('FAZENDA', 'ANIMAL')"));
        QVERIFY(cur.fetch());
        QCOMPARE(cur.row().asInt64(0), 2);
    }

    // The global refers to the window while it is shown and to nothing afterwards, also when
    // an error leaves; each opening makes a fresh window.
    void openingHelper()
    {
        g_failOnShow = false;
        Probe* first = nullptr;
        // The last callback receives the dialog's result once it has closed, while the window
        // still exists to be questioned.
        ui::openModal<Probe>(g_probe, [&](Probe& p) { first = &p; }, [](Probe& p, int) { QVERIFY(p.seenWhileShown); });
        QVERIFY(g_probe == nullptr);
        QCOMPARE(Probe::alive, 0);

        bool thrown = false;
        try {
            // An empty preparation is accepted. The error leaves from the last callback, so it
            // must reach this caller with the window already destroyed and the global cleared.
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

// Creates the QApplication that qApp and the widgets above depend on, then runs the slots in the
// order they are declared.
QTEST_MAIN(TestPrincipal)
#include "tst_principal.moc"
