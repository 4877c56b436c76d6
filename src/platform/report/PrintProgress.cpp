#include "report/PrintProgress.h"

#include <QApplication>
#include <QLocale>
#include <QProgressDialog>

namespace report {

namespace {

QString lineOf(const QString& doing, int page, int total)
{
    const QLocale pt(QLocale::Portuguese, QLocale::Brazil);
    return QStringLiteral("%1 página %2 de %3…").arg(doing, pt.toString(page), pt.toString(total));
}

} // namespace

PrintProgress::PrintProgress(QString doing, int total, QWidget* parent)
    : m_doing(std::move(doing))
{
    m_dialog = std::make_unique<QProgressDialog>(lineOf(m_doing, 1, total), QStringLiteral("Cancelar"), 0, total, parent);
    m_dialog->setWindowTitle(QStringLiteral("Imprimir"));
    m_dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    m_dialog->setMinimumDuration(300);   // a short print never flashes a dialog
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setValue(0);
    // The busy cursor rather than the plain wait cursor: Cancelar can still be pressed.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_sinceLabel.start();
}

PrintProgress::~PrintProgress()
{
    QApplication::restoreOverrideCursor();
}

bool PrintProgress::step(int done, int total)
{
    // Relabelling lays the dialog out again: a few times a second is enough to read it.
    if (done >= total || m_sinceLabel.elapsed() >= 50) {
        m_dialog->setLabelText(lineOf(m_doing, std::min(done + 1, total), total));
        m_sinceLabel.restart();
    }
    m_dialog->setValue(done);
    QCoreApplication::processEvents();
    return !m_dialog->wasCanceled();
}

} // namespace report
