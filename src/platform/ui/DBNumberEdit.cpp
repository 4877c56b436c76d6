/*
 * A DBEdit for whole numbers that leaves both the conversion of its text and the rule of its field
 * to one WholeNumberValidator.
 */
#include "ui/DBNumberEdit.h"
#include "ui/LengthLimit.h"
#include "ui/Validators.h"

namespace ui {

DBNumberEdit::DBNumberEdit(QWidget* parent)
    : DBEdit(parent), m_validator(new WholeNumberValidator(this))
{
    setValidator(m_validator);
    tellRefusedNumbers(this, m_validator);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

qint64 DBNumberEdit::value() const
{
    return WholeNumberValidator::valueOf(text());
}

QString DBNumberEdit::fieldText(const QString& shown) const
{
    return m_validator->fieldText(shown);
}

void DBNumberEdit::fieldBound(ds::Field& f)
{
    // The base version is not called: on a string field it would put a TextValidator in this
    // validator's place.
    m_validator->setField(f);
}

} // namespace ui
