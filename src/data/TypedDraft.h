// Rows an operator typed and has not stored, kept in a file of their own so that a crash, a
// kill or a power cut never costs what was typed. One file per database in the user's data
// folder (rascunhos/<hash of the database name>.json, the name inside too), written whole or
// not at all. A draft is only ever offered back to the operator: it never reaches the
// database by itself.
#pragma once

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <optional>

struct TypedDraft {
    QString database;        // as the connection names it
    QDateTime written;       // local time of the last write
    QStringList fields;      // the field of each column of `rows`
    QList<QStringList> rows; // the fields' texts, exactly as typed, in order

    // Where the draft of `database` lives.
    static QString pathFor(const QString& database);
    // The draft kept for `database`; none when there is no file, it cannot be read, it
    // belongs to another database or it holds no rows.
    static std::optional<TypedDraft> load(const QString& database);
    static void remove(const QString& database);

    // Replaces the file at once (QSaveFile): a reader sees the old draft or the new one.
    // False when it could not be written; typing goes on regardless.
    bool save() const;

    // "Recuperar os N registros digitados em DATA?"
    QString recoverQuestion() const;
};
