// The base of the objects placed on a band: a box in micrometres relative to the band, and
// the template the generator stamps onto every page where the band prints.
#pragma once

#include <QObject>

#include "report/FontSpec.h"
#include "report/ItemTemplate.h"
#include "report/Units.h"

namespace report {

class Band;

class Element : public QObject {
    Q_OBJECT
public:
    explicit Element(Band* band);

    Band* band() const;
    const Box& box() const { return m_box; }
    void setBox(const Box& box) { m_box = box; }

    virtual ItemTemplate toTemplate() const = 0;

protected:
    PageItem baseItem(PageItem::Kind kind) const;

private:
    Box m_box;
};

// A text object: transparent, not wrapped, in one font and one horizontal alignment. An
// auto-sized one grows from its alignment edge to fit its text; a fixed one keeps its width.
class TextElement : public Element {
    Q_OBJECT
public:
    using Element::Element;

    const FontSpec& font() const { return m_font; }
    void setFont(const FontSpec& font) { m_font = font; }
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment a) { m_alignment = a & Qt::AlignHorizontal_Mask; }
    void setAutoSize(bool on) { m_autoSize = on; }

protected:
    PageItem textItem(const QString& text) const;

private:
    FontSpec m_font;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_autoSize = false;
};

} // namespace report
