// Work an operator typed in a registry window and has not stored, kept in a file of its own
// so that a crash, a kill or a power cut never costs what was typed: the batch grid's rows,
// or the one record being included or changed (which record, and its values as read). One
// file per database and registry in the user's data folder
// (rascunhos/<hash of the database name>-<registry>.json, both names inside too), written
// whole or not at all. A draft is only ever offered back to the operator: it never reaches
// the database by itself.
#pragma once

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <optional>

struct TypedDraft {
    enum class Mode { Batch, Insert, Edit };

    QString database;        // as the connection names it
    QString registry;        // the window's own: "animal", "fazenda"
    Mode mode = Mode::Batch;
    QDateTime written;       // local time of the last write
    QStringList fields;      // the field of each column of `rows`
    QList<QStringList> rows; // the fields' texts, exactly as typed, in order; one row unless a batch
    int key = 0;             // Edit: the key of the record being changed
    QStringList asRead;      // Edit: that record's values when the change began

    // Where the draft of `registry` on `database` lives.
    static QString pathFor(const QString& database, const QString& registry);
    // The draft kept for `registry` on `database`; none when there is no file, it cannot be
    // read, it belongs to another database or registry, or it holds no rows.
    static std::optional<TypedDraft> load(const QString& database, const QString& registry);
    static void remove(const QString& database, const QString& registry);

    // Replaces the file at once (QSaveFile): a reader sees the old draft or the new one.
    // False when it could not be written; typing goes on regardless.
    bool save() const;

    // "Recuperar os N registros digitados em DATA?"; one record: "Recuperar o registro
    // digitado em DATA?"
    QString recoverQuestion() const;
};
