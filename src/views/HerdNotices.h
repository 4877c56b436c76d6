// What the animal list tells and asks when it moves or deletes many animals at once.
#pragma once

#include <QString>

struct HerdOutcome;

namespace herd {

// "Transferir N animais para a fazenda X?"
QString transferQuestion(int animals, const QString& farm);
// "Excluir N animais?"
QString deleteQuestion(int animals);
// Why nothing was moved or deleted.
QString transferRefused(const HerdOutcome& o);
QString deleteRefused(const HerdOutcome& o);
// A count of animals in words: "1 animal", "1.234 animais".
QString animals(int n);

} // namespace herd
