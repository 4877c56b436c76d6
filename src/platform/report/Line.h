// A horizontal rule drawn along the top edge of its box, its weight in points.
#pragma once

#include "report/Element.h"

namespace report {

class Line : public Element {
    Q_OBJECT
public:
    using Element::Element;

    double weight() const { return m_weight; }
    void setWeight(double points) { m_weight = points; }

    ItemTemplate toTemplate() const override
    {
        PageItem item = baseItem(PageItem::Kind::Rule);
        item.weight = m_weight;
        return {item, ItemTemplate::Source::Fixed};
    }

private:
    double m_weight = 1.5;
};

} // namespace report
