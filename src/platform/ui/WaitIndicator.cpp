/*
 * Shows the operator that the dataset is busy, through functions that installWaitHooks puts into
 * the dataset's hooks. Waits may nest: g_depth counts them, and they share one wait cursor and one
 * progress box. The box is made at the first progress report and removed by the outermost end, so
 * each begin needs its end.
 */
#include "ui/WaitIndicator.h"
#include "ui/Dialogs.h"

#include "dataset/WaitHooks.h"
#include "db/DbError.h"

#include <QApplication>
#include <QCursor>
#include <QLocale>
#include <QPointer>
#include <QProgressDialog>

namespace ui {

namespace {

QPointer<QProgressDialog> g_progress;
int g_depth = 0;

void begin()
{
    if (g_depth++ == 0)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void progress(qint64 done, qint64 total)
{
    // A report outside a wait would make a box that no end is due to remove.
    if (g_depth == 0)
        return;
    if (!g_progress) {
        g_progress = new QProgressDialog(QApplication::activeWindow());
        g_progress->setWindowTitle(QStringLiteral("Aguarde"));
        g_progress->setCancelButton(nullptr);
        g_progress->setWindowModality(Qt::ApplicationModal);
        g_progress->setMinimumDuration(0);
        // Otherwise the box would reset and hide itself on reaching its maximum, while the wait
        // may still go on.
        g_progress->setAutoClose(false);
        g_progress->setAutoReset(false);
    }
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    if (total > 0) {
        g_progress->setLabelText(QStringLiteral("Lendo os registros: %1 de %2…").arg(br.toString(done), br.toString(total)));
        g_progress->setMaximum(1000);
        // Counted in thousandths, so large totals fit the box's int range: 2500 of 10000 gives
        // 250, and more rows than announced stay at 1000.
        g_progress->setValue(int(std::min<qint64>(1000, done * 1000 / total)));
    } else {
        g_progress->setLabelText(QStringLiteral("Lendo os registros: %1…").arg(br.toString(done)));
        // A range of 0 to 0 makes the bar a busy sign, for a total not known.
        g_progress->setMaximum(0);
        g_progress->setValue(0);
    }
    if (!g_progress->isVisible())
        g_progress->show();
    // Only painting: the wait is the operator's and takes no input meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void end()
{
    if (g_depth == 0 || --g_depth > 0)
        return;
    delete g_progress;
    QApplication::restoreOverrideCursor();
}

void backgroundError(const std::exception& e)
{
    const auto* dbError = dynamic_cast<const db::DbError*>(&e);
    if (dbError && dbError->isConnectionLost()) {
        Dialogs::current().error(
            QStringLiteral("A conexão com o banco de dados foi perdida enquanto a lista era lida: ela mostra só os "
                           "registros já lidos, e é lida de novo quando o %1 se conectar outra vez.\n\n")
                .arg(QApplication::applicationName())
            + QString::fromUtf8(e.what()));
        return;
    }
    Dialogs::current().error(errorText(e));
}

} // namespace

void installWaitHooks()
{
    ds::WaitHooks& h = ds::waitHooks();
    // Hooks already in place are kept, so a repeated call changes nothing.
    if (h.begin)
        return;
    h.begin = begin;
    h.progress = progress;
    h.end = end;
    h.backgroundError = backgroundError;
}

} // namespace ui
