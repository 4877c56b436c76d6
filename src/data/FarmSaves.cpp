// The data module's farm operations: a new or changed farm stored, a farm deleted. See
// UDados.h.
#include "data/UDados.h"
#include "data/FarmNameLock.h"
#include "data/FarmNames.h"
#include "data/TypedRow.h"

#include <optional>

using Kind = SaveOutcome::Kind;

bool TDmDados::farmNamed(const QString& name)
{
    SQLQuery->close();
    SQLQuery->clear();
    SQLQuery->add(QStringLiteral("select count(*) as total from fazenda where (nome = ?)"));
    SQLQuery->addParam(name);
    SQLQuery->open();
    return SQLQuery->fieldByName(QStringLiteral("TOTAL")).asInteger() > 0;
}

SaveOutcome TDmDados::storeFarm(Duplicates duplicates, bool nameChanged)
{
    ds::ClientDataSet* cds = cdsFazenda;
    const bool wasNew = cds->State() == ds::DataSetState::Insert;
    std::optional<FarmNameLock> nameLock;
    if (wasNew) {
        nameLock.emplace(*Acesso);
        if (farmNamed(cdsFazendaNOME->asString()))
            return SaveOutcome::of(Kind::NameTaken);   // the lock ends here, before any notice
    }
    if (duplicates == Duplicates::Ask && (wasNew || nameChanged)) {
        const QString name = cdsFazendaNOME->asString();
        const int self = wasNew ? 0 : cdsFazendaID->asInteger();
        // The list the operator sees, when it is whole; the table otherwise.
        const auto near = cds->fetchComplete() ? farmnames::nearNameIn(*cds, *cdsFazendaID, *cdsFazendaNOME, name, self)
                                               : farmnames::nearName(*Acesso, name, self);
        if (near) {
            SaveOutcome o = SaveOutcome::of(Kind::NameNear);
            o.otherFarm = near->name;
            return o;   // asked with no lock held; Store checks the exact name again
        }
    }
    if (wasNew) {
        SQLQuery->close();
        SQLQuery->clear();
        SQLQuery->add(QStringLiteral("select gen_id(gen_fazenda, 1) as newcodigo from RDB$DATABASE"));
        SQLQuery->open();
        cdsFazendaID->setAsInteger(SQLQuery->fieldByName(QStringLiteral("newcodigo")).asInteger());
    }
    cds->Post();
    const TypedRow typed(*cds, *cdsFazendaID, wasNew);
    int refused = 0;
    try {
        refused = cds->ApplyUpdates(-1);
    } catch (...) {
        nameLock.reset();
        typed.keep(*cds, *cdsFazendaID, false);
        throw;
    }
    if (nameLock)
        nameLock->commit();
    if (refused > 0) {
        typed.keep(*cds, *cdsFazendaID, true);
        return SaveOutcome::of(Kind::Refused);
    }
    return SaveOutcome::of(Kind::Stored);
}

SaveOutcome TDmDados::deleteFarm()
{
    ds::ClientDataSet* cds = cdsFazenda;
    const int id = cdsFazendaID->asInteger();
    cds->Delete();
    if (cds->ApplyUpdates(0) == 0)
        return SaveOutcome::of(Kind::Stored);
    // The foreign key keeps a farm with animals; otherwise the row was no longer as read.
    const bool hasAnimals = cds->refusals().front().reason.isForeignKeyViolation();
    reloadAt(*cds, *cdsFazendaID, id);
    return SaveOutcome::of(hasAnimals ? Kind::FarmHasAnimals : Kind::Refused);
}
