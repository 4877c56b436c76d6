// Driving widgets as the operator does: a window shown and active, text of any letters typed
// into a widget (QTest's key clicks know only ASCII).
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

// Use as QVERIFY(showActive(&w)), so that a window that never becomes active stops the test.
[[nodiscard]] inline bool showActive(QWidget* w)
{
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

inline void typeText(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}
