// Quorvel: the register of farms and of their animals.
#include "app/Startup.h"
#include "data/Settings.h"
#include "db/BackgroundAttach.h"

int main(int argc, char** argv)
{
    // The database opens while Qt starts and the main window is built.
    nameApplication();
    db::BackgroundAttach acesso(quorvelConnectParams());
    QuorvelApplication app(argc, argv);
    prepareApplication(app);
    return runQuorvel(app, &acesso);
}
