// A text the engine supplies: the date of generation, or "Página N de M". Sizes itself.
#pragma once

#include "report/Element.h"

namespace report {

class SystemVariable : public TextElement {
    Q_OBJECT
public:
    enum class Type { Date, PageSetDescription };

    explicit SystemVariable(Band* band) : TextElement(band) { setAutoSize(true); }

    void setVarType(Type t) { m_type = t; }

    ItemTemplate toTemplate() const override
    {
        return {textItem(QString()), m_type == Type::Date ? ItemTemplate::Source::Date
                                                          : ItemTemplate::Source::PageDescription};
    }

private:
    Type m_type = Type::Date;
};

} // namespace report
