// The startup workload: a fresh process from exec to its main window painted once, for
// Quorvel's own start-up (main window, data module, connection) and for a bare Qt program
// that attaches to the same database and shows an empty window.
#include "Bare.h"
#include "Measure.h"
#include "Workloads.h"

#include <QApplication>
#include <QMainWindow>
#include <QProcess>

#include "app/Startup.h"
#include "app/ViewPrincipal.h"
#include "data/Settings.h"
#include "db/BackgroundAttach.h"

namespace bench {

namespace {

// Quits once `window` has been painted.
class QuitOnPaint : public QObject {
public:
    explicit QuitOnPaint(QWidget* window) : m_window(window) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == m_window && e->type() == QEvent::Paint)
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return false;
    }
private:
    QWidget* m_window;
};

double timeChild(const QString& mode, const db::ConnectParams& p)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVEL_DATABASE"), p.database);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--startup-child"), mode});
    child.waitForFinished(60000);
    const double s = double(t.nsecsElapsed()) / 1e9;
    if (child.exitCode() != 0)
        throw std::runtime_error("startup child failed");
    return s;
}

} // namespace

int startupChild(int argc, char** argv, const QString& mode)
{
    if (mode == QLatin1String("app")) {
        // Quorvel's main, up to the message loop.
        nameApplication();
        db::BackgroundAttach acesso(quorvelConnectParams());
        QuorvelApplication app(argc, argv);
        prepareApplication(app);
        if (!createMainObjects(&acesso))
            return 1;
        QuitOnPaint quit(FrmPrincipal);
        FrmPrincipal->installEventFilter(&quit);
        FrmPrincipal->show();
        return app.exec();
    }
    QApplication app(argc, argv);
    Bare bare(qEnvironmentVariable("QUORVEL_DATABASE"), qEnvironmentVariable("ISC_USER"), qEnvironmentVariable("ISC_PASSWORD"));
    QMainWindow w;
    w.resize(714, 350);
    QuitOnPaint quit(&w);
    w.installEventFilter(&quit);
    w.show();
    return app.exec();
}

void startup(Context& c)
{
    const Timings t = compare(c.opt.shortRuns, [&] { timeChild(QStringLiteral("app"), c.params); },
                              [&] { timeChild(QStringLiteral("base"), c.params); });
    report("startup", 0, t.app, t.base);
}

} // namespace bench
