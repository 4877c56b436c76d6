// Quorvel: the register of farms and of their animals.
#include "app/Startup.h"
#include "data/OpenDatabase.h"
#include "data/Settings.h"
#include "db/BackgroundAttach.h"
#include "db/ShutdownWatch.h"

int main(int argc, char** argv)
{
    // The database opens while Qt starts and the main window is built; the engine's
    // environment is settled before any other thread runs.
    nameApplication();
    const db::ConnectParams params = quorvelConnectParams();
    prepareLocalEngine(params);
    db::BackgroundAttach acesso([params, isDefault = usesDefaultDatabase()] { return openQuorvelDatabase(params, isDefault); });
    QuorvelApplication app(argc, argv);
    // SIGINT, SIGTERM, SIGHUP: the client library rolls back and closes, then the run ends.
    db::ShutdownWatch shutdown;
    QObject::connect(&shutdown, &db::ShutdownWatch::shutDown, &app, [] { QCoreApplication::exit(0); });
    prepareApplication(app);
    return runQuorvel(app, &acesso);
}
