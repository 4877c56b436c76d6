// A band of a report: page header, detail (once per row) or page footer, with a fixed height
// and optionally a frame on its four sides. Its objects are its children, in drawing order.
#pragma once

#include <QObject>
#include <vector>

#include "report/Units.h"

namespace report {

class Element;
class Report;

class Band : public QObject {
    Q_OBJECT
public:
    enum class Kind { PageHeader, Detail, PageFooter };

    Band(Kind kind, Report* report);

    Kind kind() const { return m_kind; }
    Microns height() const { return m_height; }
    void setHeight(Microns h) { m_height = h; }

    // A thin solid black border around the whole band.
    bool framed() const { return m_framed; }
    void setFramed(bool on) { m_framed = on; }
    double frameWeight() const { return m_frameWeight; }

    std::vector<Element*> elements() const;

private:
    Kind m_kind;
    Microns m_height = 0;
    bool m_framed = false;
    double m_frameWeight = 0.75;   // points: one pixel on a 96 dpi screen
};

} // namespace report
