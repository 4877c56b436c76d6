// A banded report: paper, a data pipeline, its bands (children of the report) and how it is
// output. generate() runs the first pass and answers the page model; Print() shows it.
#pragma once

#include <QObject>
#include <QString>

#include "report/Band.h"
#include "report/Document.h"
#include "report/PageSetup.h"
#include "report/PreviewSettings.h"

namespace report {

class Pipeline;

class Report : public QObject {
    Q_OBJECT
public:
    enum class Device { Screen, Printer };

    explicit Report(QObject* parent = nullptr);

    PageSetup& pageSetup() { return m_setup; }
    const PageSetup& pageSetup() const { return m_setup; }
    void setDataPipeline(Pipeline* p) { m_pipeline = p; }
    // The name of the print job.
    void setDocumentName(const QString& name) { m_documentName = name; }
    void setDeviceType(Device d) { m_device = d; }
    PreviewSettings& previewSettings() { return m_preview; }
    const PreviewSettings& previewSettings() const { return m_preview; }

    // The first band of a kind, or null.
    Band* band(Band::Kind kind) const;

    // Opens the pipeline, counts the pages; pages are made when asked for.
    DocumentPtr generate() const;
    // The same when the pipeline knows its rows at once; else the whole pages of the rows it
    // holds now, the page count pending (completed() gives it).
    DocumentPtr generateAtHand() const;
    // The whole document of the pipeline as generateAtHand() left it open: the rows counted,
    // the pipeline not opened again, so the pages at hand stay as they were read.
    DocumentPtr completed() const;
    // Screen: the modal preview, returning when it is closed. Printer: the print dialog.
    void Print();
    // Generates and writes the report as a PDF file; false when the file cannot be written.
    bool printToPdf(const QString& fileName) const;

private:
    DocumentPtr paginate(Document::Plan plan, int rows, bool countPending) const;
    Document::Plan plan() const;

    PageSetup m_setup;
    Pipeline* m_pipeline = nullptr;
    QString m_documentName = QStringLiteral("Report");
    Device m_device = Device::Screen;
    PreviewSettings m_preview;
};

} // namespace report
