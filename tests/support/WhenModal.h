// Acting inside a modal window: its exec() holds the test until the window closes, so a timer
// looks for the window from inside the modal loop and acts on it there.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>

// While it lives, runs `act` on each modal window of type W that becomes the active one, then
// rejects the window if `act` left it open: a failed check returns from `act` early, and the
// window must not keep the test waiting. `seen` counts the windows acted on.
template <typename W>
struct WhenModal {
    QTimer timer;
    int seen = 0;

    explicit WhenModal(std::function<void(W&)> act)
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this, act = std::move(act)] {
            QPointer<W> w = qobject_cast<W*>(QApplication::activeModalWidget());
            if (!w || !w->isActiveWindow())
                return;
            timer.stop();   // `act` may wait for events itself
            ++seen;
            act(*w);
            if (auto* dialog = qobject_cast<QDialog*>(w.data()); dialog && dialog->isVisible())
                dialog->reject();
            timer.start();
        });
        timer.start();
    }
};
