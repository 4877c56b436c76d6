// The report holder: a window that is never shown and only carries the farms and animals
// listings with their pipelines over the data module. CarregarRelatorio creates it, runs one
// report and destroys it.
#pragma once

#include <QWidget>

#include "report/Band.h"
#include "report/DBText.h"
#include "report/DesignLayers.h"
#include "report/Label.h"
#include "report/Line.h"
#include "report/ParameterList.h"
#include "report/Report.h"
#include "report/SystemVariable.h"
#include "reports/DataSetPipeline.h"

// The members are plain pointers, all filled by the constructor and not meant to be deleted one by
// one. They are public because users reach in for what they need: ShownRowsReport takes a report
// and the pipeline that belongs to it.
class TFrmRelatorios : public QWidget {
    Q_OBJECT
public:
    // Without an owner the caller has to delete the window, as ShownRowsReport does through a
    // unique_ptr.
    explicit TFrmRelatorios(QWidget* owner = nullptr);

    report::Report* ppRelFazenda;
    report::Band* ppHeaderBand1;
    report::Band* ppDetailBand1;
    report::Band* ppFooterBand1;
    report::DesignLayers* ppDesignLayers1;
    report::DesignLayer* ppDesignLayer1;
    report::ParameterList* ppParameterList1;
    report::Label* ppLabel1;
    // Declares no fields of its own, unlike ppPipelineAnimal, which is given four.
    DataSetPipeline* ppPipelineFazenda;
    report::SystemVariable* ppSystemVariable1;
    report::Line* ppLine1;
    report::Label* ppLabel2;
    report::Label* ppLabel3;
    report::DBText* ppDBText1;
    report::DBText* ppDBText2;
    report::SystemVariable* ppSystemVariable2;
    report::Report* ppRelAnimal;
    report::Band* ppHeaderBand2;
    report::Label* ppLabel4;
    report::SystemVariable* ppSystemVariable3;
    report::Line* ppLine2;
    report::Label* ppLabel5;
    report::Label* ppLabel6;
    report::Band* ppDetailBand2;
    report::DBText* ppDBText3;
    report::DBText* ppDBText4;
    report::Band* ppFooterBand2;
    report::SystemVariable* ppSystemVariable4;
    report::DesignLayers* ppDesignLayers2;
    report::DesignLayer* ppDesignLayer2;
    report::ParameterList* ppParameterList2;
    DataSetPipeline* ppPipelineAnimal;
    report::Label* ppLabel7;
    report::Label* ppLabel8;
    report::DBText* ppDBText5;
    report::DBText* ppDBText6;
    // Belongs to the farms header, ppHeaderBand1, although it stands among the animals members;
    // ppLine4 is its counterpart there.
    report::Line* ppLine3;
    report::Line* ppLine4;
};

// Has to be null or point to a live window; the class itself does not maintain it.
extern TFrmRelatorios* FrmRelatorios;
