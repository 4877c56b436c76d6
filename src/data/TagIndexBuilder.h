// Adds the index on ANIMAL.TAG to a database made without it (by another program, or by
// hand), once, on a worker thread with an attachment of its own, so that the duplicate-tag
// check of every later save looks tags up instead of reading them all. Where the login may
// not alter ANIMAL, or another operator is adding the index at the same time, the engine
// refuses and nothing changes: the check goes on without the index.
//
// The engine builds the index when the adding transaction commits, holding writes to ANIMAL
// until it is done; a cancel is not taken then, and no build lets writers through. So a
// save made meanwhile waits for the build (its tag check does not: it goes through the list).
#pragma once

#include <QObject>
#include <QString>
#include <mutex>
#include <thread>

#include "db/Connection.h"

class TagIndexBuilder : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Building, Built, Refused };

    explicit TagIndexBuilder(QObject* parent = nullptr) : QObject(parent) {}
    // Cancels a build under way and waits for its thread.
    ~TagIndexBuilder() override;
    TagIndexBuilder(const TagIndexBuilder&) = delete;
    TagIndexBuilder& operator=(const TagIndexBuilder&) = delete;

    // Starts the build with this login; does nothing once started.
    void start(const db::ConnectParams& params);
    State state() const { return m_state; }
    // The engine's reason when Refused.
    const QString& refusal() const { return m_refusal; }

    static const QString& statement();

signals:
    // On the thread that called start(), once the build has ended: Built or Refused.
    void finished(TagIndexBuilder::State state);

private:
    void run(db::ConnectParams params);

    State m_state = State::Idle;
    QString m_refusal;
    std::thread m_thread;
    std::mutex m_mutex;
    db::Connection* m_working = nullptr;   // the worker's attachment while it builds
    bool m_cancelled = false;
};
