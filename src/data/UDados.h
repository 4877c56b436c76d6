// The data module: the connection, the scratch query, the farm and animal chains (query,
// provider, client dataset, data source) and the batch buffer, with the farm lookup on both
// FAZENDA fields and the guard that keeps an incomplete buffer row from being left behind.
#pragma once

#include <QObject>
#include <memory>
#include <optional>
#include <unordered_map>

#include "dataset/ClientDataSet.h"
#include "dataset/DataSetProvider.h"
#include "dataset/DataSource.h"
#include "db/Connection.h"
#include "db/SqlQuery.h"

namespace db {
class BackgroundAttach;
}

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

    // Whether ANIMAL.TAG leads an active index, once the duplicate-tag check has asked.
    std::optional<bool> animalTagIndexed;

    void DataModuleCreate(QObject* Sender);
    void cdsAnimalFAZENDAValidate(ds::Field& Sender);
    void cdsAnimalTempFAZENDAValidate(ds::Field& Sender);
    void cdsAnimalTempBeforeInsert(ds::ClientDataSet& DataSet);

    // While one lives, the farm lookup reads each key from the database once and, unless
    // told otherwise, refuses an unknown key without its notice: a paste of many rows looks
    // each farm up once and reports the refused rows together.
    class FarmLookupBatch {
    public:
        enum Unknown { Quiet, TellUnknown };
        explicit FarmLookupBatch(TDmDados& dm, Unknown unknown = Quiet);
        ~FarmLookupBatch();
        FarmLookupBatch(const FarmLookupBatch&) = delete;
        FarmLookupBatch& operator=(const FarmLookupBatch&) = delete;
        // How many keys were read from the database.
        int queries() const { return m_queries; }

    private:
        friend class TDmDados;
        TDmDados& m_dm;
        Unknown m_unknown;
        std::unordered_map<qint64, std::optional<std::pair<int, QString>>> m_farms;   // key -> id and name, or none
        int m_queries = 0;
    };

private:
    void load(std::unique_ptr<db::Connection> acesso);
    void farmLookup(ds::Field& sender, ds::Field& fazenda, ds::Field& nome);
    // The farm-by-key query: the farm's id and name, or none.
    std::optional<std::pair<int, QString>> farmByKey(qint64 key);

    // Owners of the components above, in the order they are made.
    std::unique_ptr<db::Connection> m_acesso;
    std::unique_ptr<db::SqlQuery> m_sqlFazenda, m_sqlAnimal, m_sqlQuery;
    std::unique_ptr<ds::DataSetProvider> m_dspFazenda, m_dspAnimal;
    FarmLookupBatch* m_lookupBatch = nullptr;
};

extern TDmDados* DmDados;
