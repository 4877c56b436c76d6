// A report pipeline over a data source of the data module: rows by index straight from the
// client dataset, its field definitions either stored or made from the dataset's fields.
// A list still arriving is counted by its count statement, and a page fetches its rows.
#pragma once

#include <QObject>
#include <vector>

#include "report/Pipeline.h"

namespace ds {
class ClientDataSet;
class DataSource;
}

class DataSetPipeline : public QObject, public report::Pipeline {
    Q_OBJECT
public:
    explicit DataSetPipeline(QObject* owner = nullptr) : QObject(owner) {}

    ds::DataSource* dataSource() const { return m_source; }
    void setDataSource(ds::DataSource* source) { m_source = source; }
    void setUserName(const QString& name) { m_userName = name; }

    const std::vector<report::PipelineField>& fields() const { return m_fields; }
    void addField(const report::PipelineField& field) { m_fields.push_back(field); }

    // Opens the dataset when it is closed (and leaves it open); without stored field
    // definitions, makes them from the dataset's fields.
    void open() override;
    int rowCount() const override;
    bool rowCountAtHand() const override;
    int rowsAtHand() const override;
    int fieldIndex(const QString& name) const override;
    QString text(int row, int field) const override;
    void appendText(int row, int field, QString& out) const override;

private:
    ds::ClientDataSet* dataSet() const;

    ds::DataSource* m_source = nullptr;
    QString m_userName;
    std::vector<report::PipelineField> m_fields;
};
