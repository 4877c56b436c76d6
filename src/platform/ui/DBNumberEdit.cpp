#include "ui/DBNumberEdit.h"
#include "dataset/Field.h"
#include "ui/Validators.h"

namespace ui {

DBNumberEdit::DBNumberEdit(QWidget* parent)
    : DBEdit(parent), m_validator(new WholeNumberValidator(this))
{
    setValidator(m_validator);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

qint64 DBNumberEdit::value() const
{
    return WholeNumberValidator::valueOf(text());
}

QString DBNumberEdit::fieldText(const QString& shown) const
{
    return WholeNumberValidator::normalized(shown);
}

void DBNumberEdit::fieldBound(ds::Field& f)
{
    // No length limit: it would cut a pasted number to another number; the validator
    // refuses one with too many digits as a whole.
    if (f.dataType() == ds::FieldType::Integer) {
        m_validator->setInt32(true);
        m_validator->setAllowNegative(true);
        m_validator->setMaxDigits(10);
    } else {
        // A number kept as text (a tag): digits only, as many as the field holds.
        m_validator->setInt32(false);
        m_validator->setAllowNegative(false);
        m_validator->setMaxDigits(f.size() > 0 ? f.size() : 15);
    }
}

} // namespace ui
