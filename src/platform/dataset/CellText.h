// A cell's text written onto the end of a string: the same characters textAt() gives, without a
// string of their own, for readers that gather many cells into one block (a report's page).
#pragma once

#include <QString>

#include "dataset/RowStore.h"

namespace ds {

void appendCellText(const Cell& cell, QString& out);

} // namespace ds
