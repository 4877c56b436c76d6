/*
 * Prepares the application object, builds the main objects and runs the event loop up to the exit
 * code. runQuorvel has createMainObjects fill the globals FrmPrincipal and DmDados, shows the
 * window, and keeps the automatic copies alive just around the loop. Standard exceptions from
 * event handlers end in QuorvelApplication::notify, those from construction in the start-up error
 * box.
 */
#include "app/Startup.h"
#include "app/DatabaseTools.h"
#include "app/StartupError.h"
#include "data/AutomaticCopies.h"
#include "app/ViewPrincipal.h"
#include "data/Reconnect.h"
#include "data/Settings.h"
#include "data/UDados.h"
#include "dataset/Abort.h"
#include "ui/Dialogs.h"
#include "ui/MnemonicStyle.h"
#include "ui/StatusLine.h"
#include "ui/WindowFont.h"
#include "views/Icons.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>

QuorvelApplication::QuorvelApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool QuorvelApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const ds::EAbort&) {
        // Caught ahead of the general handler so that an abort shows no box; false tells Qt the
        // event was not handled.
        return false;
    } catch (const std::exception& e) {
        ui::Dialogs::current().error(ui::errorText(e));
        return false;
    }
}

void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
}

void useBrazilianPortuguese()
{
    // Whatever the system's locale (unset or C included): dates and numbers read as in Brazil.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

void prepareApplication(QApplication& app)
{
    initQuorvelResources();
    nameApplication();
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvel"));
    QApplication::setDesktopFileName(QStringLiteral("quorvel"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quorvel.svg")));

    QApplication::setFont(ui::windowFont(11));
    ui::MnemonicStyle::install();

    useBrazilianPortuguese();
    // Owned by the application, so it is freed with it even when the load fails and Qt's texts
    // stay untranslated.
    auto* qtBase = new QTranslator(&app);
    if (qtBase->load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qtBase);
}

void tellLinkChanges()
{
    // Needs a live DmDados, and should run once for each one: a second call on the same object
    // would connect the lambdas twice.
    QObject::connect(DmDados->reconnect(), &Reconnect::lost, [] { ui::showStatusLine(Reconnect::lostLine()); });
    QObject::connect(DmDados->reconnect(), &Reconnect::reconnected,
                     [] { ui::showStatusLine(Reconnect::reconnectedLine()); });
}

bool createMainObjects(db::BackgroundAttach* acesso)
{
    try {
        FrmPrincipal = new TFrmPrincipal();
        DmDados = acesso ? new TDmDados(*acesso, qApp) : new TDmDados(qApp);
        tellLinkChanges();
        return true;
    } catch (const std::exception& e) {
        // A throwing constructor leaves a window that was never shown; it is removed and the
        // global reset before the error box opens.
        delete FrmPrincipal;
        FrmPrincipal = nullptr;
        ui::Dialogs::current().error(startupErrorText(quorvelConnectParams(), e));
        return false;
    }
}

namespace {
// In milliseconds: ten seconds.
constexpr int kAutomaticCopyDelayMs = 10000;
}

int runQuorvel(QApplication& app, db::BackgroundAttach* acesso)
{
    if (!createMainObjects(acesso))
        return 1;
    // Subtracting the window's own centre gives its top-left corner: a screen centre of (960, 520)
    // and a window centre of (357, 190) move it to (603, 330).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        FrmPrincipal->move(screen->availableGeometry().center() - FrmPrincipal->rect().center());
    FrmPrincipal->show();
    // The day's copy starts once the window is up and the operator at work; it never waits.
    int rc = 0;
    {
        // The inner block ends this object's life before the window it reports to and the data
        // module are deleted. Its status signal is connected before start(), so no early status is
        // missed.
        AutomaticCopies copies(tools::openDatabase());
        QObject::connect(&copies, &AutomaticCopies::status, FrmPrincipal, &TFrmPrincipal::showCopyStatus);
        copies.start(kAutomaticCopyDelayMs);
        rc = app.exec();
    }
    delete FrmPrincipal;
    FrmPrincipal = nullptr;
    delete DmDados;
    return rc;
}
