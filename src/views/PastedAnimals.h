// Text pasted into the batch grid, as a spreadsheet column or a tag reader's export gives
// it, read as animals: one line each, the tag and optionally the farm key (tab, ';' or ','
// between). Reads the text only; the farm keys are looked up when the rows are made.
#pragma once

#include <QString>
#include <vector>

namespace pasted {

struct Animal {
    int line = 0;        // 1-based, counting every line of the text
    QString tag;         // digits, as typed
    bool hasFarm = false;
    int farm = 0;
};

struct RefusedLine {
    int line = 0;
    QString reason;
};

struct Block {
    std::vector<Animal> animals;
    std::vector<RefusedLine> refused;
};

// Blanks around fields and carriage returns go, empty lines are skipped, and so is a first
// line whose first field has no digit (a header). A tag is 1 to tagDigits digits.
Block parse(const QString& text, int tagDigits);

// Whether the text holds more than one non-empty line: a block, not a value for one cell.
bool isBlock(const QString& text);

// Why a line whose farm key the farm lookup refused was not added.
QString unknownFarm(int farm);

// The one notice about the lines not added: how many were added, then the first 20
// refused lines with their reasons, then "e mais N". Refused lines in line order.
QString refusedNotice(int added, const std::vector<RefusedLine>& refused);

} // namespace pasted
