#include "report/Element.h"

#include "report/Band.h"

namespace report {

Element::Element(Band* band) : QObject(band) {}

Band* Element::band() const
{
    return static_cast<Band*>(parent());
}

PageItem Element::baseItem(PageItem::Kind kind) const
{
    PageItem item;
    item.kind = kind;
    item.box = m_box;
    item.source = lastingName(objectName());
    return item;
}

PageItem TextElement::textItem(const QString& text) const
{
    PageItem item = baseItem(PageItem::Kind::Text);
    item.text = text;
    item.font = m_font;
    // Every item of the object carries the family: one kept for good costs no reference count.
    item.font.family = lastingName(m_font.family);
    item.alignment = m_alignment;
    item.clip = !m_autoSize;
    return item;
}

} // namespace report
