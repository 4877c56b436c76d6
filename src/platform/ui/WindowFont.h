// The windows' font, Tahoma, at a height in pixels at 96 dpi. Where the system has no
// Tahoma, the Tahoma-compatible faces of fonts-wine are registered with the application
// once, so that layouts measured in Tahoma keep their proportions.
#pragma once

#include <QByteArray>
#include <QFont>

namespace ui {

QFont windowFont(int pixelHeight, bool bold = false);

// A TrueType face whose embedded bitmap strikes take the line height Windows gives the face
// (its winAscent, rounded up, and winDescent at each strike's size). The fonts-wine strikes declare less
// ascent than their own accented capitals reach, so a line of text laid out by them cut the
// accents off at the top of a label and crowded the lines of a wrapped text.
QByteArray withWindowsLineMetrics(QByteArray ttf);

} // namespace ui
