// Input rules for line edits: whole numbers (no decimals, no symbol, a digit limit, an
// optional minus sign and 32-bit range) and plain text (no control characters, no half of
// a character, optionally upper case as it is typed).
#pragma once

#include <QValidator>

namespace ds { class Field; }

namespace ui {

class WholeNumberValidator : public QValidator {
    Q_OBJECT
public:
    explicit WholeNumberValidator(QObject* parent = nullptr) : QValidator(parent) {}
    // Takes the number rule of the field: every editor of a field, in a grid or alone, asks
    // this one function. An integer field takes a 32-bit value with its sign; a number kept
    // as text (a tag) takes digits only, as many as the field holds.
    WholeNumberValidator(const ds::Field& field, QObject* parent);
    void setField(const ds::Field& field);
    int maxDigits() const { return m_maxDigits; }

    State validate(QString& input, int& pos) const override;

    // The text written to the field for what the editor shows: an integer field takes the
    // number's plain decimal text ("007" -> "7", "-" -> ""); a number kept as text keeps
    // every digit as typed ("007" stays "007": a tag's leading zeros are part of it).
    QString fieldText(const QString& shown) const;
    // The number's plain decimal text ("007" -> "7", "-" -> ""); empty stays empty.
    static QString normalized(const QString& text);
    // The number the text shows; empty or not a number counts as 0.
    static qint64 valueOf(const QString& text);

private:
    int m_maxDigits = 15;
    bool m_allowNegative = true;
    bool m_int32 = false;
};

class TextValidator : public QValidator {
    Q_OBJECT
public:
    explicit TextValidator(QObject* parent = nullptr) : QValidator(parent) {}

    void setUpperCase(bool on) { m_upper = on; }

    // Line breaks and tabs become one blank, other control characters and lone halves of a
    // surrogate pair go, letters become upper case when asked; the cursor keeps its place.
    State validate(QString& input, int& pos) const override;

private:
    bool m_upper = false;
};

} // namespace ui
