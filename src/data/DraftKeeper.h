// Keeps the draft of what a registry window holds typed (TypedDraft.h). A change the window
// reports, or one of the datasets it watches, makes the draft due: at most a second later
// the window's answer to "what is typed now?" is written, or the draft this keeper wrote is
// removed when nothing is typed any more. A burst of changes (typing, a paste of thousands
// of lines) costs one write a second at most, never one per key or row; nothing of it
// reaches the database. While a keeper has a draft on disk it holds a lock beside it, so that
// another program open on the same database never takes that draft for one left behind.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "data/TypedDraft.h"

class QLockFile;
namespace ds {
class ClientDataSet;
}

class DraftKeeper : public QObject {
    Q_OBJECT
public:
    // `typedNow` answers the fields and the rows typed now (no rows: nothing typed), the mode,
    // and for a change the record's key and values as read; the keeper adds the rest.
    DraftKeeper(QString database, QString registry, std::function<TypedDraft()> typedNow, QObject* parent = nullptr);
    ~DraftKeeper() override;

    // Every change of `d` counts as typing.
    void watch(ds::ClientDataSet& d);
    // Something was typed: the draft is written within delayMs.
    void changed();

    // A draft left by a program that ended with typed work, with these fields; none while
    // the program that wrote it is still running.
    std::optional<TypedDraft> left(const QStringList& fields) const;
    // The draft left is this keeper's now: it goes as its own do.
    void takeOver();
    // The typed work was stored or dropped: no draft of this keeper's, and none pending. A
    // draft left by an earlier run and not taken over stays for its question.
    void discard();
    // Writes what is due now rather than after the wait.
    void writeNow();
    bool due() const { return m_delay.isActive(); }

    // Off, nothing is kept and nothing offered: for measuring what keeping costs.
    static void setKeeping(bool on);
    static bool keeping();

    // The longest a change waits before it is in the draft.
    static constexpr int delayMs = 1000;

private:
    void write();
    // The draft on disk is this keeper's: the lock is taken, or given up.
    void own();
    void disown();
    QString path() const;

    QString m_database;
    QString m_registry;
    std::function<TypedDraft()> m_typedNow;
    QTimer m_delay;
    bool m_onDisk = false;   // a draft of this keeper's is in the file
    std::shared_ptr<QLockFile> m_lock;   // taken by the writer with the first write
};
