// One line of news for the operator that asks for nothing: shown along the bottom edge of
// the window in front (a modal one first), over what is there, for a few seconds. Used
// for what happens on its own, such as a connection mended, where a box would stop work.
#pragma once

#include <QString>

class QWidget;

namespace ui {

void showStatusLine(const QString& text);
// The line shown now, empty when none (for tests).
QString statusLineShown();

} // namespace ui
