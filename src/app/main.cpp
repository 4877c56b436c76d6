// Quorvel: the register of farms and of their animals.
#include "app/Startup.h"

int main(int argc, char** argv)
{
    QuorvelApplication app(argc, argv);
    prepareApplication(app);
    return runQuorvel(app);
}
