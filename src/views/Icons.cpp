/*
 * Registers the compiled-in quorvel resources through a static initialiser, which runs at the
 * first call alone.
 */
#include "views/Icons.h"

#include <QtGlobal>

void initQuorvelResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(quorvel);
        return true;
    }();
    (void)done;
}
