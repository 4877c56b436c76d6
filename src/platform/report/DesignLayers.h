// The design layers of a report: named groups its objects were laid out on. They change
// nothing in the output; a layout keeps them so that it reads as it was designed.
#pragma once

#include <QObject>
#include <QString>

namespace report {

class DesignLayers : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

class DesignLayer : public QObject {
    Q_OBJECT
public:
    enum class Kind { Banded };

    explicit DesignLayer(DesignLayers* layers) : QObject(layers), m_index(int(layers->children().size()) - 1) {}

    const QString& userName() const { return m_userName; }
    void setUserName(const QString& name) { m_userName = name; }
    Kind layerType() const { return Kind::Banded; }
    int index() const { return m_index; }

private:
    QString m_userName;
    int m_index;
};

} // namespace report
