// The data module: the connection, the scratch query, the farm and animal chains (query,
// provider, client dataset, data source) and the batch buffer, with the farm lookup on both
// FAZENDA fields and the guard that keeps an incomplete buffer row from being left behind.
// It offers the operations an operator starts (store a batch, one animal or a farm; delete
// a farm or an animal), each answering what became of it; the windows ask and tell. Its
// rules tell why they refused a value through ruleRefused, and show nothing themselves.
#pragma once

#include <QObject>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

#include "dataset/ClientDataSet.h"
#include "dataset/DataSetProvider.h"
#include "dataset/DataSource.h"
#include "data/CatalogueFacts.h"
#include "data/TagLedger.h"
#include "data/HerdOutcome.h"
#include "data/InDoubtSave.h"
#include "data/SaveOutcome.h"
#include "db/Connection.h"
#include "db/SqlQuery.h"

namespace db {
class BackgroundAttach;
}
class TagIndexBuilder;
class Reconnect;

class TDmDados : public QObject {
    Q_OBJECT
public:
    // Connects with the installation's settings while it is built; a failure to connect
    // leaves as an exception and no data module.
    explicit TDmDados(QObject* owner = nullptr);
    TDmDados(const db::ConnectParams& params, QObject* owner);
    // With the connection attached in the background since start-up.
    TDmDados(db::BackgroundAttach& acesso, QObject* owner);
    ~TDmDados() override;

    db::Connection* Acesso = nullptr;
    db::SqlQuery* sqlFazenda = nullptr;   // the farms' select; dspFazenda fetches with its text
    ds::DataSetProvider* dspFazenda = nullptr;
    ds::ClientDataSet* cdsFazenda = nullptr;
    ds::DataSource* dsFazenda = nullptr;
    ds::Field* cdsFazendaID = nullptr;
    ds::Field* cdsFazendaNOME = nullptr;
    db::SqlQuery* sqlAnimal = nullptr;    // the animals' select; dspAnimal fetches with its text
    ds::DataSetProvider* dspAnimal = nullptr;
    ds::ClientDataSet* cdsAnimal = nullptr;
    ds::DataSource* dsAnimal = nullptr;
    ds::Field* cdsAnimalID = nullptr;
    ds::Field* cdsAnimalTAG = nullptr;
    ds::Field* cdsAnimalFAZENDA = nullptr;
    db::SqlQuery* SQLQuery = nullptr;
    ds::Field* cdsAnimalNOME = nullptr;
    ds::ClientDataSet* cdsAnimalTemp = nullptr;
    ds::DataSource* dsAnimalTemp = nullptr;
    ds::Field* cdsAnimalTempID = nullptr;
    ds::Field* cdsAnimalTempTAG = nullptr;
    ds::Field* cdsAnimalTempFAZENDA = nullptr;
    ds::Field* cdsAnimalTempNOME = nullptr;

    // What is known of this connection's catalogue.
    CatalogueFacts& catalogue() { return *m_catalogue; }
    // The stored tags known so far, for the duplicate check where ANIMAL.TAG has no index.
    TagLedger& tagLedger() { return *m_tagLedger; }
    // Where ANIMAL.TAG has no index, starts adding it in the background, once for the
    // connection; tagIndexNotice tells how it goes.
    void ensureTagIndex();
    // What mends a lost link and says so.
    Reconnect* reconnect() const { return m_reconnect; }
    // A batch save whose commit went unanswered and is not found out yet.
    bool batchInDoubt() const { return m_inDoubt.count(Unsettled::Batch) > 0; }

    // ---- the operations an operator starts. Each works on what is typed in the datasets
    // and answers what became of it; a database error leaves as an exception, and what was
    // typed stays typed. With Ask, tags another animal carries (or repeated in the batch)
    // stop the operation as DuplicatesFound; with Store, they are stored all the same.
    // NewOnly (a batch only): the rows whose tags `found` names stay in the buffer, the
    // others are stored.
    enum class Duplicates { Ask, Store, NewOnly };
    // The batch buffer's rows as new animals, in one transaction or not at all: Incomplete,
    // DuplicatesFound, FarmGone, Refused or Stored (the buffer emptied, or with NewOnly left
    // with the repeated rows; the list refreshed in the background). An unknown farm key is
    // told by the farm lookup and aborts. A link lost before the commit's answer makes it
    // InDoubt, the buffer kept; until that is found out (at once when the database answers,
    // else by the next call) a call only finds it out: FoundStored (the batch's rows leave
    // the buffer) or FoundNotStored.
    SaveOutcome storeBatch(Duplicates duplicates, const duplicates::Found& found = {});
    // The animal being edited; one another operator deleted meanwhile, typed in again as a
    // new row, is stored as a new animal. `tagChanged`: its tag is not the one it had when
    // the edit began. DuplicatesFound, FarmGone, Refused or Stored. A link lost while it is
    // written makes it InDoubt, the edit kept; the next call finds out: FoundStored (the
    // edit ends, the list reloaded at the animal) or FoundNotStored (still editing).
    SaveOutcome storeAnimal(bool tagChanged, Duplicates duplicates);
    // The current animal: Refused (the list reloaded) or Stored.
    SaveOutcome deleteAnimal();
    // The farm being inserted (its name unique among the stored ones, its key drawn) or
    // edited: NameTaken, Refused or Stored. With Ask, a new name that another farm's folds
    // alike (case, accents, blanks), or a changed name (`nameChanged`) that another farm
    // has so, stops it as NameNear. A link lost at the commit makes it InDoubt, the edit
    // kept; the next call finds out: FoundStored (the edit ends, the list reloaded) or
    // FoundNotStored (still editing).
    SaveOutcome storeFarm(Duplicates duplicates = Duplicates::Store, bool nameChanged = true);
    // The current farm: FarmHasAnimals or Refused (the list reloaded), or Stored.
    SaveOutcome deleteFarm();
    // The animals of `rows` (rows of cdsAnimal) moved to farm `farm`, or deleted: each found
    // by its key and the values the list shows, all in one transaction or none. Done leaves
    // the list showing what is stored; otherwise nothing was written and the list is as it was.
    HerdOutcome moveAnimals(const std::vector<int>& rows, int farm);
    HerdOutcome deleteAnimals(const std::vector<int>& rows);

    void DataModuleCreate(QObject* Sender);
    void cdsAnimalFAZENDAValidate(ds::Field& Sender);
    void cdsAnimalTempFAZENDAValidate(ds::Field& Sender);
    void cdsAnimalTempBeforeInsert(ds::ClientDataSet& DataSet);

    // While one lives, the farm lookup reads each key from the database once and, unless
    // told otherwise, refuses an unknown key without saying why: a paste of many rows looks
    // each farm up once and reports the refused rows together.
    class FarmLookupBatch {
    public:
        enum Unknown { Quiet, TellUnknown };
        explicit FarmLookupBatch(TDmDados& dm, Unknown unknown = Quiet);
        ~FarmLookupBatch();
        FarmLookupBatch(const FarmLookupBatch&) = delete;
        FarmLookupBatch& operator=(const FarmLookupBatch&) = delete;
        // A farm read already (with every farm's name, for a paste of names): not read again.
        void know(int id, const QString& name) { m_farms.emplace(id, std::make_pair(id, name)); }

    private:
        friend class TDmDados;
        TDmDados& m_dm;
        Unknown m_unknown;
        std::unordered_map<qint64, std::optional<std::pair<int, QString>>> m_farms;   // key -> id and name, or none
    };

signals:
    // A rule of the module refused a value or a row: why, as the operator reads it. The
    // window whose typing set the rule off tells it.
    void ruleRefused(const QString& why);
    // One line on the tag index being added, for the operator; empty when there is nothing
    // (more) to say.
    void tagIndexNotice(const QString& line);

private:
    // The saves whose commit went unanswered, one of each kind at most: the batch, the
    // animal and the farm are typed in windows of their own.
    enum class Unsettled { Batch, Animal, Farm };
    struct Settled {
        bool stored;
        InDoubtSave save;
    };

    void load(std::unique_ptr<db::Connection> acesso);
    // Asks the database what became of the save of this kind in doubt, and forgets it once
    // answered; none while the database is still away, the save staying in doubt.
    std::optional<Settled> settle(Unsettled kind);
    // Finds out what became of the batch in doubt; InDoubt while the database is away.
    SaveOutcome settleBatch();
    // Whether a row of the batch in doubt is still in the buffer.
    bool bufferHoldsBatchInDoubt() const;
    SaveOutcome settleFarm();
    SaveOutcome settleAnimal();
    // Whether every batch row has its tag and its farm; stops on the first that lacks one.
    bool ValidarMultiplosRegistros();
    // NewCodigo for `count` animals: the next keys of gen_animal, drawn with one query;
    // answers the first.
    int drawAnimalKeys(int count);
    // Whether a farm of this name is stored.
    bool farmNamed(const QString& name);
    void farmLookup(ds::Field& sender, ds::Field& fazenda, ds::Field& nome);
    // The farm-by-key query: the farm's id and name, or none.
    std::optional<std::pair<int, QString>> farmByKey(qint64 key);

    // Owners of the components above, in the order they are made.
    std::unique_ptr<db::Connection> m_acesso;
    std::unique_ptr<CatalogueFacts> m_catalogue;
    std::unique_ptr<TagLedger> m_tagLedger;
    std::unique_ptr<db::SqlQuery> m_sqlFazenda, m_sqlAnimal, m_sqlQuery;
    std::unique_ptr<ds::DataSetProvider> m_dspFazenda, m_dspAnimal;
    FarmLookupBatch* m_lookupBatch = nullptr;
    TagIndexBuilder* m_tagIndexBuilder = nullptr;
    Reconnect* m_reconnect = nullptr;
    std::map<Unsettled, InDoubtSave> m_inDoubt;
};

extern TDmDados* DmDados;
