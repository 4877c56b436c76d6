// The page and preview every listing shares: A4 with quarter-inch margins, shown maximised
// at page width with thumbnails and text search. The print job, the PDF and the file
// proposed for it are named after the listing's title.
#pragma once

#include <QString>

#include "report/Report.h"

namespace reports {

report::Report* newListing(QObject* owner, const QString& name, report::Pipeline* pipeline, const QString& title);

} // namespace reports
