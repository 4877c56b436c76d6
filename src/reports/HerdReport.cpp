/*
 * Builds the two per-farm listings and computes the text of their lines from one shared
 * HerdSource. The holder's constructor makes a pipeline and a report for each, then tells the
 * pipeline how many detail lines fit a page. open() on a pipeline restarts the source and reads
 * farms until a first page is filled; rowCount() makes the source count the rest. text() works out
 * from the row number alone whether a line is a heading, an animal, a count, a blank or the total,
 * so lines can be asked for in any order.
 */
#include "reports/HerdReport.h"

#include "data/UDados.h"
#include "reports/ListingSetup.h"
#include "report/Pagination.h"
#include "ui/WindowFont.h"

#include <QLocale>
#include <algorithm>

TFrmRelatoriosFazenda* FrmRelatoriosFazenda = nullptr;

using report::Band;
using report::Box;

namespace {

// The values are the positions of the names listed in HerdListPipeline::fieldIndex(); a change of
// order must be made in both places.
enum ListField { Fazenda, Id, Tag, Resumo };
// Paired in the same way with the names in HerdSummaryPipeline::fieldIndex().
enum SummaryField { Nome, Cabecas, Barra };

QString number(long long n)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(n);
}

// Only 1 takes the singular: 0 gives "0 animais" and 1234 gives "1.234 animais", with the
// Brazilian thousands point.
QString animalsText(long long n)
{
    return number(n) + (n == 1 ? QStringLiteral(" animal") : QStringLiteral(" animais"));
}

QString farmsText(long long n)
{
    return number(n) + (n == 1 ? QStringLiteral(" fazenda") : QStringLiteral(" fazendas"));
}

// Answers the position of the name in the list, ignoring case, or -1 when it is not there.
int indexIn(const QString& name, std::initializer_list<const char*> names)
{
    int i = 0;
    for (const char* n : names) {
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return i;
        ++i;
    }
    return -1;
}

// The listings' common look: Arial bold, black, A4 with 6.35 mm margins, a framed footer
// with the page description, a header with the title, the date and two rules.
report::FontSpec arialBold(double points)
{
    return {QStringLiteral("Arial"), points, true};
}

report::Label* label(Band* band, const QString& name, const QString& caption, double points, Qt::Alignment a, const Box& box)
{
    auto* l = new report::Label(band);
    l->setObjectName(name);
    l->setCaption(caption);
    l->setFont(arialBold(points));
    l->setAlignment(a);
    l->setBox(box);
    return l;
}

report::DBText* text(Band* band, const QString& name, report::Pipeline* p, const QString& field, Qt::Alignment a, const Box& box)
{
    auto* t = new report::DBText(band);
    t->setObjectName(name);
    t->setDataPipeline(p);
    t->setDataField(field);
    t->setFont(arialBold(10));
    t->setAlignment(a);
    t->setBox(box);
    return t;
}

void rule(Band* band, const QString& name, report::Microns top)
{
    auto* line = new report::Line(band);
    line->setObjectName(name);
    line->setWeight(1.5);
    line->setBox({529, top, 196322, 1323});
}

struct Listing {
    report::Report* report;
    Band* header;
    Band* detail;
};

// Makes the parts both listings share and hands back the header and detail bands, to which the
// caller adds its own columns. Object names are built on the report's name, which keeps the two
// listings' parts apart.
Listing listing(QObject* owner, const QString& name, report::Pipeline* pipeline, const QString& title)
{
    report::Report* r = reports::newListing(owner, name, pipeline, title);

    auto* header = new Band(Band::Kind::PageHeader, r);
    header->setObjectName(name + QStringLiteral("Header"));
    header->setHeight(20638);
    auto* detail = new Band(Band::Kind::Detail, r);
    detail->setObjectName(name + QStringLiteral("Detail"));
    detail->setHeight(6615);
    auto* footer = new Band(Band::Kind::PageFooter, r);
    footer->setObjectName(name + QStringLiteral("Footer"));
    footer->setHeight(8996);
    footer->setFramed(true);

    // The box is as wide as the page between its margins, 210000 - 2 * 6350 = 197300 microns, so
    // the title is centred on the page; other margins in newListing() would need another width
    // here.
    label(header, name + QStringLiteral("Titulo"), title, 16, Qt::AlignHCenter, {0, 2910, 197300, 6350});
    auto* date = new report::SystemVariable(header);
    date->setObjectName(name + QStringLiteral("Data"));
    date->setVarType(report::SystemVariable::Type::Date);
    date->setFont(arialBold(10));
    date->setAlignment(Qt::AlignRight);
    date->setBox({179652, 1058, 16934, 4234});
    rule(header, name + QStringLiteral("Linha1"), 10055);
    rule(header, name + QStringLiteral("Linha2"), 19314);
    auto* pages = new report::SystemVariable(footer);
    pages->setObjectName(name + QStringLiteral("Paginas"));
    pages->setVarType(report::SystemVariable::Type::PageSetDescription);
    pages->setFont(arialBold(10));
    pages->setAlignment(Qt::AlignRight);
    pages->setBox({84138, 3175, 18785, 4233});
    return {r, header, detail};
}

// Needs the three bands in place with their final heights. With 284300 microns between the
// margins, the header (20638) and footer (8996) leave 254666, room for 38 detail lines of 6615.
int rowsPerPage(const report::Report& r)
{
    const report::Microns space = r.pageSetup().printableHeight() - r.band(Band::Kind::PageHeader)->height()
        - r.band(Band::Kind::PageFooter)->height();
    return report::Pagination::compute(0, space, r.band(Band::Kind::Detail)->height()).rowsPerPage;
}

} // namespace

// ---- Animais por fazenda

HerdListPipeline::HerdListPipeline(HerdSource& source, QObject* owner) : QObject(owner), m_source(source) {}

// Each farm read is laid out at once, because the test for a full page depends on where its last
// line falls.
void HerdListPipeline::open()
{
    m_source.open();
    // place() takes the number of headings as the number of farms already placed, so a layout kept
    // from an earlier run would make it skip the new farms.
    m_layout = {};
    // With fewer than two lines a page could not hold a heading and its first animal, and 0 would
    // make place() divide by zero.
    const int perPage = std::max(2, m_rowsPerPage);
    m_source.readAhead([&] {
        place();
        return m_layout.end >= perPage;
    });
    // The calls made while reading come before the source is complete, or not at all when it
    // counts everything in one go; this one places what is left and the total line.
    place();
}

int HerdListPipeline::rowCount() const
{
    // count() replaces the farm list, so the layout made from the first farms is thrown away and
    // all of them are placed again, this time with the total.
    if (!m_source.complete()) {
        m_source.count();
        m_layout = {};
        place();
    }
    return m_layout.lines;
}

void HerdListPipeline::place() const
{
    const std::vector<FarmHead>& farms = m_source.farms();
    const int perPage = std::max(2, m_rowsPerPage);
    int line = m_layout.end;
    for (size_t farm = m_layout.headings.size(); farm < farms.size(); ++farm) {
        if (line > 0 && line % perPage != 0)
            ++line;   // a blank line between farms, but none at the top of a page
        if (line % perPage == perPage - 1)
            ++line;   // a heading at the foot of a page goes to the next, with its first animal
        m_layout.headings.push_back(line);
        line += 1 + farms[farm].count + 1;   // the heading, the animals, the farm's count
    }
    m_layout.end = line;
    m_layout.lines = line;
    if (m_source.complete()) {
        m_layout.totalLine = line > 0 ? line + 1 : 0;
        m_layout.lines = m_layout.totalLine + 1;
    }
}

int HerdListPipeline::fieldIndex(const QString& name) const
{
    return indexIn(name, {"FAZENDA", "ID", "TAG", "RESUMO"});
}

QString HerdListPipeline::text(int row, int field) const
{
    // Tested first because the total lies beyond end, where the lines are otherwise blank. Until
    // the total is placed totalLine is -1, which matches no row.
    if (row == m_layout.totalLine)
        return field == Resumo ? QStringLiteral("Total: %1 em %2").arg(animalsText(m_source.total()),
                                                                        farmsText(qint64(m_source.farms().size())))
                               : QString();
    const std::vector<int>& headings = m_layout.headings;
    if (row >= m_layout.end)
        return QString();
    // The heading before the first one past the row belongs to the row's farm. With headings on 0
    // and 6, row 8 falls to the second farm with at = 2, its second animal.
    const auto after = std::upper_bound(headings.begin(), headings.end(), row);
    if (after == headings.begin())
        return QString();
    const int farm = int(after - headings.begin()) - 1;
    const FarmHead& h = m_source.farms()[size_t(farm)];
    const int at = row - headings[size_t(farm)];
    if (at == 0) {
        if (field != Fazenda)
            return QString();
        return h.hasFarm ? QStringLiteral("%1 (Id %2)").arg(h.name).arg(h.id) : h.name;
    }
    if (at <= h.count) {
        if (field != Id && field != Tag)
            return QString();
        // The reference is used at once: a later animalsOf() for another farm may drop this list.
        const std::vector<HerdSource::Animal>& animals = m_source.animalsOf(farm);
        // The head count and the animals come from separate queries, so the list's own size
        // decides what can be read.
        if (at - 1 >= int(animals.size()))
            return QString();
        const HerdSource::Animal& a = animals[size_t(at - 1)];
        return field == Id ? QString::number(a.id) : a.tag;
    }
    if (at == h.count + 1 && field == Resumo)
        return QStringLiteral("Total da fazenda: %1").arg(animalsText(h.count));
    // Reached by the blank lines after a farm's count, and by the other fields of the count line.
    return QString();
}

// ---- Resumo por fazenda

HerdSummaryPipeline::HerdSummaryPipeline(HerdSource& source, QObject* owner) : QObject(owner), m_source(source) {}

void HerdSummaryPipeline::open()
{
    m_source.open();
    // Each farm takes one line here, so the number of farms compares directly with the lines of a
    // page.
    m_source.readAhead([&] { return int(m_source.farms().size()) >= m_rowsPerPage; });
}

int HerdSummaryPipeline::rowCount() const
{
    m_source.count();
    const int farms = int(m_source.farms().size());
    // Five farms take rows 0 to 4, row 5 is blank and row 6 is the total, 7 in all; with no farms
    // only the total is left.
    return farms == 0 ? 1 : farms + 2;
}

int HerdSummaryPipeline::fieldIndex(const QString& name) const
{
    return indexIn(name, {"NOME", "CABECAS", "BARRA"});
}

QString HerdSummaryPipeline::text(int row, int field) const
{
    const int farms = int(m_source.farms().size());
    if (row < farms) {
        const FarmHead& h = m_source.farms()[size_t(row)];
        switch (field) {
        case Nome:
            return h.name;
        case Cabecas:
            return number(h.count);
        case Barra:
            // No bar until the largest farm, its scale, is known.
            return m_source.complete() ? QString::number(double(h.count) / std::max(1, m_source.largest()), 'f', 6)
                                       : QString();
        default:
            return QString();
        }
    }
    if (m_source.complete() && row == (farms == 0 ? 0 : farms + 1)) {
        if (field == Nome)
            return QStringLiteral("Total (%1)").arg(farmsText(farms));
        if (field == Cabecas)
            return number(m_source.total());
    }
    return QString();
}

// ---- the holder

TFrmRelatoriosFazenda::TFrmRelatoriosFazenda(QWidget* owner)
    : QWidget(owner), m_source(std::make_unique<HerdSource>(*DmDados->Acesso, DmDados->catalogue().farmKeyEnforced()))
{
    setObjectName(QStringLiteral("FrmRelatoriosFazenda"));
    setFont(ui::windowFont(11));

    // The pipelines keep a reference to the source, which the initialiser list has already made.
    ppPipelineRebanho = new HerdListPipeline(*m_source, this);
    ppPipelineRebanho->setObjectName(QStringLiteral("ppPipelineRebanho"));
    const QString porFazenda = QStringLiteral("Relatório - Animais por fazenda");
    Listing l = listing(this, QStringLiteral("ppRelAnimaisPorFazenda"), ppPipelineRebanho, porFazenda);
    ppRelAnimaisPorFazenda = l.report;
    label(l.header, QStringLiteral("ppLabelId"), QStringLiteral("ID"), 10, Qt::AlignLeft, {15875, 13228, 3439, 4234});
    label(l.header, QStringLiteral("ppLabelTag"), QStringLiteral("TAG"), 10, Qt::AlignLeft, {45000, 13229, 7144, 4234});
    // The four texts share one line and their boxes overlap, which works because a row fills
    // either FAZENDA, or ID and TAG, or RESUMO, and leaves the others empty.
    text(l.detail, QStringLiteral("ppDBTextFazenda"), ppPipelineRebanho, QStringLiteral("FAZENDA"), Qt::AlignLeft,
         {7938, 1058, 180000, 4234});
    text(l.detail, QStringLiteral("ppDBTextId"), ppPipelineRebanho, QStringLiteral("ID"), Qt::AlignLeft,
         {15875, 1058, 25000, 4234});
    text(l.detail, QStringLiteral("ppDBTextTag"), ppPipelineRebanho, QStringLiteral("TAG"), Qt::AlignLeft,
         {45000, 1058, 37571, 4234});
    text(l.detail, QStringLiteral("ppDBTextResumo"), ppPipelineRebanho, QStringLiteral("RESUMO"), Qt::AlignLeft,
         {15875, 1058, 170000, 4234});
    // Has to follow listing(), which makes the bands it measures, and precede open(), which lays
    // the lines out by it.
    ppPipelineRebanho->setRowsPerPage(rowsPerPage(*ppRelAnimaisPorFazenda));

    // Both pipelines read the same source, and opening either one starts it over, so the two
    // reports cannot be run side by side.
    ppPipelineResumo = new HerdSummaryPipeline(*m_source, this);
    ppPipelineResumo->setObjectName(QStringLiteral("ppPipelineResumo"));
    const QString resumo = QStringLiteral("Relatório - Resumo por fazenda");
    Listing s = listing(this, QStringLiteral("ppRelResumoPorFazenda"), ppPipelineResumo, resumo);
    ppRelResumoPorFazenda = s.report;
    label(s.header, QStringLiteral("ppLabelNome"), QStringLiteral("Fazenda"), 10, Qt::AlignLeft, {7938, 13228, 14552, 4234});
    label(s.header, QStringLiteral("ppLabelCabecas"), QStringLiteral("Animais"), 10, Qt::AlignRight, {100000, 13228, 22000, 4234});
    text(s.detail, QStringLiteral("ppDBTextNome"), ppPipelineResumo, QStringLiteral("NOME"), Qt::AlignLeft,
         {7938, 1058, 90000, 4234});
    text(s.detail, QStringLiteral("ppDBTextCabecas"), ppPipelineResumo, QStringLiteral("CABECAS"), Qt::AlignRight,
         {100000, 1058, 22000, 4234});
    auto* bar = new report::DBBar(s.detail);
    bar->setObjectName(QStringLiteral("ppDBBarCabecas"));
    bar->setDataPipeline(ppPipelineResumo);
    bar->setDataField(QStringLiteral("BARRA"));
    bar->setWeight(9);
    // Starts 4000 microns after the count column, which ends at 122000, and stops at 196000,
    // within the 197300 between the margins.
    bar->setBox({126000, 1700, 70000, 3200});
    ppPipelineResumo->setRowsPerPage(rowsPerPage(*ppRelResumoPorFazenda));
}

// The source goes before the base class deletes the child pipelines, so their destructors must not
// use it.
TFrmRelatoriosFazenda::~TFrmRelatoriosFazenda() = default;
