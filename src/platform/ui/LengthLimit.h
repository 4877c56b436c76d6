// A line edit that takes at most a field's size. Qt's own limit cuts a paste short without a
// word; here text beyond the size, typed or pasted, is not taken either, and the edit says so
// in a tip beside it, so that nothing is cut unseen. A number editor whose rule refuses what
// was typed or pasted says so the same way.
#pragma once

#include <QString>

class QLineEdit;

namespace ui {

class WholeNumberValidator;

void limitLength(QLineEdit* edit, int size);
void tellRefusedNumbers(QLineEdit* edit, const WholeNumberValidator* rule);

// What the tip says when text beyond `size` characters was not taken.
QString lengthRefusedText(int size);
QString numberRefusedText(int digits);

} // namespace ui
