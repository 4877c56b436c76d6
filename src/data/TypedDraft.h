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
#include <memory>
#include <optional>

namespace drafts {
class TypedRows;
}

struct TypedDraft {
    enum class Mode { Batch, Insert, Edit };

    QString database;        // as the connection names it
    QString registry;        // the window's own: "animal", "fazenda"
    Mode mode = Mode::Batch;
    QDateTime written;       // local time of the last write
    QStringList fields;      // the field of each column of `rows`
    QList<QStringList> rows; // the fields' texts, exactly as typed, in order; one row unless a batch
    // A batch's rows as taken from its cells, made into text only when the draft is saved
    // (on the writer's thread), in place of `rows`: the window pays for copying their bytes,
    // nothing more. Only ever set with a typed row in it. A loaded draft has `rows`.
    std::shared_ptr<const drafts::TypedRows> batch;
    int key = 0;             // Edit: the key of the record being changed
    QStringList asRead;      // Edit: that record's values when the change began

    // Nothing typed: no draft to keep.
    bool empty() const { return rows.isEmpty() && !batch; }
    // The rows of a loaded draft.
    int rowCount() const { return int(rows.size()); }

    // Where the draft of `registry` on `database` lives.
    static QString pathFor(const QString& database, const QString& registry);
    // The draft kept for `registry` on `database`; none when there is no file, it cannot be
    // read, it belongs to another database or registry, or it holds no rows.
    static std::optional<TypedDraft> load(const QString& database, const QString& registry);
    // Makes the folder of the file at `path`, the user's alone; false when it cannot be made.
    static bool prepareFolder(const QString& path);

    // Replaces the file at `path` at once (QSaveFile): a reader sees the old draft or the new
    // one. False when it could not be written; typing goes on regardless. Safe on any thread.
    bool save(const QString& path) const;

    // "Recuperar os N registros digitados em DATA?"; one record: "Recuperar o registro
    // digitado em DATA?"
    QString recoverQuestion() const;
};
