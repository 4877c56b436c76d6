// The named parameters a report may be given before it runs; a layout may keep an empty list.
#pragma once

#include <QObject>
#include <QVariantMap>

namespace report {

class ParameterList : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QVariantMap& values() const { return m_values; }
    void setValue(const QString& name, const QVariant& value) { m_values.insert(name, value); }

private:
    QVariantMap m_values;
};

} // namespace report
