/*
 * Runs a piece of work on a second thread while a modal box with a Cancelar button stays
 * responsive. run() opens the box, turns a local event loop until the worker posts its end, joins
 * the thread and passes on any exception. Cancelling is cooperative: it sets a flag that the work
 * reads through its WorkReport.
 */
#include "ui/BackgroundWork.h"

#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <thread>

namespace ui {

class BoxReport : public WorkReport {
public:
    explicit BoxReport(BackgroundWork& box) : m_box(&box), m_flag(box.m_cancelled) {}
    void say(const QString& text) override
    {
        // Queued to the box: a text sent as the box goes is dropped with it.
        QMetaObject::invokeMethod(m_box, [box = m_box, text] {
            // Texts still queued after a cancel are dropped, so "Cancelando…" stays on the label.
            if (box && !box->m_cancelled)
                box->m_label->setText(text);
        }, Qt::QueuedConnection);
    }
    bool cancelled() const override { return m_flag.load(); }

private:
    QPointer<BackgroundWork> m_box;
    const std::atomic<bool>& m_flag;
};

BackgroundWork::BackgroundWork(QWidget* parent, const QString& title, const QString& text)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("BackgroundWork"));
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    m_label = new QLabel(text, this);
    m_label->setMinimumWidth(360);
    m_label->setWordWrap(true);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 0);   // busy: the engine does not say how far it is
    m_cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancelar"));
    connect(m_cancel, &QPushButton::clicked, this, &BackgroundWork::askCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
}

void BackgroundWork::reject()
{
    // Escape and the window's close button arrive here too. While the work runs they ask for a
    // cancel and leave the box open.
    if (m_running)
        askCancel();
    else
        QDialog::reject();
}

void BackgroundWork::askCancel()
{
    m_cancelled = true;
    m_cancel->setEnabled(false);
    m_label->setText(QStringLiteral("Cancelando…"));
}

void BackgroundWork::run(QWidget* parent, const QString& title, const QString& text,
                         const std::function<void(WorkReport&)>& work)
{
    BackgroundWork box(parent, title, text);
    BoxReport report(box);
    QEventLoop loop;
    std::exception_ptr failure;
    box.open();
    std::thread worker([&] {
        try {
            work(report);
        } catch (...) {
            // An exception leaving the thread's function would end the program, so it is carried
            // over and rethrown after the join.
            failure = std::current_exception();
        }
        // Queued, so that work finishing before loop.exec() starts still ends the loop; a direct
        // quit would be lost.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The loop also ends when the program is asked to quit: the work then stops where it can.
    box.m_cancelled = true;
    // Blocks until the work returns. The box, the report and `failure` are locals the worker uses
    // by reference, so none may go before this.
    worker.join();
    box.m_running = false;
    box.hide();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace ui
