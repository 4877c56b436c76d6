// What a screen reader is told about widgets that Qt alone would describe poorly: a spacer
// drawn as a tool button is a separator, not a nameless button; a grid says how many rows it
// holds.
#pragma once

class QAbstractItemView;
class QWidget;

namespace ui {

// The widget is exposed as a separator (it takes no input and has nothing to say).
void exposeAsSeparator(QWidget* widget);

// Keeps the view's accessible description on its number of rows ("3 registros").
void describeRowCount(QAbstractItemView* view);

} // namespace ui
