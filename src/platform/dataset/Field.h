// A field of a client dataset: name, type, size, display label, whether it is required,
// whether the provider writes it, and the validation rule that runs on every assignment.
// Reading a field reads the dataset's current row; inside its own rule it reads the value
// being assigned.
#pragma once

#include <QString>
#include <QVariant>
#include <functional>

namespace ds {

class ClientDataSet;

enum class FieldType { Integer, String };

class Field {
public:
    Field(ClientDataSet* dataSet, int index, QString fieldName, FieldType type, int size);

    const QString& fieldName() const { return m_fieldName; }
    FieldType dataType() const { return m_type; }
    int size() const { return m_size; }
    int index() const { return m_index; }
    ClientDataSet* dataSet() const { return m_dataSet; }

    // The caption taken from the field: its label, else its name.
    QString displayLabel() const { return m_displayLabel.isEmpty() ? m_fieldName : m_displayLabel; }
    void setDisplayLabel(const QString& label) { m_displayLabel = label; }
    bool required() const { return m_required; }
    void setRequired(bool r) { m_required = r; }
    // Written by the provider and used to find the stored row; off for a column that only
    // comes along from a join.
    bool inUpdate() const { return m_inUpdate; }
    void setInUpdate(bool on) { m_inUpdate = on; }
    // A text that repeats from row to row (a name from a join): the dataset keeps each
    // distinct text once.
    bool repeats() const { return m_repeats; }
    void setRepeats(bool on) { m_repeats = on; }

    // OnValidate: runs before an assigned value is stored; refuses it by throwing (Abort).
    std::function<void(Field& sender)> onValidate;

    bool isNull() const;
    QVariant value() const;
    int asInteger() const;
    QString asString() const;

    void setValue(const QVariant& v);
    void setAsInteger(int v) { setValue(QVariant(v)); }
    void setAsString(const QString& v);
    void clear() { setValue(QVariant()); }

    // Converts a value to this field's type (empty text is null); throws on bad input.
    QVariant coerce(const QVariant& v) const;

private:
    friend class ClientDataSet;
    ClientDataSet* m_dataSet;
    int m_index;
    QString m_fieldName;
    FieldType m_type;
    int m_size;
    QString m_displayLabel;
    bool m_required = false;
    bool m_inUpdate = true;
    bool m_repeats = false;
    const QVariant* m_validating = nullptr;
};

} // namespace ds
