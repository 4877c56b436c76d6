// Input rules for line edits: whole numbers (no decimals, no symbol, a digit limit, an
// optional minus sign and 32-bit range) and plain text (no control characters, no half of
// a character, optionally upper case as it is typed).
#pragma once

#include <QValidator>

namespace ui {

class WholeNumberValidator : public QValidator {
    Q_OBJECT
public:
    explicit WholeNumberValidator(QObject* parent = nullptr) : QValidator(parent) {}

    int maxDigits() const { return m_maxDigits; }
    void setMaxDigits(int n) { m_maxDigits = n; }
    bool allowNegative() const { return m_allowNegative; }
    void setAllowNegative(bool on) { m_allowNegative = on; }
    bool int32() const { return m_int32; }
    void setInt32(bool on) { m_int32 = on; }   // the value must fit a 32-bit integer

    State validate(QString& input, int& pos) const override;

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

    bool upperCase() const { return m_upper; }
    void setUpperCase(bool on) { m_upper = on; }

    // Line breaks and tabs become one blank, other control characters and lone halves of a
    // surrogate pair go, letters become upper case when asked; the cursor keeps its place.
    State validate(QString& input, int& pos) const override;

private:
    bool m_upper = false;
};

} // namespace ui
