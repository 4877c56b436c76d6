// A fixed text on a band; it sizes itself to its caption.
#pragma once

#include "report/Element.h"

namespace report {

class Label : public TextElement {
    Q_OBJECT
public:
    explicit Label(Band* band) : TextElement(band) { setAutoSize(true); }

    const QString& caption() const { return m_caption; }
    void setCaption(const QString& caption) { m_caption = caption; }

    ItemTemplate toTemplate() const override { return {textItem(m_caption), ItemTemplate::Source::Fixed}; }

private:
    QString m_caption;
};

} // namespace report
