/*
 * Builds a band owned by its report and gathers its elements afresh on each call, as pointers the
 * band keeps owning.
 */
#include "report/Band.h"

#include "report/Element.h"
#include "report/Report.h"

namespace report {

Band::Band(Kind kind, Report* report) : QObject(report), m_kind(kind) {}

std::vector<Element*> Band::elements() const
{
    std::vector<Element*> out;
    for (QObject* child : children())
        if (auto* e = qobject_cast<Element*>(child))
            out.push_back(e);
    return out;
}

} // namespace report
