// What a layout object contributes to every band it is printed in: a page item positioned
// within its band, and where its text comes from when the band is printed.
#pragma once

#include "report/PageModel.h"

namespace report {

class Pipeline;

struct ItemTemplate {
    enum class Source { Fixed, Field, Date, PageDescription };

    PageItem item;                        // box relative to the band's top-left corner
    Source source = Source::Fixed;
    const Pipeline* pipeline = nullptr;   // Source::Field
    int field = -1;                       // Source::Field; -1 prints nothing
};

} // namespace report
