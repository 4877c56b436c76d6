// Finding what a generated page prints: the nth item that a layout object put on the page.
#pragma once

#include <QString>

#include "report/PageModel.h"

// Null when the object put fewer than nth + 1 items on the page.
inline const report::PageItem* itemFrom(const report::Page& page, const QString& source, int nth = 0)
{
    for (const report::PageItem& item : page.items)
        if (item.source == source && nth-- == 0)
            return &item;
    return nullptr;
}
