// A box that never takes typing is drawn as read-only, on the window's colour, also while
// the group around it is enabled: the operator sees at once where typing goes.
#pragma once

#include <QPalette>
#include <QWidget>

namespace ui {

inline void drawAsReadOnly(QWidget* box)
{
    QPalette p = box->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        p.setBrush(g, QPalette::Base, p.brush(g, QPalette::Window));
    box->setPalette(p);
}

} // namespace ui
