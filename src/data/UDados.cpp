/*
 * Builds the connection, the farm and animal chains and the batch buffer, and holds the rules that
 * run while an operator types. Each constructor gets its connection in its own way, then load()
 * wires the components and DataModuleCreate opens the datasets, so fields and rules are in place
 * before a row is read. A value typed in either FAZENDA field goes to farmLookup, which writes the
 * farm's key and name into the row or aborts the change. Lookups share SQLQuery, so whatever it
 * held before is lost, and a living FarmLookupBatch puts its memory of farms in front of it.
 */
#include "data/UDados.h"
#include "data/TagIndexBuilder.h"
#include "data/OpenDatabase.h"
#include "data/IntegrityGuards.h"
#include "data/Reconnect.h"
#include "data/Settings.h"
#include "db/BackgroundAttach.h"
#include "dataset/Abort.h"

#include <QScopedValueRollback>
#include <tuple>

TDmDados* DmDados = nullptr;

using ds::FieldType;

namespace {

// ID, TAG, FAZENDA and NOME of an animal row, alike in the stored list and the batch buffer.
std::tuple<ds::Field*, ds::Field*, ds::Field*, ds::Field*> addAnimalFields(ds::ClientDataSet& cds)
{
    ds::Field* id = cds.addField(QStringLiteral("ID"), FieldType::Integer);
    id->setDisplayLabel(QStringLiteral("Id"));
    ds::Field* tag = cds.addField(QStringLiteral("TAG"), FieldType::String, 15);
    ds::Field* fazenda = cds.addField(QStringLiteral("FAZENDA"), FieldType::Integer);
    fazenda->setDisplayLabel(QStringLiteral("Fazenda"));
    ds::Field* nome = cds.addField(QStringLiteral("NOME"), FieldType::String, 60);
    nome->setDisplayLabel(QStringLiteral("Nome"));
    nome->setRepeats(true);   // the farm's name, the same in every animal of the farm
    // The callers unpack this by position with std::tie. All four have one type, so a changed
    // order would still compile and mix the fields up.
    return {id, tag, fazenda, nome};
}

} // namespace

TDmDados::TDmDados(QObject* owner)
    : QObject(owner)
{
    load(openQuorvelDatabase(quorvelConnectParams(), usesDefaultDatabase()));
    DataModuleCreate(this);
}

TDmDados::TDmDados(const db::ConnectParams& params, QObject* owner)
    : QObject(owner)
{
    load(db::Connection::attach(params));
    DataModuleCreate(this);
}

TDmDados::TDmDados(db::BackgroundAttach& acesso, QObject* owner)
    : QObject(owner)
{
    load(acesso.take());
    DataModuleCreate(this);
}

TDmDados::~TDmDados()
{
    // An index still being added is given up (its thread joined) before anything else goes.
    delete m_tagIndexBuilder;
    // Datasets and sources are QObject children; they go before the connection they use.
    delete m_reconnect;
    // Deleting a child takes it off its parent's list, so ~QObject does not delete it again. Left
    // to ~QObject they would go too late, after the members that own the connection and the
    // providers.
    delete dsAnimalTemp;
    delete cdsAnimalTemp;
    delete dsAnimal;
    delete cdsAnimal;
    delete dsFazenda;
    delete cdsFazenda;
    // A module that is not the current one must leave the pointer to the other alone.
    if (DmDados == this)
        DmDados = nullptr;
}

void TDmDados::load(std::unique_ptr<db::Connection> acesso)
{
    setObjectName(QStringLiteral("DmDados"));

    // 1 Acesso: connected as the module is loaded.
    m_acesso = std::move(acesso);
    Acesso = m_acesso.get();
    // Made before the chains, whose guards and count statement use it.
    m_catalogue = std::make_unique<CatalogueFacts>(*Acesso);
    m_tagLedger = std::make_unique<TagLedger>(*Acesso);
    m_reconnect = new Reconnect(*this);

    // 2-5 the farm chain
    m_sqlFazenda = std::make_unique<db::SqlQuery>(Acesso);
    sqlFazenda = m_sqlFazenda.get();
    sqlFazenda->add(QStringLiteral("select * from fazenda"));
    sqlFazenda->add(QStringLiteral("order by id"));
    m_dspFazenda = std::make_unique<ds::DataSetProvider>(Acesso, QStringLiteral("dspFazenda"), sqlFazenda->lines(),
                                                         QStringLiteral("fazenda"));
    dspFazenda = m_dspFazenda.get();
    cdsFazenda = new ds::ClientDataSet(QStringLiteral("cdsFazenda"), this);
    cdsFazenda->setProvider(dspFazenda);
    cdsFazendaID = cdsFazenda->addField(QStringLiteral("ID"), FieldType::Integer);
    cdsFazendaID->setDisplayLabel(QStringLiteral("Id"));
    cdsFazendaID->setRequired(true);
    cdsFazendaNOME = cdsFazenda->addField(QStringLiteral("NOME"), FieldType::String, 60);
    cdsFazendaNOME->setDisplayLabel(QStringLiteral("Nome"));
    dsFazenda = new ds::DataSource(cdsFazenda, QStringLiteral("dsFazenda"), this);
    // Set only after the fields are added, because the guard is given the position of ID.
    dspFazenda->setBeforeUpdateRecord(integrity::farmDeleteGuard(*Acesso, *m_catalogue, cdsFazendaID->index()));

    // 6-9 the animal chain
    m_sqlAnimal = std::make_unique<db::SqlQuery>(Acesso);
    sqlAnimal = m_sqlAnimal.get();
    sqlAnimal->add(QStringLiteral("select a.*, f.nome"));
    sqlAnimal->add(QStringLiteral("from animal a left join fazenda f on f.id = a.fazenda"));
    sqlAnimal->add(QStringLiteral("order by a.id"));
    m_dspAnimal = std::make_unique<ds::DataSetProvider>(Acesso, QStringLiteral("dspAnimal"), sqlAnimal->lines(),
                                                        QStringLiteral("animal"));
    dspAnimal = m_dspAnimal.get();
    cdsAnimal = new ds::ClientDataSet(QStringLiteral("cdsAnimal"), this);
    cdsAnimal->setProvider(dspAnimal);
    // A million animals take seconds to read: the list opens with a screenful and the rest
    // follows. Where FAZENDA.ID is unique every animal has one row in the join, and counting
    // the table counts the list; elsewhere a farm's key may give an animal several rows.
    cdsAnimal->setFirstChunk(500);
    // With two FAZENDA rows of key 7, one animal of farm 7 is two rows of the list: the plain
    // count would say 1, the join says 2. The left join also keeps animals whose farm is gone.
    dspAnimal->setCountSql([this] {
        return m_catalogue->farmIdUnique()
            ? QStringLiteral("select count(*) from animal")
            : QStringLiteral("select count(*) from animal a left join fazenda f on f.id = a.fazenda");
    });
    std::tie(cdsAnimalID, cdsAnimalTAG, cdsAnimalFAZENDA, cdsAnimalNOME) = addAnimalFields(*cdsAnimal);
    cdsAnimalID->setRequired(true);
    cdsAnimalFAZENDA->onValidate = [this](ds::Field& f) { cdsAnimalFAZENDAValidate(f); };
    cdsAnimalNOME->setInUpdate(false);   // the farm's name from the join, never written
    dsAnimal = new ds::DataSource(cdsAnimal, QStringLiteral("dsAnimal"), this);
    dspAnimal->setBeforeUpdateRecord(integrity::animalFarmGuard(*Acesso, *m_catalogue, cdsAnimalFAZENDA->index()));

    // 10 the scratch query
    m_sqlQuery = std::make_unique<db::SqlQuery>(Acesso);
    SQLQuery = m_sqlQuery.get();

    // 11-12 the batch buffer: in memory only, never applied
    cdsAnimalTemp = new ds::ClientDataSet(QStringLiteral("cdsAnimalTemp"), this);
    cdsAnimalTemp->setProvider(dspAnimal);
    // Runs while the row about to be left is still the current one, which is the row the rule
    // checks.
    cdsAnimalTemp->BeforeInsert = [this](ds::ClientDataSet& d) { cdsAnimalTempBeforeInsert(d); };
    std::tie(cdsAnimalTempID, cdsAnimalTempTAG, cdsAnimalTempFAZENDA, cdsAnimalTempNOME) = addAnimalFields(*cdsAnimalTemp);
    cdsAnimalTempFAZENDA->onValidate = [this](ds::Field& f) { cdsAnimalTempFAZENDAValidate(f); };
    dsAnimalTemp = new ds::DataSource(cdsAnimalTemp, QStringLiteral("dsAnimalTemp"), this);
}

void TDmDados::DataModuleCreate(QObject*)
{
    cdsFazenda->CreateDataSet();
    cdsAnimal->CreateDataSet();
    cdsAnimalTemp->CreateDataSet();
    cdsFazenda->Open();
    cdsAnimal->Open();
    cdsAnimalTemp->Open();
}

std::optional<std::pair<int, QString>> TDmDados::farmByKey(qint64 key)
{
    // The query is shared: without clearing it, this select would be added after the last user's
    // text.
    SQLQuery->close();
    SQLQuery->clear();
    SQLQuery->add(QStringLiteral("select * from fazenda where id = ?"));
    SQLQuery->addParam(key);
    SQLQuery->open();
    if (SQLQuery->isEmpty())
        return std::nullopt;
    // Only the first row is read, so a key that several farms carry gives just one of them.
    return std::pair{SQLQuery->fieldByName(QStringLiteral("id")).asInteger(),
                     SQLQuery->fieldByName(QStringLiteral("nome")).asString()};
}

void TDmDados::farmLookup(ds::Field& sender, ds::Field& fazenda, ds::Field& nome)
{
    if (sender.isNull())   // cleared
        return;
    const qint64 key = sender.asInteger();

    // The rule's own writes to FAZENDA must not set it off again.
    const QScopedValueRollback<std::function<void(ds::Field&)>> ruleAside(fazenda.onValidate, nullptr);

    std::optional<std::pair<int, QString>> farm;
    if (m_lookupBatch) {
        // Unknown keys are remembered too, as an empty optional. In a paste of 300 rows with farm
        // 7 and 20 with an unknown 99, the database is asked twice, and the later rows with 99 are
        // refused from memory.
        const auto known = m_lookupBatch->m_farms.find(key);
        if (known != m_lookupBatch->m_farms.end()) {
            farm = known->second;
        } else {
            farm = farmByKey(key);
            m_lookupBatch->m_farms.emplace(key, farm);
        }
    } else {
        farm = farmByKey(key);
    }

    if (!farm) {
        // Both fields are emptied before the abort, so the name of the farm chosen before does not
        // stay beside a refused key. The 0 is also below the 1 that cdsAnimalTempBeforeInsert asks
        // for.
        nome.setAsString(QString());
        fazenda.setAsInteger(0);
        if (!m_lookupBatch || m_lookupBatch->m_unknown == FarmLookupBatch::TellUnknown)
            emit ruleRefused(QStringLiteral("Fazenda inexistente verifique novamente!"));
        // Abort does not return, which the lines below rely on when they read `farm`. The reason
        // has to be emitted before it.
        ds::Abort();
    }
    fazenda.setAsInteger(farm->first);
    nome.setAsString(farm->second);
}

TDmDados::FarmLookupBatch::FarmLookupBatch(TDmDados& dm, Unknown unknown)
    : m_dm(dm), m_unknown(unknown)
{
    // Batches do not nest: an inner one would take this pointer over and leave it null at its end,
    // and the outer one's memory would no longer be used. A batch must also end before its module
    // does.
    m_dm.m_lookupBatch = this;
}

TDmDados::FarmLookupBatch::~FarmLookupBatch()
{
    m_dm.m_lookupBatch = nullptr;
}

void TDmDados::ensureTagIndex()
{
    // The builder is kept after it finishes, so a set pointer also means already tried: a failed
    // attempt is not started again.
    if (m_tagIndexBuilder || m_catalogue->animalTagIndexed())
        return;
    m_tagIndexBuilder = new TagIndexBuilder(this);
    // Connected before start(), so a quick finish is not missed. With `this` as context, a signal
    // from another thread is handled on the module's own.
    connect(m_tagIndexBuilder, &TagIndexBuilder::finished, this, [this](TagIndexBuilder::State state) {
        if (state == TagIndexBuilder::State::Built) {
            // The catalogue's earlier answer, that there is no index, is now out of date and must
            // go, or later checks could still rely on it.
            m_catalogue->forgetTagIndex();
            emit tagIndexNotice(QStringLiteral("Índice de TAG criado no banco de dados."));
        } else {
            // Not this login's to add, or another operator's doing it: the check reads on.
            emit tagIndexNotice(QString());
        }
    });
    // Only the parameters are handed over; the connection itself stays in use here.
    m_tagIndexBuilder->start(Acesso->params());
    emit tagIndexNotice(QStringLiteral("Criando o índice de TAG no banco de dados (uma única vez)…"));
}

// This rule and the buffer's differ only in the pair of fields that farmLookup writes.
void TDmDados::cdsAnimalFAZENDAValidate(ds::Field& Sender)
{
    farmLookup(Sender, *cdsAnimalFAZENDA, *cdsAnimalNOME);
}

void TDmDados::cdsAnimalTempFAZENDAValidate(ds::Field& Sender)
{
    farmLookup(Sender, *cdsAnimalTempFAZENDA, *cdsAnimalTempNOME);
}

void TDmDados::cdsAnimalTempBeforeInsert(ds::ClientDataSet& DataSet)
{
    // An empty buffer has no row to leave incomplete, so the first insert passes.
    if (DataSet.RecordCount() <= 0)
        return;
    if (cdsAnimalTempTAG->asString().isEmpty()) {
        emit ruleRefused(QStringLiteral("Informar o campo TAG antes de continuar. Verifique !"));
        ds::Abort();
    }
    // Catches a farm never filled in as well as the 0 that farmLookup writes for an unknown one: a
    // row with tag A1 and farm 0 stops here, and no new row is begun.
    if (cdsAnimalTempFAZENDA->asInteger() < 1) {
        emit ruleRefused(QStringLiteral("Informar a fazenda antes de continuar. Verifique !"));
        ds::Abort();
    }
}
