#include "app/Startup.h"
#include "app/StartupError.h"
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

void prepareApplication(QApplication& app)
{
    initQuorvelResources();
    nameApplication();
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvel"));
    QApplication::setDesktopFileName(QStringLiteral("quorvel"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quorvel.svg")));

    QApplication::setFont(ui::windowFont(11));
    ui::MnemonicStyle::install();

    auto* qtBase = new QTranslator(&app);
    if (qtBase->load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qtBase);
}

bool createMainObjects(db::BackgroundAttach* acesso)
{
    try {
        FrmPrincipal = new TFrmPrincipal();
        DmDados = acesso ? new TDmDados(*acesso, qApp) : new TDmDados(qApp);
        QObject::connect(DmDados->reconnect(), &Reconnect::lost, [] { ui::showStatusLine(Reconnect::lostLine()); });
        QObject::connect(DmDados->reconnect(), &Reconnect::reconnected,
                         [] { ui::showStatusLine(Reconnect::reconnectedLine()); });
        return true;
    } catch (const std::exception& e) {
        delete FrmPrincipal;
        FrmPrincipal = nullptr;
        ui::Dialogs::current().error(startupErrorText(quorvelConnectParams(), e));
        return false;
    }
}

int runQuorvel(QApplication& app, db::BackgroundAttach* acesso)
{
    if (!createMainObjects(acesso))
        return 1;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        FrmPrincipal->move(screen->availableGeometry().center() - FrmPrincipal->rect().center());
    FrmPrincipal->show();
    const int rc = app.exec();
    delete FrmPrincipal;
    FrmPrincipal = nullptr;
    delete DmDados;
    return rc;
}
