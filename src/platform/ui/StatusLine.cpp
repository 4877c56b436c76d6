/*
 * Lays a label over the bottom edge of the front window and takes it away after eight seconds. At
 * most one line is up: g_line holds it, and each call deletes the previous one before it looks for
 * a window. The pointer clears itself when the timer or the parent window destroys the label, and
 * statusLineShown then gives an empty text.
 */
#include "ui/StatusLine.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace ui {

namespace {

constexpr int kShownMs = 8000;

QPointer<QLabel> g_line;

QWidget* frontWindow()
{
    if (QWidget* w = QApplication::activeModalWidget()) {
        // A box that is up for a moment is no place for a line that outlives it.
        if (qobject_cast<QMessageBox*>(w) && w->parentWidget())
            return w->parentWidget()->window();
        return w;
    }
    if (QWidget* w = QApplication::activeWindow())
        return w;
    // Headless or not focused: the last visible top-level window made.
    QWidget* front = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isHidden() && w->isWindow() && !qobject_cast<QLabel*>(w))
            front = w;
    return front;
}

} // namespace

void showStatusLine(const QString& text)
{
    // Done before the window is sought, so the old line goes even when no window can take the new
    // one.
    delete g_line;
    QWidget* window = frontWindow();
    if (!window)
        return;
    auto* line = new QLabel(text, window);
    line->setObjectName(QStringLiteral("statusLine"));
    line->setAutoFillBackground(true);
    line->setFrameShape(QFrame::StyledPanel);
    line->setContentsMargins(6, 2, 6, 2);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::WindowText, p.color(QPalette::ToolTipText));
    line->setPalette(p);
    line->setAccessibleName(text);
    const int h = line->sizeHint().height();
    line->setGeometry(0, window->height() - h, window->width(), h);
    line->show();
    line->raise();
    g_line = line;
    // The label is the timer's context: a line replaced early takes its timeout with it, which
    // cannot then cut its successor short.
    QTimer::singleShot(kShownMs, line, &QObject::deleteLater);
}

QString statusLineShown()
{
    return g_line ? g_line->text() : QString();
}

} // namespace ui
