// The labels of the registries' edit tabs: Tahoma 9 pt bold, placed at their design
// position, sized to their text, and the buddy (hence the accessible name) of their edit.
#pragma once

#include <QLabel>

#include "ui/WindowFont.h"

inline QLabel* editLabel(QWidget* parent, const char* name, const QString& caption, int left, int top,
                         QWidget* buddy)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(ui::windowFont(12, true));
    label->move(left, top);
    label->adjustSize();
    label->setBuddy(buddy);
    return label;
}
