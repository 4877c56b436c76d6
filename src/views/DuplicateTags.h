// The questions asked when tags would be stored twice: a batch's repeated or stored tags,
// one animal's tag that another animal carries. The operator decides whether to save anyway.
#pragma once

#include <QString>

#include "data/DuplicateTags.h"

namespace duplicates {

// The confirmation for a batch: the tags (the first 20 and "e mais N") and the question.
QString batchQuestion(const Found& found);
// The confirmation for one animal whose new tag another animal carries.
QString singleQuestion(const QString& tag, int otherId);

} // namespace duplicates
