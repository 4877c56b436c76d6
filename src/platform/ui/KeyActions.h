// KeyActions: one window's table of keyboard actions. Each entry is a QAction with its keys,
// its handler and the condition under which it takes them. Conditions are read again as each
// key arrives, so an entry never lags the window's state; for one key, the first entry whose
// condition holds takes it, the others stand aside.
//
// An entry reaches its keys in one of three ways:
// - a window shortcut (add): while the window is active, unless the focused control claims
//   the key as its own (Qt's ShortcutOverride: a line edit keeps Ctrl+V);
// - inside an area (addInside): while the focus is in the area, ahead of the focused control
//   and of every window shortcut; the action keeps its own enabled state, as menus show it;
// - unclaimed (addUnclaimed): a key that reached the window untaken by any control or shortcut.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QAction;
class QKeyEvent;
class QWidget;

namespace ui {

class KeyActions : public QObject {
    Q_OBJECT
public:
    using Condition = std::function<bool()>;
    using Handler = std::function<void()>;

    // The table of `window`, which owns it.
    explicit KeyActions(QWidget* window);

    QAction* add(const QString& text, const QList<QKeySequence>& keys, Condition when, Handler run);
    // `action` keeps its shortcuts (menus show them) and its handler; here its keys are
    // taken inside `area` while `when` holds.
    void addInside(QWidget* area, QAction* action, Condition when);
    QAction* addUnclaimed(const QString& text, const QList<QKeySequence>& keys, Handler run);

    // Reads every window shortcut's condition again (done as each key arrives).
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct Entry {
        QAction* action;
        QList<QKeySequence> keys;
        Condition when;
        QPointer<QWidget> area;
    };
    const Entry* insideTaking(const QKeyEvent* k) const;
    void followFocus(QWidget* now);

    QWidget* m_window;
    std::vector<Entry> m_shortcuts;
    std::vector<Entry> m_inside;
    std::vector<Entry> m_unclaimed;
    QPointer<QWidget> m_followed;   // the focused control inside an area, watched while it has the focus
};

} // namespace ui
