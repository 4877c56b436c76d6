// A horizontal bar bound to a field of a pipeline: a rule of its weight along the top of its
// box, as long as the field's value (a share from 0 to 1) of the box's width. It draws a
// quantity to scale on a detail band.
#pragma once

#include "report/Element.h"

namespace report {

class Pipeline;

class DBBar : public Element {
    Q_OBJECT
public:
    using Element::Element;

    void setDataPipeline(Pipeline* p) { m_pipeline = p; }
    void setDataField(const QString& name) { m_field = name; }
    void setWeight(double points) { m_weight = points; }

    ItemTemplate toTemplate() const override;

private:
    Pipeline* m_pipeline = nullptr;
    QString m_field;
    double m_weight = 8;
};

} // namespace report
