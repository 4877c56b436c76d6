// A data source: what grids, edits and report pipelines bind to. It names its dataset and
// whether typing into a bound control puts the dataset into edit state.
#pragma once

#include <QObject>
#include <QString>

namespace ds {

class ClientDataSet;

class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(ClientDataSet* dataSet, const QString& name = QString(), QObject* parent = nullptr)
        : QObject(parent), m_dataSet(dataSet) { setObjectName(name); }

    ClientDataSet* dataSet() const { return m_dataSet; }
    bool autoEdit() const { return m_autoEdit; }
    void setAutoEdit(bool on) { m_autoEdit = on; }

private:
    ClientDataSet* m_dataSet;
    bool m_autoEdit = true;
};

} // namespace ds
