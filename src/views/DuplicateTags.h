// The questions asked when tags would be stored twice: a batch's repeated or stored tags,
// one animal's tag that another animal carries. The operator decides whether to save anyway.
#pragma once

#include <QString>
#include <QStringList>

#include "data/DuplicateTags.h"

namespace duplicates {

// The question for a batch: the tags (the first 20 and "e mais N") and the question, whose
// answers are these, "Não" the default.
QString batchQuestion(const Found& found);
enum BatchAnswer { kAnswerYes = 0, kAnswerNo = 1, kAnswerNewOnly = 2 };
QStringList batchAnswers();
// Why a batch tag is marked: "repetida na grade", "já cadastrada" or both.
QString whyRepeated(const Found& found, const QString& tag);
// The notice after only the new rows were stored.
QString newOnlyStored(int stored, int kept);
// The confirmation for one animal whose new tag another animal carries.
QString singleQuestion(const QString& tag, int otherId);

} // namespace duplicates
