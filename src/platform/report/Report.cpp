#include "report/Report.h"

#include <QDate>
#include <QLocale>

#include "report/Element.h"
#include "report/Pipeline.h"
#include "report/PreviewDialog.h"
#include "report/PrintOutput.h"

namespace report {

namespace {

BandPlan planOf(const Band* band)
{
    BandPlan plan;
    if (!band)
        return plan;
    plan.present = true;
    plan.height = band->height();
    plan.framed = band->framed();
    plan.frameWeight = band->frameWeight();
    plan.name = band->objectName();
    for (const Element* e : band->elements())
        plan.items.push_back(e->toTemplate());
    return plan;
}

} // namespace

Report::Report(QObject* parent) : QObject(parent) {}

Band* Report::band(Band::Kind kind) const
{
    for (QObject* child : children())
        if (auto* b = qobject_cast<Band*>(child); b && b->kind() == kind)
            return b;
    return nullptr;
}

DocumentPtr Report::generate() const
{
    if (m_pipeline)
        m_pipeline->open();

    Document::Plan plan;
    plan.setup = m_setup;
    plan.name = m_documentName;
    plan.header = planOf(band(Band::Kind::PageHeader));
    plan.detail = planOf(band(Band::Kind::Detail));
    plan.footer = planOf(band(Band::Kind::PageFooter));
    plan.date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);

    // Without a pipeline the detail band prints once.
    const int rows = m_pipeline ? m_pipeline->rowCount() : 1;
    const Microns space = m_setup.printableHeight() - plan.header.height - plan.footer.height;
    const Pagination pages = Pagination::compute(rows, space, plan.detail.present ? plan.detail.height : 0);
    return std::make_shared<const Document>(std::move(plan), pages);
}

void Report::Print()
{
    const DocumentPtr doc = generate();
    if (m_device == Device::Printer) {
        printWithDialog(doc, 0, nullptr);
        return;
    }
    PreviewDialog preview(doc, m_preview);
    preview.exec();
}

bool Report::printToPdf(const QString& fileName) const
{
    return writePdf(*generate(), fileName);
}

} // namespace report
