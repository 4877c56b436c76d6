// The two per-farm listings: "Animais por fazenda" (farms in name order, each farm's animals
// under its name, a count per farm and the total at the end; a farm's heading never the last
// line of a page) and "Resumo por fazenda" (one line per farm with its head count and a bar
// drawn to scale, the total at the end). Both on A4 as the other listings, with the same
// header and footer. The holder is never shown; TFrmPrincipal creates it, runs one report
// and destroys it.
#pragma once

#include <QObject>
#include <QWidget>
#include <memory>
#include <vector>

#include "report/Band.h"
#include "report/DBBar.h"
#include "report/DBText.h"
#include "report/Label.h"
#include "report/Line.h"
#include "report/Pipeline.h"
#include "report/Report.h"
#include "report/SystemVariable.h"
#include "reports/HerdSource.h"

// The lines of "Animais por fazenda", laid out for pages of `rowsPerPage` lines.
class HerdListPipeline : public QObject, public report::Pipeline {
    Q_OBJECT
public:
    HerdListPipeline(HerdSource& source, QObject* owner);
    void setRowsPerPage(int rows) { m_rowsPerPage = rows; }

    void open() override;
    int rowCount() const override { return m_lines; }
    int fieldIndex(const QString& name) const override;
    QString text(int row, int field) const override;

    // The line of each farm's heading, in farm order.
    const std::vector<int>& headings() const { return m_headings; }

private:
    HerdSource& m_source;
    int m_rowsPerPage = 1;
    int m_lines = 0;
    int m_totalLine = -1;
    std::vector<int> m_headings;
};

// The lines of "Resumo por fazenda": a line per farm, a blank, the total.
class HerdSummaryPipeline : public QObject, public report::Pipeline {
    Q_OBJECT
public:
    HerdSummaryPipeline(HerdSource& source, QObject* owner);

    void open() override;
    int rowCount() const override;
    int fieldIndex(const QString& name) const override;
    QString text(int row, int field) const override;

private:
    HerdSource& m_source;
};

class TFrmRelatoriosFazenda : public QWidget {
    Q_OBJECT
public:
    explicit TFrmRelatoriosFazenda(QWidget* owner = nullptr);
    ~TFrmRelatoriosFazenda() override;

    HerdSource* source() const { return m_source.get(); }

    HerdListPipeline* ppPipelineRebanho;
    report::Report* ppRelAnimaisPorFazenda;
    HerdSummaryPipeline* ppPipelineResumo;
    report::Report* ppRelResumoPorFazenda;

private:
    std::unique_ptr<HerdSource> m_source;
};

extern TFrmRelatoriosFazenda* FrmRelatoriosFazenda;
