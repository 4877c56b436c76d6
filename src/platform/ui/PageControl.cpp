/*
 * Asks a guard before the user turns the page. The bar checks its own mouse, key and wheel events,
 * the tab widget checks the Ctrl page keys, and a refused event is accepted without reaching the
 * base class, so nothing else acts on it.
 */
#include "ui/PageControl.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace ui {

void GuardedTabBar::mousePressEvent(QMouseEvent* e)
{
    const int target = tabAt(e->position().toPoint());
    // The guard is asked last, so a click on the current tab or beside the tabs never runs it.
    if (e->button() == Qt::LeftButton && target >= 0 && target != currentIndex() && !userMayChange()) {
        e->accept();
        return;
    }
    QTabBar::mousePressEvent(e);
}

void GuardedTabBar::mouseReleaseEvent(QMouseEvent* e)
{
    const int target = tabAt(e->position().toPoint());
    // Some styles select a tab on release rather than on press, so the release is checked too.
    if (e->button() == Qt::LeftButton && target >= 0 && target != currentIndex() && !userMayChange()) {
        e->accept();
        return;
    }
    QTabBar::mouseReleaseEvent(e);
}

void GuardedTabBar::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
        if (!userMayChange()) {
            e->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTabBar::keyPressEvent(e);
}

#if QT_CONFIG(wheelevent)
void GuardedTabBar::wheelEvent(QWheelEvent* e)
{
    if (!userMayChange()) {
        e->accept();
        return;
    }
    QTabBar::wheelEvent(e);
}
#endif

PageControl::PageControl(QWidget* parent)
    : QTabWidget(parent), m_bar(new GuardedTabBar(this))
{
    setTabBar(m_bar);
}

void PageControl::keyPressEvent(QKeyEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool pageKey = e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab
        || e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown;
    // QTabWidget turns the page for these keys itself, without passing through the bar's
    // keyPressEvent.
    if (ctrl && pageKey && !m_bar->userMayChange()) {
        e->accept();
        return;
    }
    QTabWidget::keyPressEvent(e);
}

} // namespace ui
