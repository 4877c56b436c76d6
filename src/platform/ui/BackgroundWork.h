// Work that takes seconds or minutes, run on a thread of its own while a window-modal box
// tells what it is doing and offers "Cancelar": the windows keep painting and the operator
// sees that something happens. The work's error comes back on the GUI thread.
#pragma once

#include <QDialog>
#include <QString>
#include <atomic>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ui {

// What the work sees of its box; callable from the work's thread.
class WorkReport {
public:
    virtual ~WorkReport() = default;
    // The box's text from now on.
    virtual void say(const QString& text) = 0;
    // True once the operator asked to cancel; the work then stops when it can.
    virtual bool cancelled() const = 0;
};

class BackgroundWork : public QDialog {
    Q_OBJECT
public:
    // Runs `work` off the GUI thread and returns when it has ended; an exception it raised is
    // raised again here. The box is modal to `parent`'s window.
    static void run(QWidget* parent, const QString& title, const QString& text,
                    const std::function<void(WorkReport&)>& work);

    QPushButton* btnCancelar() const { return m_cancel; }
    QLabel* label() const { return m_label; }

protected:
    void reject() override;   // Esc and the title bar's close ask to cancel, as the button does

private:
    BackgroundWork(QWidget* parent, const QString& title, const QString& text);
    void askCancel();

    QLabel* m_label;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    std::atomic<bool> m_cancelled{false};
    bool m_running = true;
    friend class BoxReport;
};

} // namespace ui
