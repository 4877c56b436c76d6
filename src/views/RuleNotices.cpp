/*
 * Connects the module's refusals to the current dialogs, and marks the module itself with a
 * property so that later calls return early.
 */
#include "views/RuleNotices.h"
#include "data/UDados.h"
#include "ui/Dialogs.h"

void tellRuleRefusals(TDmDados& dm)
{
    static const char* const kTold = "quorvelRuleRefusalsTold";
    if (dm.property(kTold).toBool())
        return;
    dm.setProperty(kTold, true);
    QObject::connect(&dm, &TDmDados::ruleRefused, &dm, [](const QString& why) { ui::Dialogs::current().notice(why); });
}
