// A data-aware whole-number editor (a currency editor with no decimals and no currency
// symbol): it takes what its field's number rule takes (WholeNumberValidator::setField),
// as a grid cell of the field does, and writes what that rule makes of the text shown.
#pragma once

#include "ui/DBEdit.h"

namespace ui {

class WholeNumberValidator;

class DBNumberEdit : public DBEdit {
    Q_OBJECT
public:
    explicit DBNumberEdit(QWidget* parent = nullptr);

    // The number shown; empty or not a number counts as 0.
    qint64 value() const;

protected:
    QString fieldText(const QString& shown) const override;
    void fieldBound(ds::Field& f) override;

private:
    WholeNumberValidator* m_validator;
};

} // namespace ui
