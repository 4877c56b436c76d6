// The texts the animal window shows, written out here as the operator reads them, so the
// tests check the words themselves rather than the application's own constants.
#pragma once

#include <QString>

namespace notices {

inline const QString kBatchNotice = QStringLiteral(
    "Este processo poderá incluir um (1) ou mais de um registro no grid, ao clicar em \"Salvar\" todos os "
    "registro incluidos serão salvos no banco!");
inline const QString kIncomplete = QStringLiteral("Informar os campos \"TAG\" e \"Fazenda\" em todos os registros ante de continuar !");
inline const QString kFailed = QStringLiteral("Houve falhas ao gravar os registros.");
inline const QString kSaved = QStringLiteral("Todos os registros foram gravados com sucesso !");
inline const QString kSingleIncomplete = QStringLiteral("Informar os campos \"TAG\" e \"Fazenda\" ante de continuar !");
inline const QString kNoFarm = QStringLiteral("Fazenda inexistente verifique novamente!");
// A batch whose commit went unanswered, found out once connected again, or not yet.
inline const QString kFoundStored = QStringLiteral("O lote foi gravado");
inline const QString kFoundNotStored = QStringLiteral("O lote não foi gravado; salve novamente");
inline const QString kInDoubtStart = QStringLiteral("A conexão com o banco de dados foi perdida enquanto o lote era gravado");
// The error box of a lost connection.
inline const QString kLostStart = QStringLiteral("A conexão com o banco de dados foi perdida e a operação não foi concluída");

} // namespace notices
