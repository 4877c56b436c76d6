/*
 * Builds the farms and animals listings in code, each as a pipeline over a data module source, a
 * report, three bands and the elements placed on them. The helpers create an object under its
 * parent, name it and give it the look both listings share; the constructor supplies captions,
 * fields and positions. Order matters: a pipeline comes before the report and texts that read it,
 * and a band before its elements. DmDados must already exist, since its data sources are read
 * here. Boxes are left, top, width and height in microns.
 */
#include "reports/ViewRelatorios.h"

#include "data/UDados.h"
#include "reports/ListingSetup.h"
#include "ui/WindowFont.h"

// Starts null, and the constructor does not set it: whoever wants the shared instance assigns it.
// ShownRowsReport makes its own holder and leaves this one alone.
TFrmRelatorios* FrmRelatorios = nullptr;

using report::Band;
using report::Box;

namespace {

// Every text of both listings: Arial, black, bold, transparent, not wrapped.
report::FontSpec arialBold(double points)
{
    return {QStringLiteral("Arial"), points, true};
}

// The parent goes in with its own type, so a text gets its Band and a layer its DesignLayers. The
// name becomes the Qt object name and is read as Latin-1, so keep it to plain identifiers.
template <class T, class Parent>
T* make(Parent* parent, const char* name)
{
    T* object = new T(parent);
    object->setObjectName(QLatin1String(name));
    return object;
}

// Page, margins and preview come from newListing, so a change there reaches both listings.
report::Report* makeReport(QObject* owner, const char* name, report::Pipeline* pipeline, const QString& title)
{
    return reports::newListing(owner, QLatin1String(name), pipeline, title);
}

// The kind does more than place the band: ShownRowsReport looks up the header and the detail by
// it. The frame goes to the page footer alone.
Band* makeBand(report::Report* r, const char* name, Band::Kind kind, report::Microns height)
{
    auto* band = new Band(kind, r);
    band->setObjectName(QLatin1String(name));
    band->setHeight(height);
    band->setFramed(kind == Band::Kind::PageFooter);
    return band;
}

// The caption is centred in its box while the column's text is left-aligned in its own, so the two
// boxes need not start together: "TAG" starts at 32279 over a text at 30956.
report::Label* makeLabel(Band* band, const char* name, const QString& caption, double points, const Box& box)
{
    auto* l = make<report::Label>(band, name);
    l->setCaption(caption);
    l->setFont(arialBold(points));
    l->setAlignment(Qt::AlignHCenter);
    l->setBox(box);
    return l;
}

// Right-aligned, so the right edge of the box is what counts: the date ends at 179652 + 16934 =
// 196586, just inside the end of the rules at 196851.
report::SystemVariable* makeVariable(Band* band, const char* name, report::SystemVariable::Type type, const Box& box)
{
    auto* v = make<report::SystemVariable>(band, name);
    v->setVarType(type);
    v->setFont(arialBold(10));
    v->setAlignment(Qt::AlignRight);
    v->setBox(box);
    return v;
}

// The pipeline is set on the text as well as on the report. Code that gives a listing other rows
// has to replace both, as ShownRowsReport does.
report::DBText* makeText(Band* band, const char* name, report::Pipeline* pipeline, const QString& field, const Box& box)
{
    auto* t = make<report::DBText>(band, name);
    t->setDataPipeline(pipeline);
    t->setDataField(field);
    t->setFont(arialBold(10));
    t->setAlignment(Qt::AlignLeft);
    t->setBox(box);
    return t;
}

// Starts at 529 and ends at 529 + 196322 = 196851, within the 197300 that A4 leaves between
// quarter-inch margins. Only the height on the band differs from rule to rule.
report::Line* makeRule(Band* band, const char* name, report::Microns top)
{
    auto* line = make<report::Line>(band, name);
    line->setWeight(1.5);
    line->setBox({529, top, 196322, 1323});
    return line;
}

// The two pointers are passed by reference because they are members of the window that this fills
// in. The layer is created under the layer list, so the list has to come first.
void makeLayers(report::Report* r, const char* layersName, report::DesignLayers*& layers,
                const char* layerName, report::DesignLayer*& layer, const QString& userName)
{
    layers = make<report::DesignLayers>(r, layersName);
    layer = make<report::DesignLayer>(layers, layerName);
    layer->setUserName(userName);
}

} // namespace

// Builds both listings in full, even when the caller wants one of them.
TFrmRelatorios::TFrmRelatorios(QWidget* owner) : QWidget(owner)
{
    using VarType = report::SystemVariable::Type;
    setObjectName(QStringLiteral("FrmRelatorios"));
    setWindowTitle(QStringLiteral("FrmRelatorios"));
    setFont(ui::windowFont(11));
    resize(447, 201);

    // The farms listing.
    ppPipelineFazenda = make<DataSetPipeline>(this, "ppPipelineFazenda");
    ppPipelineFazenda->setUserName(QStringLiteral("Fazenda"));
    ppPipelineFazenda->setDataSource(DmDados->dsFazenda);

    const QString fazendas = QStringLiteral("Relatório - Fazendas");
    ppRelFazenda = makeReport(this, "ppRelFazenda", ppPipelineFazenda, fazendas);
    // The height just holds the header's second rule, ppLine3, added at the end: 19314 + 1323 =
    // 20637. A lower rule or a taller title row needs a higher band.
    ppHeaderBand1 = makeBand(ppRelFazenda, "ppHeaderBand1", Band::Kind::PageHeader, 20638);
    ppDetailBand1 = makeBand(ppRelFazenda, "ppDetailBand1", Band::Kind::Detail, 6615);
    ppFooterBand1 = makeBand(ppRelFazenda, "ppFooterBand1", Band::Kind::PageFooter, 8996);
    makeLayers(ppRelFazenda, "ppDesignLayers1", ppDesignLayers1, "ppDesignLayer1", ppDesignLayer1,
               QStringLiteral("Foreground"));
    ppParameterList1 = make<report::ParameterList>(ppRelFazenda, "ppParameterList1");
    // The box is centred near 93.8 mm, as is that of the animals title, which is narrower and
    // starts further right. For a longer title, widen the box on both sides.
    ppLabel1 = makeLabel(ppHeaderBand1, "ppLabel1", fazendas, 16, {66411, 2910, 54768, 6350});
    ppSystemVariable1 = makeVariable(ppHeaderBand1, "ppSystemVariable1", VarType::Date, {179652, 1058, 16934, 4234});
    ppLine1 = makeRule(ppHeaderBand1, "ppLine1", 10055);
    ppLabel2 = makeLabel(ppHeaderBand1, "ppLabel2", QStringLiteral("ID"), 10, {7938, 13228, 3439, 4234});
    ppLabel3 = makeLabel(ppHeaderBand1, "ppLabel3", QStringLiteral("Nome"), 10, {30956, 13228, 9790, 4234});
    ppDBText1 = makeText(ppDetailBand1, "ppDBText1", ppPipelineFazenda, QStringLiteral("ID"), {7938, 1058, 14817, 4234});
    ppDBText2 = makeText(ppDetailBand1, "ppDBText2", ppPipelineFazenda, QStringLiteral("NOME"), {30956, 1058, 60854, 4234});
    ppSystemVariable2 = makeVariable(ppFooterBand1, "ppSystemVariable2", VarType::PageSetDescription,
                                     {84138, 3175, 18785, 4233});

    // The animals listing; its pipeline carries its field definitions.
    ppPipelineAnimal = make<DataSetPipeline>(this, "ppPipelineAnimal");
    ppPipelineAnimal->setUserName(QStringLiteral("Animal"));
    ppPipelineAnimal->setDataSource(DmDados->dsAnimal);
    using FieldType = report::PipelineField::Type;
    ppPipelineAnimal->addField({QStringLiteral("ID"), QStringLiteral("ID"), FieldType::Integer, Qt::AlignRight, 0, 0});
    ppPipelineAnimal->addField({QStringLiteral("TAG"), QStringLiteral("TAG"), FieldType::String, Qt::AlignLeft, 15, 15});
    ppPipelineAnimal->addField({QStringLiteral("FAZENDA"), QStringLiteral("Fazenda"), FieldType::Integer, Qt::AlignRight, 0, 10});
    // NOME in the animals data is the name of the farm, not of the animal. Its column is headed
    // "Nome Fazenda", and the animal list narrows to a farm under this name.
    ppPipelineAnimal->addField({QStringLiteral("NOME"), QStringLiteral("Nome"), FieldType::String, Qt::AlignLeft, 60, 60});

    const QString animais = QStringLiteral("Relatório - Animais");
    ppRelAnimal = makeReport(this, "ppRelAnimal", ppPipelineAnimal, animais);
    ppHeaderBand2 = makeBand(ppRelAnimal, "ppHeaderBand2", Band::Kind::PageHeader, 20638);
    ppLabel4 = makeLabel(ppHeaderBand2, "ppLabel4", animais, 16, {68527, 2910, 50271, 6350});
    ppSystemVariable3 = makeVariable(ppHeaderBand2, "ppSystemVariable3", VarType::Date, {179652, 1058, 16934, 4234});
    ppLine2 = makeRule(ppHeaderBand2, "ppLine2", 10055);
    ppLabel5 = makeLabel(ppHeaderBand2, "ppLabel5", QStringLiteral("ID"), 10, {7938, 13228, 3439, 4234});
    ppLabel6 = makeLabel(ppHeaderBand2, "ppLabel6", QStringLiteral("TAG"), 10, {32279, 13229, 7144, 4234});
    ppDetailBand2 = makeBand(ppRelAnimal, "ppDetailBand2", Band::Kind::Detail, 6615);
    ppDBText3 = makeText(ppDetailBand2, "ppDBText3", ppPipelineAnimal, QStringLiteral("ID"), {7938, 1058, 14817, 4234});
    ppDBText4 = makeText(ppDetailBand2, "ppDBText4", ppPipelineAnimal, QStringLiteral("TAG"), {30956, 1058, 37571, 4234});
    ppFooterBand2 = makeBand(ppRelAnimal, "ppFooterBand2", Band::Kind::PageFooter, 8996);
    ppSystemVariable4 = makeVariable(ppFooterBand2, "ppSystemVariable4", VarType::PageSetDescription,
                                     {84138, 3175, 18785, 4233});
    makeLayers(ppRelAnimal, "ppDesignLayers2", ppDesignLayers2, "ppDesignLayer2", ppDesignLayer2,
               QStringLiteral("Foreground1"));
    ppParameterList2 = make<report::ParameterList>(ppRelAnimal, "ppParameterList2");
    // The last two columns are added after the footer. Their boxes put them in place, so they
    // still stand to the right of TAG.
    ppLabel7 = makeLabel(ppHeaderBand2, "ppLabel7", QStringLiteral("Fazenda"), 10, {74348, 13229, 14552, 4234});
    ppLabel8 = makeLabel(ppHeaderBand2, "ppLabel8", QStringLiteral("Nome Fazenda"), 10, {94721, 13229, 25400, 4234});
    ppDBText5 = makeText(ppDetailBand2, "ppDBText5", ppPipelineAnimal, QStringLiteral("FAZENDA"), {74349, 1058, 14817, 4233});
    ppDBText6 = makeText(ppDetailBand2, "ppDBText6", ppPipelineAnimal, QStringLiteral("NOME"), {94718, 1058, 50291, 4233});
    // The second rule closes the column titles, which end at about 17462. It lies below the first
    // rule, so ShownRowsReport moves it down together with them.
    ppLine3 = makeRule(ppHeaderBand1, "ppLine3", 19314);
    ppLine4 = makeRule(ppHeaderBand2, "ppLine4", 19314);
}
