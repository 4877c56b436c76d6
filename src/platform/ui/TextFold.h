// Text folded for finding without regard to case or accents: "SÃO JOÃO" and "sao joao"
// fold alike. Each UTF-16 unit folds to at most one unit (a lone combining mark to none),
// so a match in the folded text is a match at the same place in the text as shown.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace ui {

// The folded form of one UTF-16 unit; 0 for a combining mark, which is dropped.
char16_t foldChar(char16_t c);

QString foldText(QStringView text);
// Appends the folded form of UTF-8 text, as UTF-8 (plain ASCII takes a fast path).
void appendFoldedUtf8(std::string& out, std::string_view utf8);
std::string foldedUtf8(QStringView text);
// Whether UTF-8 text, folded, holds a folded needle. Plain ASCII is matched where it lies;
// other text is folded into `scratch` first.
bool holdsFolded(std::string_view utf8, std::string_view foldedNeedle, std::string& scratch);

// Where the folded needle occurs in `text`, in units of `text`: the start and the length,
// or -1 when it does not.
std::pair<qsizetype, qsizetype> findFolded(QStringView text, QStringView foldedNeedle);

} // namespace ui
