// What a report reads its rows from: random access by row and field, so that any page can be
// generated on its own without walking the rows before it.
#pragma once

#include <QString>
#include <Qt>

namespace report {

// A field definition a pipeline may carry (name, caption and how its values are laid out).
struct PipelineField {
    enum class Type { String, Integer };
    QString fieldName;
    QString alias;
    Type dataType = Type::String;
    Qt::Alignment alignment = Qt::AlignLeft;
    int fieldLength = 0;
    int displayWidth = 0;
};

class Pipeline {
public:
    virtual ~Pipeline() = default;

    // Called once before a report is generated; a pipeline over a closed source opens it here.
    virtual void open() {}
    virtual int rowCount() const = 0;
    // Whether rowCount() answers at once; where it would wait (a count of a large list), a
    // preview first shows what rowsAtHand() gives, then the whole.
    virtual bool rowCountAtHand() const { return true; }
    virtual int rowsAtHand() const { return rowCount(); }
    // The index to pass to text() for a field name, -1 when the pipeline has no such field.
    virtual int fieldIndex(const QString& name) const = 0;
    virtual QString text(int row, int field) const = 0;
    // The same text written onto the end of `out`; a pipeline that can write it there without a
    // string of its own spares a page one allocation per item.
    virtual void appendText(int row, int field, QString& out) const { out += text(row, field); }
};

} // namespace report
