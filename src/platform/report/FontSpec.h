// The font of a text object, independent of any device: family, size in points, bold, colour.
#pragma once

#include <QColor>
#include <QString>

namespace report {

struct FontSpec {
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    QColor color = Qt::black;

    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

} // namespace report
