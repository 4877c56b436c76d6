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
    explicit DesignLayer(DesignLayers* layers) : QObject(layers) {}

    void setUserName(const QString& name) { m_userName = name; }

private:
    QString m_userName;
};

} // namespace report
