// The data module's animal operations: a batch stored in one transaction, one animal, a
// delete. See UDados.h.
#include "data/UDados.h"
#include "data/DuplicateTags.h"
#include "data/TypedRow.h"
#include "db/DbError.h"
#include "db/Transaction.h"

#include <QScopedValueRollback>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <algorithm>

namespace {

using Kind = SaveOutcome::Kind;

// The farm of the first animal that the last apply refused for want of its farm, or -1.
int goneFarm(const ds::ClientDataSet& animals, const ds::Field& fazendaField)
{
    for (const ds::ClientDataSet::Refusal& r : animals.refusals())
        if (r.reason.isForeignKeyViolation())
            return r.change.newValues[size_t(fazendaField.index())].toInt();
    return -1;
}

SaveOutcome refusedWrite(const ds::ClientDataSet& animals, const ds::Field& fazendaField)
{
    const int gone = goneFarm(animals, fazendaField);
    if (gone < 0)
        return SaveOutcome::of(Kind::Refused);
    SaveOutcome o = SaveOutcome::of(Kind::FarmGone);
    o.farm = gone;
    return o;
}

// The buffer holds only the rows marked in `keep` (by their place), in their order: the rest
// are written already. The few kept are typed in afresh rather than the many deleted.
void keepOnly(ds::ClientDataSet& buffer, const std::vector<char>& keep)
{
    std::vector<std::vector<QVariant>> rows;
    const int fields = buffer.fieldCount();
    for (int row = 0; row < int(keep.size()); ++row)
        if (keep[size_t(row)]) {
            std::vector<QVariant> values;
            values.reserve(size_t(fields));
            for (int f = 0; f < fields; ++f)
                values.push_back(buffer.valueAt(row, f));
            rows.push_back(std::move(values));
        }
    ds::ControlsDisabled quiet(&buffer);
    // The rows were checked when first typed: the guard and the rules have nothing to add.
    const QScopedValueRollback<std::function<void(ds::ClientDataSet&)>> guardAside(buffer.BeforeInsert, nullptr);
    buffer.EmptyDataSet();
    for (const std::vector<QVariant>& values : rows) {
        buffer.Append();
        for (int f = 0; f < fields; ++f) {
            ds::Field* field = buffer.field(f);
            const QScopedValueRollback<std::function<void(ds::Field&)>> ruleAside(field->onValidate, nullptr);
            field->setValue(values[size_t(f)]);
        }
        buffer.Post();
    }
    buffer.First();
}

} // namespace

int TDmDados::drawAnimalKeys(int count)
{
    SQLQuery->close();
    SQLQuery->clear();
    if (count == 1) {
        SQLQuery->add(QStringLiteral("select gen_id(gen_animal, 1) as newcodigo from RDB$DATABASE"));
    } else {
        SQLQuery->add(QStringLiteral("select gen_id(gen_animal, cast(? as integer)) as newcodigo from RDB$DATABASE"));
        SQLQuery->addParam(qint64(count));
    }
    SQLQuery->open();
    return SQLQuery->fieldByName(QStringLiteral("newcodigo")).asInteger() - count + 1;
}

bool TDmDados::ValidarMultiplosRegistros()
{
    ds::ClientDataSet* buffer = cdsAnimalTemp;
    buffer->First();
    // The grid follows to where the walk stops, not through every row on the way.
    ds::ControlsDisabled quiet(buffer);
    while (!buffer->Eof()) {
        if (cdsAnimalTempTAG->asString().isEmpty() || cdsAnimalTempFAZENDA->asInteger() <= 0)
            return false;
        buffer->Next();
    }
    return true;
}

SaveOutcome TDmDados::storeBatch(Duplicates duplicates, const duplicates::Found& found)
{
    ds::ClientDataSet* buffer = cdsAnimalTemp;
    ds::ClientDataSet* animals = cdsAnimal;
    // Never stored twice: a batch whose fate is not known is found out before anything else.
    // One the operator cancelled meanwhile is found out all the same; its rows are the list's
    // business then, and the batch typed since is stored.
    if (batchInDoubt()) {
        const bool kept = bufferHoldsBatchInDoubt();
        const SaveOutcome o = settleBatch();
        if (kept || o.kind == Kind::InDoubt)
            return o;
    }
    Acesso->verifyLink();
    if (!ValidarMultiplosRegistros())
        return SaveOutcome::of(Kind::Incomplete);
    if (duplicates == Duplicates::Ask) {
        QStringList tags;
        tags.reserve(buffer->RecordCount());
        for (int row = 0; row < buffer->RecordCount(); ++row)
            tags << buffer->textAt(row, cdsAnimalTempTAG->index());
        SaveOutcome o = SaveOutcome::of(Kind::DuplicatesFound);
        o.duplicates = duplicates::inBatch(*this, tags);
        if (!o.duplicates.isEmpty())
            return o;
    }

    // New animals go after every stored one: the rest of the list first (read again when a
    // lost link cut it short).
    if (animals->fetchFailed())
        animals->Refresh();
    animals->FetchAll();
    // A refresh still under way is taken up again after the commit, or after a failure.
    const bool refreshing = animals->refreshing();
    animals->cancelRefresh();
    // What an interrupted or refused batch leaves: no transaction, no appended rows.
    const int before = animals->RecordCount();
    std::unique_ptr<db::Transaction> tx = Acesso->BeginTransaction();
    const auto undo = [&] {
        try {
            Acesso->RollbackFreeAndNil(tx);
        } catch (...) {
            tx.reset();   // the link is gone: the transaction ends with it
        }
        animals->discardRowsFrom(before);
        if (refreshing)
            try {
                animals->refreshInBackground();
            } catch (const std::exception&) {
                // the list stays as it is; the failure that ended the save is what is told
            }
    };
    // With NewOnly, the rows to leave in the buffer, by their place in it.
    std::vector<char> keep;
    int kept = 0;
    if (duplicates == Duplicates::NewOnly) {
        keep.assign(size_t(buffer->RecordCount()), 0);
        for (int row = 0; row < buffer->RecordCount(); ++row) {
            const QString tag = buffer->textAt(row, cdsAnimalTempTAG->index());
            if (found.repeated.contains(tag) || found.stored.contains(tag)) {
                keep[size_t(row)] = 1;
                ++kept;
            }
        }
    }
    const int toStore = buffer->RecordCount() - kept;
    // What the batch sends, for finding out whether a commit left unanswered happened.
    std::vector<InDoubtSave::Row> sent;
    bool committing = false;
    try {
        int refused = 0;
        {
            // The grids read the two lists afresh afterwards instead of following every row.
            ds::ControlsDisabled quietList(animals);
            ds::ControlsDisabled quietBuffer(buffer);
            // Each farm of the batch is read once.
            FarmLookupBatch lookups(*this, FarmLookupBatch::TellUnknown);
            // The keys of every row with one query, a round trip instead of one per row.
            int key = 0, left = 0;
            buffer->First();
            while (!buffer->Eof()) {
                if (!keep.empty() && keep[size_t(buffer->RecNo())]) {
                    buffer->Next();
                    continue;
                }
                if (left == 0) {
                    left = std::max(1, toStore);
                    key = drawAnimalKeys(left);
                }
                animals->Append();
                cdsAnimalID->setAsInteger(key++);
                --left;
                cdsAnimalTAG->setAsString(cdsAnimalTempTAG->asString());
                cdsAnimalFAZENDA->setAsInteger(cdsAnimalTempFAZENDA->asInteger());
                animals->Post();
                sent.push_back({cdsAnimalID->asInteger(), {cdsAnimalTAG->value(), cdsAnimalFAZENDA->value()}});
                buffer->Next();
            }
            refused = animals->ApplyUpdates(0);
        }
        if (refused != 0) {
            const SaveOutcome o = refusedWrite(*animals, *cdsAnimalFAZENDA);
            undo();
            return o;
        }
        committing = true;
        Acesso->CommitFreeAndNil(tx);
    } catch (const db::DbError& e) {
        undo();
        // Lost before the commit was sent, the transaction dies with the link: nothing stored.
        if (!committing || !e.isConnectionLost())
            throw;
        m_inDoubt.insert_or_assign(Unsettled::Batch,
                                   InDoubtSave(QStringLiteral("animal"),
                                               QStringList{QStringLiteral("tag"), QStringLiteral("fazenda")},
                                               std::move(sent)));
        return settleBatch();
    } catch (...) {
        undo();
        throw;
    }

    if (kept > 0)
        keepOnly(*buffer, keep);
    else
        buffer->EmptyDataSet();
    // The new animals are in the list already, with their farms' names; what others stored
    // or changed meanwhile comes in the background, without holding up the notice. The batch
    // is stored whatever becomes of that (a link lost just now is met by the next action).
    try {
        animals->refreshInBackground();
    } catch (const std::exception&) {
    }
    SaveOutcome o = SaveOutcome::of(Kind::Stored);
    o.storedRows = toStore;
    o.keptRows = kept;
    return o;
}

bool TDmDados::bufferHoldsBatchInDoubt() const
{
    const ds::ClientDataSet* buffer = cdsAnimalTemp;
    QSet<QString> tags;
    for (const InDoubtSave::Row& sent : m_inDoubt.at(Unsettled::Batch).rows())
        tags.insert(sent.values[0].toString());
    for (int row = 0; row < buffer->RecordCount(); ++row)
        if (tags.contains(buffer->textAt(row, cdsAnimalTempTAG->index())))
            return true;
    return false;
}

std::optional<TDmDados::Settled> TDmDados::settle(Unsettled kind)
{
    bool stored = false;
    try {
        stored = m_inDoubt.at(kind).stored(*Acesso);
    } catch (const db::DbError& e) {
        if (!e.isConnectionLost())
            throw;
        return std::nullopt;
    }
    Settled s{stored, std::move(m_inDoubt.at(kind))};
    m_inDoubt.erase(kind);
    return s;
}

SaveOutcome TDmDados::settleBatch()
{
    const std::optional<Settled> settled = settle(Unsettled::Batch);
    if (!settled)
        return SaveOutcome::of(Kind::InDoubt);
    if (!settled->stored)
        return SaveOutcome::of(Kind::FoundNotStored);
    const std::vector<InDoubtSave::Row>& rows = settled->save.rows();

    // The stored rows leave the buffer, as after a save; rows typed since stay.
    ds::ClientDataSet* buffer = cdsAnimalTemp;
    buffer->CheckBrowseMode();
    QHash<QPair<QString, int>, int> batch;   // tag and farm -> rows of the batch
    for (const InDoubtSave::Row& r : rows)
        ++batch[{r.values[0].toString(), r.values[1].toInt()}];
    {
        ds::ControlsDisabled quiet(buffer);
        for (int row = buffer->RecordCount() - 1; row >= 0; --row) {
            const auto it = batch.find({buffer->textAt(row, cdsAnimalTempTAG->index()),
                                         buffer->valueAt(row, cdsAnimalTempFAZENDA->index()).toInt()});
            if (it == batch.end() || it.value() == 0)
                continue;
            --it.value();
            buffer->setRecNo(row);
            buffer->Delete();
        }
    }
    try {
        cdsAnimal->refreshInBackground();
    } catch (const std::exception&) {
        // the list shows the batch when it is next read
    }
    return SaveOutcome::of(Kind::FoundStored);
}

SaveOutcome TDmDados::storeAnimal(bool tagChanged, Duplicates duplicates)
{
    ds::ClientDataSet* animals = cdsAnimal;
    // Never stored twice: an animal whose fate is not known is found out before anything else.
    if (m_inDoubt.count(Unsettled::Animal))
        return settleAnimal();
    Acesso->verifyLink();
    const bool isNew = animals->State() == ds::DataSetState::Insert;
    if (duplicates == Duplicates::Ask && (tagChanged || isNew)) {
        SaveOutcome o = SaveOutcome::of(Kind::DuplicatesFound);
        o.otherAnimal = duplicates::storedElsewhere(*this, cdsAnimalTAG->asString(), cdsAnimalID->asInteger());
        if (o.otherAnimal != 0)
            return o;
    }
    if (isNew) {
        // Typed in again after another operator deleted it: a new animal, after every stored one.
        animals->FetchAll();
        cdsAnimalID->setAsInteger(drawAnimalKeys(1));
    }
    animals->Post();
    const TypedRow typed(*animals, *cdsAnimalID, isNew);
    // The write commits itself: a link lost in it leaves the animal in doubt, found out by
    // its key, tag and farm (a write that did not happen leaves the row as it was, or none).
    InDoubtSave sent(QStringLiteral("animal"), {QStringLiteral("tag"), QStringLiteral("fazenda")},
                     {{cdsAnimalID->asInteger(), {cdsAnimalTAG->value(), cdsAnimalFAZENDA->value()}}});
    int refused = 0;
    try {
        refused = animals->ApplyUpdates(0);
    } catch (const db::DbError& e) {
        typed.keep(*animals, *cdsAnimalID, false);
        if (!e.isConnectionLost())
            throw;
        m_inDoubt.insert_or_assign(Unsettled::Animal, std::move(sent));
        return settleAnimal();
    } catch (...) {
        typed.keep(*animals, *cdsAnimalID, false);
        throw;
    }
    if (refused > 0) {
        // Not stored: the list shows what is, and the editors keep what was typed.
        const SaveOutcome o = refusedWrite(*animals, *cdsAnimalFAZENDA);
        typed.keep(*animals, *cdsAnimalID, true);
        return o;
    }
    return SaveOutcome::of(Kind::Stored);
}

SaveOutcome TDmDados::settleAnimal()
{
    const std::optional<Settled> settled = settle(Unsettled::Animal);
    if (!settled)
        return SaveOutcome::of(Kind::InDoubt);
    if (!settled->stored)
        return SaveOutcome::of(Kind::FoundNotStored);
    const int key = settled->save.rows().front().key;
    // What was typed is stored: the edit goes, and the list shows the animal as stored.
    cdsAnimal->Cancel();
    reloadAt(*cdsAnimal, *cdsAnimalID, key);
    return SaveOutcome::of(Kind::FoundStored);
}

SaveOutcome TDmDados::deleteAnimal()
{
    const int id = cdsAnimalID->asInteger();
    Acesso->verifyLink();
    cdsAnimal->Delete();
    if (cdsAnimal->ApplyUpdates(0) == 0)
        return SaveOutcome::of(Kind::Stored);
    reloadAt(*cdsAnimal, *cdsAnimalID, id);
    return SaveOutcome::of(Kind::Refused);
}
