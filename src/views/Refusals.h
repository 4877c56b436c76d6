// What the registries tell the operator when the database refuses a write.
#pragma once

#include <QString>

namespace refusals {

QString farmNotSaved(const QString& name);
QString farmNotDeleted(const QString& name);
QString farmWithAnimals(const QString& name);
QString animalNotSaved(const QString& tag);
// An animal save refused because its farm is gone.
QString farmGone(int key);

QString animalNotDeleted(const QString& tag);

} // namespace refusals
