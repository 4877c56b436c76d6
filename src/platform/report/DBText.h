// A text bound to a field of a pipeline: on a detail band it prints that field of the row
// being printed. It keeps its width.
#pragma once

#include "report/Element.h"

namespace report {

class Pipeline;

class DBText : public TextElement {
    Q_OBJECT
public:
    using TextElement::TextElement;

    void setDataPipeline(Pipeline* p) { m_pipeline = p; }
    void setDataField(const QString& name) { m_field = name; }

    ItemTemplate toTemplate() const override;

private:
    Pipeline* m_pipeline = nullptr;
    QString m_field;
};

} // namespace report
