// Keeps a draft of a dataset's typed rows: listens to the dataset's signals and, a second
// after the last change, writes the rows that hold something typed (TypedDraft.h), or
// removes the draft when none is left. Typing and a paste of thousands of lines cost one
// write, never one per row, and nothing of it reaches the database.
#pragma once

#include <QObject>
#include <QTimer>
#include <optional>

#include "data/TypedDraft.h"

namespace ds {
class ClientDataSet;
class Field;
}

class DraftKeeper : public QObject {
    Q_OBJECT
public:
    // The rows of `rows` with a value in one of `typedWhen` are kept, as the texts of `fields`.
    DraftKeeper(QString database, ds::ClientDataSet& rows, QList<ds::Field*> fields, QList<ds::Field*> typedWhen,
                QObject* parent = nullptr);

    // A draft left by a program that ended with typed work, for these fields.
    std::optional<TypedDraft> left() const;
    // Appends the draft's rows as they were typed, every rule of the fields aside: they
    // have their say when the rows are stored.
    void restore(const TypedDraft& draft);
    // The typed work was stored or dropped: no draft, and none pending.
    void discard();

    // Waits this long after a change before writing.
    static constexpr int delayMs = 1000;

private:
    void write();

    QString m_database;
    ds::ClientDataSet& m_rows;
    QList<ds::Field*> m_fields;
    QList<ds::Field*> m_typedWhen;
    QTimer m_delay;
};
