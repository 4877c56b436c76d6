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

// The lines of "Animais por fazenda", laid out for pages of `rowsPerPage` lines. Opened, it
// holds the farms of its first page; the rest and the page count follow when rowCount() is asked.
class HerdListPipeline : public QObject, public report::Pipeline {
    Q_OBJECT
public:
    HerdListPipeline(HerdSource& source, QObject* owner);
    void setRowsPerPage(int rows) { m_rowsPerPage = rows; }

    void open() override;
    int rowCount() const override;
    bool rowCountAtHand() const override { return m_source.complete(); }
    int rowsAtHand() const override { return m_layout.end; }
    int fieldIndex(const QString& name) const override;
    QString text(int row, int field) const override;

    // The line of each farm's heading, in farm order.
    const std::vector<int>& headings() const { return m_layout.headings; }

private:
    // Places the farms read since the last call, and the total once every farm is read.
    void place() const;

    HerdSource& m_source;
    int m_rowsPerPage = 1;
    struct Layout {
        std::vector<int> headings;
        int end = 0;          // the line after the last farm placed
        int totalLine = -1;
        int lines = 0;
    };
    mutable Layout m_layout;   // grows as the farms are read, rowCount() included
};

// The lines of "Resumo por fazenda": a line per farm, a blank, the total. Opened, it holds the
// farms of its first page; the bars (whose scale is the largest farm), the rest and the total
// follow when rowCount() is asked.
class HerdSummaryPipeline : public QObject, public report::Pipeline {
    Q_OBJECT
public:
    HerdSummaryPipeline(HerdSource& source, QObject* owner);
    void setRowsPerPage(int rows) { m_rowsPerPage = rows; }

    void open() override;
    int rowCount() const override;
    bool rowCountAtHand() const override { return m_source.complete(); }
    int rowsAtHand() const override { return int(m_source.farms().size()); }
    int fieldIndex(const QString& name) const override;
    QString text(int row, int field) const override;

private:
    HerdSource& m_source;
    int m_rowsPerPage = 1;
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
