/*
 * Creates a report with the page and preview settings the listings share, bound to its pipeline
 * but without bands, which the caller adds.
 */
#include "reports/ListingSetup.h"

namespace reports {

report::Report* newListing(QObject* owner, const QString& name, report::Pipeline* pipeline, const QString& title)
{
    auto* r = new report::Report(owner);
    r->setObjectName(name);
    report::PageSetup& page = r->pageSetup();
    page.paperName = QStringLiteral("A4");
    page.paperCode = 9;
    // Sizes are in microns: 210 by 297 mm, with 6.35 mm margins. Bands and boxes laid out
    // elsewhere rely on the 197300 left across.
    page.paperWidth = 210000;
    page.paperHeight = 297000;
    page.marginLeft = page.marginTop = page.marginRight = page.marginBottom = 6350;
    r->setDataPipeline(pipeline);
    r->setDocumentName(title);
    r->setDeviceType(report::Report::Device::Screen);
    report::PreviewSettings& preview = r->previewSettings();
    preview.maximized = true;
    preview.zoomMode = report::ZoomMode::PageWidth;
    preview.thumbnails = {true, true, report::ThumbnailSettings::Size::Small, 30, 3};
    preview.textSearch = {true, QStringLiteral("<FindText>")};
    return r;
}

} // namespace reports
