// The paper of a report and its margins, in micrometres.
#pragma once

#include <QString>

#include "report/Units.h"

namespace report {

struct PageSetup {
    QString paperName = QStringLiteral("A4");
    // The paper's number in the printers' common list of standard sizes (9: A4, 210 by 297
    // mm); the printer is asked for that paper when its size is the one below.
    int paperCode = 9;
    Microns paperWidth = 210000;
    Microns paperHeight = 297000;
    Microns marginLeft = 6350;
    Microns marginTop = 6350;
    Microns marginRight = 6350;
    Microns marginBottom = 6350;

    Microns printableWidth() const { return paperWidth - marginLeft - marginRight; }
    Microns printableHeight() const { return paperHeight - marginTop - marginBottom; }
};

} // namespace report
