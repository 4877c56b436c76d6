// A line edit that takes at most a field's size. Qt's own limit cuts a paste short without a
// word; here text beyond the size, typed or pasted, is not taken either, and the edit says so
// in a tip beside it, so that nothing is cut unseen.
#pragma once

#include <QString>

class QLineEdit;

namespace ui {

void limitLength(QLineEdit* edit, int size);

// What the tip says when text beyond `size` characters was not taken.
QString lengthRefusedText(int size);

} // namespace ui
