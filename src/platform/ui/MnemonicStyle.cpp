/*
 * Hides the underlines of shortcut letters until Alt is held. The style also filters the whole
 * application's events: Alt going down or up sets one flag, styleHint answers from it, and
 * setAltHeld repaints the visible windows on a change.
 */
#include "ui/MnemonicStyle.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace ui {

MnemonicStyle::MnemonicStyle() = default;

int MnemonicStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const
{
    // Only this hint is answered here; the base style decides the others.
    if (hint == SH_UnderlineShortcut)
        return m_altHeld ? 1 : 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void MnemonicStyle::install()
{
    auto* style = new MnemonicStyle();   // the application owns it from here
    QApplication::setStyle(style);
    qApp->installEventFilter(style);
}

bool MnemonicStyle::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Alt)
            setAltHeld(e->type() == QEvent::KeyPress);
        break;
    }
    case QEvent::ApplicationDeactivate:
    case QEvent::WindowDeactivate:
        // Alt released in another program never comes back here.
        setAltHeld(false);
        break;
    default:
        break;
    }
    return QProxyStyle::eventFilter(watched, e);
}

void MnemonicStyle::setAltHeld(bool held)
{
    if (m_altHeld == held)
        return;
    m_altHeld = held;
    // Widgets ask for the hint as they paint, so the new state shows only after a repaint.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->update();
}

} // namespace ui
