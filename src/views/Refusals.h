// What the registries tell the operator when the database refuses a write, and the reload
// that shows what is stored.
#pragma once

#include <QString>

namespace ds { class ClientDataSet; class Field; }

namespace refusals {

// Closes and opens the dataset, then makes the row whose key field holds `key` current
// (the first row when it is gone).
void reload(ds::ClientDataSet& dataSet, const ds::Field& keyField, int key);

QString farmNotSaved(const QString& name);
QString farmNotDeleted(const QString& name);
QString farmWithAnimals(const QString& name);
QString animalNotSaved(const QString& tag);
// An animal save refused because its farm is gone.
QString farmGone(int key);

// The farm of the first animal that the last apply refused for want of its farm, or -1.
int goneFarm(const ds::ClientDataSet& animals, const ds::Field& fazendaField);
QString animalNotDeleted(const QString& tag);

} // namespace refusals
