// A tab widget whose user-made page changes (mouse, keyboard, wheel) pass a veto first;
// changes made by the program (setCurrentIndex) go around it. A refused change is silent.
#pragma once

#include <QTabBar>
#include <QTabWidget>
#include <functional>

namespace ui {

// The tab bar that asks before the user changes the page.
class GuardedTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit GuardedTabBar(QWidget* parent = nullptr) : QTabBar(parent) {}
    std::function<bool()> allowChange;   // empty: always allowed

    bool userMayChange() const { return !allowChange || allowChange(); }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
#if QT_CONFIG(wheelevent)
    void wheelEvent(QWheelEvent* e) override;
#endif
};

class PageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent = nullptr);
    // Asked before every change the user makes; answers whether it may happen.
    void setChangeGuard(std::function<bool()> guard) { m_bar->allowChange = std::move(guard); }
    GuardedTabBar* guardedTabBar() const { return m_bar; }

protected:
    void keyPressEvent(QKeyEvent* e) override;   // Ctrl+Tab, Ctrl+PgUp/PgDown

private:
    GuardedTabBar* m_bar;
};

} // namespace ui
