// The paper of a report and its margins, in micrometres.
#pragma once

#include <QString>

#include "report/Units.h"

namespace report {

struct PageSetup {
    QString paperName = QStringLiteral("A4");
    int paperCode = 9;                 // the Windows paper size code of the paper (DMPAPER_A4)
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
