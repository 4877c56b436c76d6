#include "ui/KeyActions.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace ui {

namespace {
bool matches(const QKeyEvent* k, const QList<QKeySequence>& keys)
{
    // As QKeyEvent::matches does: the keypad and the group switch do not make another key.
    const QKeySequence pressed(QKeyCombination(k->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier),
                                               Qt::Key(k->key())));
    return keys.contains(pressed);
}
} // namespace

KeyActions::KeyActions(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    // Every key of the window reaches it as a ShortcutOverride before any shortcut is matched,
    // unless a control claimed it; untaken key presses come up to it too.
    window->installEventFilter(this);
}

QAction* KeyActions::add(const QString& text, const QList<QKeySequence>& keys, Condition when, Handler run)
{
    auto* action = new QAction(text, this);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setEnabled(false);   // live once its condition is read, as the first key arrives
    connect(action, &QAction::triggered, this, [run = std::move(run)] { guarded(run); });
    m_window->addAction(action);
    m_shortcuts.push_back({action, keys, std::move(when), {}});
    return action;
}

void KeyActions::addInside(QWidget* area, QAction* action, Condition when)
{
    area->installEventFilter(this);
    if (m_inside.empty())
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { followFocus(now); });
    m_inside.push_back({action, action->shortcuts(), std::move(when), area});
}

QAction* KeyActions::addUnclaimed(const QString& text, const QList<QKeySequence>& keys, Handler run)
{
    // Not added to any widget: the keys are matched here, never as a shortcut.
    auto* action = new QAction(text, this);
    action->setShortcuts(keys);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { guarded(run); });
    m_unclaimed.push_back({action, keys, {}, {}});
    return action;
}

void KeyActions::refresh()
{
    QList<QKeySequence> taken;
    for (const Entry& entry : m_shortcuts) {
        bool on = entry.when();
        for (const QKeySequence& key : entry.keys)
            on = on && !taken.contains(key);
        entry.action->setEnabled(on);
        if (on)
            taken += entry.keys;
    }
}

const KeyActions::Entry* KeyActions::insideTaking(const QKeyEvent* k) const
{
    QWidget* focus = QApplication::focusWidget();
    for (const Entry& entry : m_inside)
        if (entry.area && focus && (entry.area == focus || entry.area->isAncestorOf(focus)) && matches(k, entry.keys)
            && entry.when())
            return &entry;
    return nullptr;
}

void KeyActions::followFocus(QWidget* now)
{
    // A control inside an area (a grid's cell editor) is watched while it has the focus, so
    // that the area's keys come before the control's own.
    if (m_followed)
        m_followed->removeEventFilter(this);
    m_followed = nullptr;
    for (const Entry& entry : m_inside)
        if (now && entry.area && entry.area != now && entry.area->isAncestorOf(now)) {
            now->installEventFilter(this);
            m_followed = now;
            return;
        }
}

bool KeyActions::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::ShortcutOverride && e->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (const Entry* inside = insideTaking(k)) {
        k->accept();   // an override so accepted comes back as this key, to be taken here
        if (e->type() == QEvent::KeyPress)
            inside->action->trigger();
        return true;
    }
    if (watched != m_window)
        return false;
    if (e->type() == QEvent::ShortcutOverride) {
        refresh();
        return false;
    }
    for (const Entry& entry : m_unclaimed)
        if (matches(k, entry.keys)) {
            k->accept();
            entry.action->trigger();
            return true;
        }
    return false;
}

} // namespace ui
