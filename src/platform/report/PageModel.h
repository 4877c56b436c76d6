// The page model: a generated page is a list of positioned items (texts, rules, frames) with
// everything a device needs to draw them, and nothing that depends on a device.
#pragma once

#include <QString>
#include <Qt>
#include <vector>

#include "report/FontSpec.h"
#include "report/Units.h"

namespace report {

struct PageItem {
    enum class Kind { Text, Rule, Frame };

    Kind kind = Kind::Text;
    Box box;                                  // on the paper, from its top-left corner
    QString text;
    FontSpec font;
    Qt::Alignment alignment = Qt::AlignLeft;  // horizontal; texts hang from the top of the box
    bool clip = false;      // kept inside its box; otherwise it grows out of its alignment edge
    Microns room = 0;       // a kept text's empty space right of its box, into which a longer text runs on
    double weight = 0;      // points: a rule's thickness below the box's top edge, a frame's pen
    QString source;         // the name of the layout object it comes from
};

struct Page {
    int index = 0;                            // 0-based
    std::vector<PageItem> items;              // in drawing order
};

} // namespace report
