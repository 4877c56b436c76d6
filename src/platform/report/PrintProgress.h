// The progress of a long print or PDF: a modal dialog over the window that printed, shown only
// when the work lasts, saying which page is out and offering Cancelar; the busy cursor
// meanwhile, and the event loop turning between pages so every window repaints.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <memory>

class QProgressDialog;
class QWidget;

namespace report {

class PrintProgress {
public:
    // `doing` begins the line: "Imprimindo" gives "Imprimindo página 12 de 5.265…".
    PrintProgress(QString doing, int total, QWidget* parent);
    ~PrintProgress();
    PrintProgress(const PrintProgress&) = delete;
    PrintProgress& operator=(const PrintProgress&) = delete;

    // After each page: false once the operator pressed Cancelar.
    bool step(int done, int total);
    QProgressDialog* dialog() const { return m_dialog.get(); }

private:
    QString m_doing;
    std::unique_ptr<QProgressDialog> m_dialog;
    QElapsedTimer m_sinceLabel;
};

} // namespace report
