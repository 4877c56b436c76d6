// The windows' font, Tahoma, at a height in pixels at 96 dpi. Where the system has no
// Tahoma, the Tahoma-compatible faces of fonts-wine are registered with the application
// once, so that layouts measured in Tahoma keep their proportions.
#pragma once

#include <QFont>

namespace ui {

QFont windowFont(int pixelHeight, bool bold = false);

} // namespace ui
