// The data module's farm operations: a new or changed farm stored, a farm deleted. See
// UDados.h.
#include "data/UDados.h"
#include "data/FarmNameLock.h"
#include "data/FarmNames.h"
#include "data/TypedRow.h"
#include "db/DbError.h"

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
    // Never stored twice: a farm whose fate is not known is found out before anything else.
    if (m_inDoubt.count(Unsettled::Farm))
        return settleFarm();
    Acesso->verifyLink();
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
    // A changed farm is committed by the write itself, a new one by the name lock: a link
    // lost there leaves the farm in doubt, found out by its key and name.
    InDoubtSave sent(QStringLiteral("fazenda"), {QStringLiteral("nome")},
                     {{cdsFazendaID->asInteger(), {cdsFazendaNOME->value()}}});
    int refused = 0;
    bool committing = !wasNew;
    try {
        refused = cds->ApplyUpdates(-1);
        if (nameLock) {
            committing = true;
            nameLock->commit();
        }
    } catch (const db::DbError& e) {
        nameLock.reset();
        typed.keep(*cds, *cdsFazendaID, false);
        if (!committing || !e.isConnectionLost() || refused > 0)
            throw;
        m_inDoubt.insert_or_assign(Unsettled::Farm, std::move(sent));
        return settleFarm();
    } catch (...) {
        nameLock.reset();
        typed.keep(*cds, *cdsFazendaID, false);
        throw;
    }
    if (refused > 0) {
        typed.keep(*cds, *cdsFazendaID, true);
        return SaveOutcome::of(Kind::Refused);
    }
    return SaveOutcome::of(Kind::Stored);
}

SaveOutcome TDmDados::settleFarm()
{
    const std::optional<Settled> settled = settle(Unsettled::Farm);
    if (!settled)
        return SaveOutcome::of(Kind::InDoubt);
    const int key = settled->save.rows().front().key;
    if (!settled->stored) {
        // A new farm's row stayed in the list as written before the commit: the list is
        // read again, and what was typed is typed in again over it.
        if (cdsFazenda->State() != ds::DataSetState::Browse) {
            const TypedRow typed(*cdsFazenda, *cdsFazendaID, cdsFazenda->State() == ds::DataSetState::Insert);
            typed.keep(*cdsFazenda, *cdsFazendaID, true);
        }
        return SaveOutcome::of(Kind::FoundNotStored);
    }
    // What was typed is stored: the edit goes, and the list shows the farm as stored.
    cdsFazenda->Cancel();
    reloadAt(*cdsFazenda, *cdsFazendaID, key);
    return SaveOutcome::of(Kind::FoundStored);
}

SaveOutcome TDmDados::deleteFarm()
{
    ds::ClientDataSet* cds = cdsFazenda;
    const int id = cdsFazendaID->asInteger();
    Acesso->verifyLink();
    cds->Delete();
    if (cds->ApplyUpdates(0) == 0)
        return SaveOutcome::of(Kind::Stored);
    // The foreign key keeps a farm with animals; otherwise the row was no longer as read.
    const bool hasAnimals = cds->refusals().front().reason.isForeignKeyViolation();
    reloadAt(*cds, *cdsFazendaID, id);
    return SaveOutcome::of(hasAnimals ? Kind::FarmHasAnimals : Kind::Refused);
}
