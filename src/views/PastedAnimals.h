// Text pasted into the batch grid, as a spreadsheet column or a tag reader's export gives
// it, read as animals: one line each, the tag and optionally the farm, by its key or by its
// name (tab, ';' or ',' between). A header line naming the columns (TAG, Fazenda, Nome)
// gives their order. Reads the text only; the farms are looked up when the rows are made.
#pragma once

#include <QString>
#include <vector>

namespace pasted {

struct Animal {
    int line = 0;        // 1-based, counting every line of the text
    QString tag;         // digits, as typed
    bool hasFarm = false;
    int farm = 0;        // the farm's key, when given by key
    QString farmName;    // the farm's name, when given by name (then farm is 0)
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
// line with no digit (a header; one that names the columns TAG, Fazenda and Nome, in any
// order, says where they are). A tag is 1 to tagDigits digits; a farm given by name has at
// most nameChars characters.
Block parse(const QString& text, int tagDigits, int nameChars = 60);

// Whether the text holds more than one non-empty line: a block, not a value for one cell.
bool isBlock(const QString& text);

// Why a line whose farm key the farm lookup refused was not added.
QString unknownFarm(int farm);
// Why a line whose farm name matches no farm, or several, was not added.
QString unknownFarmName(const QString& name);
QString ambiguousFarmName(const QString& name);

// The one notice about the lines not added: how many were added, then the first 20
// refused lines with their reasons, then "e mais N". Refused lines in line order.
QString refusedNotice(int added, const std::vector<RefusedLine>& refused);

} // namespace pasted
